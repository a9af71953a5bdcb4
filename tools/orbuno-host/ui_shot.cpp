#include "ui_shot.h"

#ifndef _WIN32
#include <png.h>
#endif

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/files.h"
#include "platform/text.h"
#include "ui_driver.h"

#ifndef _WIN32
#include "platform/controls.h"
#include "platform/controls_choice.h"
#include "platform/controls_list.h"
#include "platform/controls_pages.h"
#include "platform/controls_picture.h"
#include "platform/metrics.h"
#endif

namespace orbuno::host::ui {

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void WritePng(const platform::Bitmap& picture, const std::string& file) {
#ifdef _WIN32
  throw UiError("pictures are written as JPEG here: name the file .jpg");
#else
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr))
    throw UiError("cannot encode the picture");
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, picture.rgba.data(), 0, nullptr))
    throw UiError("cannot encode the picture");
  bytes.resize(size);
  platform::WriteFileBytes(platform::FromUtf8(file), bytes);
#endif
}

}  // namespace

void SaveShot(const platform::Bitmap& picture, const std::string& file) {
  std::string lower = file;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (EndsWith(lower, ".jpg") || EndsWith(lower, ".jpeg")) {
    const std::vector<std::uint8_t> jpeg = platform::EncodeJpeg(picture, 90);
    platform::WriteFileBytes(platform::FromUtf8(file),
                             std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
  } else {
    WritePng(picture, file);
  }
}

#ifndef _WIN32

namespace {

using platform::Color;
using platform::Control;
using platform::ControlKind;
using platform::Rect;

struct Rgb {
  std::uint8_t r, g, b;
};

Rgb Resolve(Color color) {
  if (color & 0x80000000u) {
    switch (color & 0xFF) {
      case 5: return {255, 255, 255};  // edit background
      default: return {236, 233, 216};  // button face
    }
  }
  return {std::uint8_t(color & 0xFF), std::uint8_t((color >> 8) & 0xFF), std::uint8_t((color >> 16) & 0xFF)};
}

class Painter {
 public:
  explicit Painter(platform::Bitmap& picture) : picture_(picture) {}
  void Fill(Rect r, Rgb c) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, picture_.width);
    r.bottom = std::min(r.bottom, picture_.height);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) Put(x, y, c, 255);
  }
  void Frame(Rect r, Rgb c) {
    Fill({r.left, r.top, r.right, r.top + 1}, c);
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, c);
    Fill({r.left, r.top, r.left + 1, r.bottom}, c);
    Fill({r.right - 1, r.top, r.right, r.bottom}, c);
  }
  void Put(int x, int y, Rgb c, unsigned alpha) {
    if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height || alpha == 0) return;
    std::uint8_t* p = &picture_.rgba[(std::size_t(y) * picture_.width + x) * 4];
    p[0] = std::uint8_t((c.r * alpha + p[0] * (255 - alpha)) / 255);
    p[1] = std::uint8_t((c.g * alpha + p[1] * (255 - alpha)) / 255);
    p[2] = std::uint8_t((c.b * alpha + p[2] * (255 - alpha)) / 255);
    p[3] = 255;
  }
  // A text as a bar of its measured width, in the font's colour.
  void Text(int x, int y, const std::u16string& text, const platform::Font& font, bool enabled) {
    if (text.empty()) return;
    const int width = platform::TextWidth(font, text), height = platform::FontPixelHeight(font);
    const Rgb colour = enabled ? Resolve(font.color) : Rgb{160, 160, 160};
    Fill({x, y + height / 3, x + width, y + height * 2 / 3 + 1}, colour);
  }
  void Picture(int x, int y, const platform::Bitmap& bitmap) {
    for (int row = 0; row < bitmap.height; ++row)
      for (int col = 0; col < bitmap.width; ++col) {
        const std::uint8_t* p = &bitmap.rgba[(std::size_t(row) * bitmap.width + col) * 4];
        Put(x + col, y + row, {p[0], p[1], p[2]}, p[3]);
      }
  }

 private:
  platform::Bitmap& picture_;
};

constexpr Rgb kShadow{160, 160, 160}, kDark{64, 64, 64}, kWhiteRgb{255, 255, 255}, kSelected{49, 106, 197};

void DrawControl(Painter& paint, const Control& control, int originX, int originY) {
  if (!control.Visible()) return;
  const Rect b = control.Bounds();
  const Rect r{originX + b.left, originY + b.top, originX + b.right, originY + b.bottom};
  const platform::Font& font = control.GetFont();
  switch (control.Kind()) {
    case ControlKind::kButton:
    case ControlKind::kPictureButton:
      paint.Fill(r, Resolve(platform::kButtonFace));
      paint.Frame(r, kDark);
      if (control.Kind() == ControlKind::kPictureButton) {
        const platform::Bitmap& picture = static_cast<const platform::PictureButton&>(control).Picture();
        paint.Picture(r.left + (r.right - r.left - picture.width) / 2, r.top + (r.bottom - r.top - picture.height) / 2, picture);
      } else {
        const int width = platform::TextWidth(font, control.Text());
        paint.Text(r.left + (b.Width() - width) / 2, r.top + (b.Height() - platform::FontPixelHeight(font)) / 2,
                   control.Text(), font, control.Enabled());
      }
      break;
    case ControlKind::kEdit:
    case ControlKind::kMemo:
    case ControlKind::kSpinEdit:
    case ControlKind::kComboBox:
      paint.Fill(r, control.Enabled() ? Resolve(control.GetColor()) : Resolve(platform::kButtonFace));
      paint.Frame(r, kShadow);
      paint.Text(r.left + 3, r.top + 3, control.Text(), font, control.Enabled());
      if (control.Kind() == ControlKind::kComboBox || control.Kind() == ControlKind::kSpinEdit) {
        const int button = platform::DropDownButtonWidth();
        paint.Fill({r.right - button, r.top + 1, r.right - 1, r.bottom - 1}, Resolve(platform::kButtonFace));
        paint.Frame({r.right - button, r.top + 1, r.right - 1, r.bottom - 1}, kShadow);
      }
      break;
    case ControlKind::kLabel:
      if (control.GetColor() != platform::kButtonFace) paint.Fill(r, Resolve(control.GetColor()));
      paint.Text(r.left, r.top, control.Text(), font, control.Enabled());
      break;
    case ControlKind::kCheckBox: {
      const Rect box{r.left, r.top + 1, r.left + 13, r.top + 14};
      paint.Fill(box, kWhiteRgb);
      paint.Frame(box, kDark);
      if (static_cast<const platform::CheckBox&>(control).Checked()) paint.Fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, kDark);
      paint.Text(r.left + 17, r.top, control.Text(), font, control.Enabled());
      break;
    }
    case ControlKind::kRadioGroup: {
      paint.Frame({r.left, r.top + 6, r.right, r.bottom}, kShadow);
      paint.Text(r.left + 8, r.top, control.Text(), font, control.Enabled());
      const auto& group = static_cast<const platform::RadioGroup&>(control);
      const int rows = std::max(group.Count(), 1), step = (b.Height() - 18) / rows;
      for (int i = 0; i < group.Count(); ++i) {
        const Rect dot{r.left + 8, r.top + 16 + i * step, r.left + 20, r.top + 28 + i * step};
        paint.Fill(dot, kWhiteRgb);
        paint.Frame(dot, kDark);
        if (i == group.ItemIndex()) paint.Fill({dot.left + 3, dot.top + 3, dot.right - 3, dot.bottom - 3}, kDark);
        paint.Text(dot.right + 5, dot.top, group.Items()[i], font, control.Enabled());
      }
      break;
    }
    case ControlKind::kGroupBox:
      paint.Frame({r.left, r.top + 6, r.right, r.bottom}, control.Enabled() ? kShadow : Rgb{200, 200, 200});
      break;
    case ControlKind::kPageControl: {
      const auto& pages = static_cast<const platform::PageControl&>(control);
      const Rect display = pages.DisplayRect();
      paint.Frame({r.left, r.top + display.top - 4, r.right, r.bottom}, kShadow);
      int x = r.left + 2;
      for (int i = 0; i < pages.PageCount(); ++i) {
        const std::u16string& caption = pages.Pages()[i]->Text();
        const int width = platform::TextWidth(font, caption) + 12;
        const Rect tab{x, r.top + (i == pages.ActivePageIndex() ? 0 : 2), x + width, r.top + display.top - 3};
        paint.Frame(tab, kShadow);
        paint.Text(x + 6, tab.top + 3, caption, font, true);
        x += width;
      }
      break;
    }
    case ControlKind::kListView: {
      const auto& list = static_cast<const platform::ListView&>(control);
      paint.Fill(r, kWhiteRgb);
      paint.Frame(r, kShadow);
      const int row = platform::TextHeight(font) + 4;
      int x = r.left + 1;
      for (const platform::ListColumn& column : list.Columns()) {
        paint.Fill({x, r.top + 1, x + column.width, r.top + row}, Resolve(platform::kButtonFace));
        paint.Frame({x, r.top + 1, x + column.width, r.top + row}, kShadow);
        paint.Text(x + 4, r.top + 2, column.caption, font, true);
        x += column.width;
      }
      for (int i = 0; i < list.RowCount(); ++i) {
        const int top = r.top + row * (i + 1) + 1;
        if (i == list.Selected()) paint.Fill({r.left + 1, top, r.right - 1, top + row}, kSelected);
        const Rect box{r.left + 4, top + 2, r.left + 15, top + 13};
        paint.Fill(box, kWhiteRgb);
        paint.Frame(box, kDark);
        if (list.Rows()[i].checked) paint.Fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, kDark);
        int cellX = r.left + 1;
        for (size_t c = 0; c < list.Columns().size() && c < list.Rows()[i].cells.size(); ++c) {
          paint.Text(cellX + (c == 0 ? 18 : 4), top + 1, list.Rows()[i].cells[c], font, true);
          cellX += list.Columns()[c].width;
        }
      }
      break;
    }
    default:
      break;
  }
  for (const Control* child : control.Children()) DrawControl(paint, *child, r.left, r.top);
}

}  // namespace

platform::Bitmap DrawForm(const platform::Form& form) {
  const Rect& bounds = form.Bounds();
  constexpr int kCaption = 22;
  platform::Bitmap picture{bounds.Width() + 2, bounds.Height() + kCaption + 1,
                           std::vector<std::uint8_t>(std::size_t(bounds.Width() + 2) * (bounds.Height() + kCaption + 1) * 4)};
  Painter paint(picture);
  paint.Fill({0, 0, picture.width, picture.height}, Resolve(form.GetColor()));
  paint.Fill({0, 0, picture.width, kCaption}, {10, 36, 106});
  paint.Text(6, 4, form.Text(), {.name = u"Tahoma", .size = 8, .color = platform::kWhite, .style = platform::kFontBold}, true);
  paint.Frame({0, 0, picture.width, picture.height}, kDark);
  for (const Control* child : form.Children()) DrawControl(paint, *child, 1, kCaption);
  return picture;
}

#endif

}  // namespace orbuno::host::ui
