/*
 * Turns windows into image files for the ui driver. SaveShot encodes a bitmap as PNG or JPEG,
 * chosen by the file's extension, and writes it. On non-Windows builds, DrawForm paints a form's
 * controls into an off-screen Painter. It fills the form's colour and hands each child to
 * DrawControl, which picks a drawing by control kind, offsets bounds by the parent's corner and
 * recurses into children. Every helper draws into the single picture that Painter owns through a
 * canvas bound to its surface, and Pixels reads it back once painting is done.
 */
#include "ui_shot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/files.h"
#include "platform/text.h"
#include "ui_driver.h"

#ifndef _WIN32
#include "platform/canvas.h"
#include "platform/controls.h"
#include "platform/controls_choice.h"
#include "platform/controls_list.h"
#include "platform/controls_pages.h"
#include "platform/controls_picture.h"
#include "platform/custom_control.h"
#include "platform/metrics.h"
#include "platform/raster.h"
#include "platform/richedit.h"
#endif

namespace orbuno::host::ui {

namespace {

// The match is case-sensitive, so SaveShot lowercases the name first. A tail longer than the text
// fails before compare is reached.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void SaveShot(const platform::Bitmap& picture, const std::string& file) {
  std::string lower = file;
  // The char goes through unsigned char so std::tolower stays defined for bytes above 127, such as
  // UTF-8 parts of a path. Only the copy is lowered; the file is written under the original name.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const bool jpeg = EndsWith(lower, ".jpg") || EndsWith(lower, ".jpeg");
  // JPEG is written at quality 90. Any other extension, or none, gives PNG.
  const std::vector<std::uint8_t> bytes = jpeg ? platform::EncodeJpeg(picture, 90) : platform::EncodePng(picture);
  // The name is taken as UTF-8 and converted for the platform file call, and the encoded bytes are
  // handed over as a char view of the vector.
  platform::WriteFileBytes(platform::FromUtf8(file),
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

#ifndef _WIN32

namespace {

using platform::Color;
using platform::Control;
using platform::ControlKind;
using platform::Font;
using platform::Rect;
using platform::Rgb;

// Bevel colours: shadow and light form the outer edges of sunken and raised frames, while dark
// shadow and a light gray form the inner ones.
constexpr Color kShadow = Rgb(160, 160, 160), kDarkShadow = Rgb(105, 105, 105), kLight = platform::kWhite,
                kGrayText = Rgb(160, 160, 160), kHighlight = Rgb(0, 120, 215);
constexpr int kCheckSize = 13;  // a check box's or radio button's box
constexpr int kUpDownWidth = 15;  // a spin edit's arrows

// Draws on an off-screen picture of the headless window system, text through
// its canvas (fontconfig and FreeType faces, as the windows name them).
class Painter {
 public:
  // The canvas is built on the picture's surface, so picture_ must stay declared before canvas_.
  // The transparent background makes text add only its glyphs over what is already filled.
  Painter(int width, int height) : picture_(width, height), canvas_(picture_.Surface()) {
    canvas_.SetTransparentBackground();
  }
  void Fill(const Rect& r, Color c) { platform::FillRect(picture_.Surface(), r, c); }
  void Frame(const Rect& r, Color c) { Frame(r, c, c); }
  // Top and left edges in one colour, bottom and right in the other.
  void Frame(const Rect& r, Color topLeft, Color bottomRight) {
    // Rectangles are half-open, so each edge is a one-pixel strip just inside right and bottom.
    // The bottom and right strips are drawn last, so the top-right and bottom-left corner pixels
    // take bottomRight.
    Fill({r.left, r.top, r.right, r.top + 1}, topLeft);
    Fill({r.left, r.top, r.left + 1, r.bottom}, topLeft);
    Fill({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    Fill({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
  }
  // A sunken field, as an edit's client edge.
  void Sunken(const Rect& r) {
    // Two nested frames, darker at top-left, give a two-pixel inset border. This is why callers
    // place contents 2 pixels inside it.
    Frame(r, kShadow, kLight);
    Frame({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, kDarkShadow, Rgb(227, 227, 227));
  }
  // A raised push button.
  void Raised(const Rect& r) {
    Frame(r, kLight, kDarkShadow);
    Frame({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, Rgb(227, 227, 227), kShadow);
  }
  // An etched frame, as a group box's.
  void Etched(const Rect& r) {
    // The shadow frame is drawn last, so it wins where the two overlap, leaving a two-pixel groove
    // that is dark outside and light inside.
    Frame({r.left + 1, r.top + 1, r.right, r.bottom}, kLight);
    Frame({r.left, r.top, r.right - 1, r.bottom - 1}, kShadow);
  }
  // A filled circle around (cx, cy), row by row.
  void Disc(double cx, double cy, double radius, Color c) {
    // Each row is tested at its centre y+0.5. Rows farther than the radius are skipped; otherwise
    // the chord's half-width is rounded at both ends. For example, with cx 6.5, cy 8 and radius
    // 6.5, row 8 has dy 0.5 and half about 6.48, so it fills columns 0 to 13.
    for (int y = int(std::floor(cy - radius)); y <= int(std::ceil(cy + radius)); ++y) {
      const double dy = y + 0.5 - cy;
      if (dy * dy > radius * radius) continue;
      const double half = std::sqrt(radius * radius - dy * dy);
      Fill({int(std::lround(cx - half)), y, int(std::lround(cx + half)), y + 1}, c);
    }
  }
  // A check mark in the 7 x 7 square from (x, y): down to the left third, up to the corner.
  void Tick(int x, int y) {
    for (int i = 0; i < 7; ++i) {
      // Each column is 3 pixels tall. Its top runs y+2, y+3, y+4, then climbs back to y+0 at
      // column 6, so the lowest pixel is at y+6 in column 2.
      const int top = y + (i < 2 ? 2 + i : 6 - i);
      Fill({x + i, top, x + i + 1, top + 3}, platform::kBlack);
    }
  }
  int Width(std::u16string_view text, const Font& font) { return canvas_.TextWidth(text, font); }
  // Empty text draws nothing. The font is a copy, so the gray used for a disabled control changes
  // nothing else.
  void Text(const Rect& r, std::u16string_view text, Font font, bool enabled, unsigned format) {
    if (text.empty()) return;
    if (!enabled) font.color = kGrayText;
    canvas_.DrawText(text, r, font, format);
  }
  void Picture(int x, int y, const platform::Bitmap& bitmap) {
    canvas_.DrawBitmap(bitmap, {x, y, x + bitmap.width, y + bitmap.height});
  }
  // A control that draws itself, asked to paint as a window being printed is.
  void Painted(platform::CustomControl& control, const Rect& r) {
    // The control paints into its own picture, sized to r and prefilled with its colour, with
    // coordinates starting at 0,0. That picture is then copied into the shared one at r's corner.
    const platform::Picture own(r.Width(), r.Height());
    platform::FillRect(own.Surface(), {0, 0, r.Width(), r.Height()}, control.GetColor());
    control.PaintRequest(own.Surface(), true);
    platform::CopyRect(picture_.Surface(), r.left, r.top, r.Width(), r.Height(), own.Surface(), 0, 0);
  }
  // Reads back the whole picture, so it belongs after all drawing.
  platform::Bitmap Pixels() const {
    return platform::ReadPixels(picture_.Surface(), {0, 0, picture_.Width(), picture_.Height()});
  }

 private:
  platform::Picture picture_;
  platform::Canvas canvas_;
};

// The text format used by most controls: one line, centred vertically in its rectangle.
constexpr unsigned kOneLine = platform::kTextSingleLine | platform::kTextVCenter;

void Box(Painter& paint, int x, int top, int height, bool checked) {
  // The 13-pixel box is centred vertically in the row; for height 17 its top is top+2. The tick
  // starts 3 pixels in, which centres its 7-pixel square, since (13 - 7) / 2 = 3.
  const Rect box{x, top + (height - kCheckSize) / 2, x + kCheckSize, top + (height - kCheckSize) / 2 + kCheckSize};
  paint.Fill(box, platform::kWindowBackground);
  paint.Sunken(box);
  if (checked) paint.Tick(box.left + 3, box.top + 3);
}

void Radio(Painter& paint, int x, int top, int height, bool selected) {
  // A shadow disc with a background disc one pixel smaller inside it leaves a one-pixel ring. A
  // selected button adds a dot of radius 2.5. Unlike Box, the centre is the row's exact middle,
  // which may fall on a half pixel.
  const double cx = x + kCheckSize / 2.0, cy = top + height / 2.0;
  paint.Disc(cx, cy, kCheckSize / 2.0, kShadow);
  paint.Disc(cx, cy, kCheckSize / 2.0 - 1, platform::kWindowBackground);
  if (selected) paint.Disc(cx, cy, 2.5, platform::kBlack);
}

// The lines of a rich-text view, each run in its colour and weight.
void RichText(Painter& paint, const platform::RichEdit& view, const Rect& r) {
  // Lines are split at CRLF. For each line, every run is clipped to that line, so a run spanning a
  // break is drawn in parts on each line. Pieces are placed left to right in run-list order,
  // advancing x by their measured width.
  const Font base = view.GetFont();
  const int lineHeight = platform::TextHeight(base);
  const std::u16string& text = view.Text();
  int top = r.top + 1, lineStart = 0;
  // Testing start <= size still visits the empty line after a trailing CRLF. Drawing stops once a
  // line would start at or below r.bottom.
  for (size_t start = 0; start <= text.size() && top < r.bottom;) {
    size_t end = text.find(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    int x = r.left + 2;
    for (const platform::RichEdit::Run& run : view.Runs()) {
      // Offsets are UTF-16 units of the view's text. For example, a run 3..10 on a line spanning
      // 5..8 draws only 5..8.
      const int from = std::max(run.start, lineStart), to = std::min(run.start + run.length, int(end));
      if (from >= to) continue;
      Font font = base;
      font.color = run.format.color;
      font.style = run.format.bold ? std::uint8_t(font.style | platform::kFontBold) : font.style;
      const std::u16string_view piece(text.data() + from, size_t(to - from));
      paint.Text({x, top, r.right, top + lineHeight}, piece, font, true, platform::kTextSingleLine);
      x += paint.Width(piece, font);
    }
    if (end == text.size()) break;
    // Steps past both units of CRLF, so the next line begins just after it.
    start = end + 2;
    lineStart = int(start);
    top += lineHeight;
  }
}

// A hidden control returns before its children, so its whole subtree stays undrawn. Bounds are
// parent-relative: a child at (10,5) inside a box at (20,30) lands at (30,35).
void DrawControl(Painter& paint, const Control& control, int originX, int originY) {
  if (!control.Visible()) return;
  const Rect b = control.Bounds();
  const Rect r{originX + b.left, originY + b.top, originX + b.right, originY + b.bottom};
  const Font& font = control.GetFont();
  const bool enabled = control.Enabled();
  switch (control.Kind()) {
    case ControlKind::kButton:
    case ControlKind::kPictureButton:
      paint.Fill(r, platform::kButtonFace);
      // A default button gets an extra black outline, with its bevel moved in one pixel.
      if (control.Kind() == ControlKind::kButton && static_cast<const platform::Button&>(control).IsDefault()) {
        paint.Frame(r, platform::kBlack);
        paint.Raised({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
      } else {
        paint.Raised(r);
      }
      if (control.Kind() == ControlKind::kPictureButton) {
        const platform::Bitmap& picture = static_cast<const platform::PictureButton&>(control).Picture();
        // The picture is centred in the control's size by integer division, which drops any odd
        // pixel.
        paint.Picture(r.left + (b.Width() - picture.width) / 2, r.top + (b.Height() - picture.height) / 2, picture);
      } else {
        paint.Text(r, control.Text(), font, enabled, kOneLine | platform::kTextCenter);
      }
      break;
    case ControlKind::kEdit:
    case ControlKind::kMemo:
    case ControlKind::kSpinEdit:
    case ControlKind::kComboBox: {
      // Only a memo may go without a border. Every edit, spin edit and combo box is sunken and
      // insets its contents by 2.
      const bool bordered =
          control.Kind() != ControlKind::kMemo || static_cast<const platform::Edit&>(control).HasBorder();
      paint.Fill(r, enabled ? control.GetColor() : platform::kButtonFace);
      if (bordered) paint.Sunken(r);
      const int inset = bordered ? 2 : 0;
      // One extra pixel on the left keeps text off the border.
      Rect field{r.left + inset + 1, r.top + inset, r.right - inset, r.bottom - inset};
      if (control.Kind() == ControlKind::kComboBox || control.Kind() == ControlKind::kSpinEdit) {
        // A combo box takes its button width from the platform metrics, while a spin edit uses a
        // fixed 15. Either strip ends the field where the strip begins.
        const int button = control.Kind() == ControlKind::kComboBox ? platform::DropDownButtonWidth() : 15;
        const Rect arrows{r.right - inset - button, r.top + inset, r.right - inset, r.bottom - inset};
        paint.Fill(arrows, platform::kButtonFace);
        paint.Raised(arrows);
        field.right = arrows.left;
      }
      // The memo's scroll bar uses the drop-down button width both for its own width and for each
      // arrow button's height.
      if (control.Kind() == ControlKind::kMemo && bordered) {
        // Its vertical scroll bar: a track between two arrow buttons.
        const int bar = platform::DropDownButtonWidth();
        const Rect track{r.right - inset - bar, r.top + inset, r.right - inset, r.bottom - inset};
        paint.Fill(track, Rgb(227, 227, 227));
        paint.Raised({track.left, track.top, track.right, track.top + bar});
        paint.Raised({track.left, track.bottom - bar, track.right, track.bottom});
        field.right = track.left;
      }
      std::u16string text = control.Text();
      // A spin edit shows its numeric value as decimal text rather than its Text.
      if (control.Kind() == ControlKind::kSpinEdit)
        text = platform::FromUtf8(std::to_string(static_cast<const platform::SpinEdit&>(control).Value()));
      // Memo text wraps at words. The other kinds draw one vertically centred line, one pixel
      // further in.
      if (control.Kind() == ControlKind::kMemo)
        paint.Text(field, text, font, enabled, platform::kTextWordBreak);
      else
        paint.Text({field.left + 1, field.top, field.right, field.bottom}, text, font, enabled, kOneLine);
      break;
    }
    case ControlKind::kLabel: {
      const auto& label = static_cast<const platform::Label&>(control);
      // A label coloured button face is left unfilled, showing what its parent painted.
      if (control.GetColor() != platform::kButtonFace) paint.Fill(r, control.GetColor());
      unsigned format = label.WordWrap() ? unsigned(platform::kTextWordBreak) : 0u;
      Rect area = r;
      // A label sized to its text by the headless metrics keeps all of it in the real face.
      const int over = label.WordWrap() ? 0 : std::max(paint.Width(control.Text(), font) - b.Width(), 0);
      // over is how far the text, measured in the real font, runs past the label's width. The area
      // grows by that much away from the alignment. For example, text 58 wide in a 50-wide centred
      // label gives over 8, and the area grows by 5 on each side.
      if (label.GetAlignment() == platform::Alignment::kRight) {
        format |= platform::kTextRight;
        area.left -= over;
      } else if (label.GetAlignment() == platform::Alignment::kCenter) {
        format |= platform::kTextCenter;
        area.left -= over / 2 + 1;
        area.right += over / 2 + 1;
      } else {
        area.right += over;
      }
      paint.Text(area, control.Text(), font, enabled, format);
      break;
    }
    case ControlKind::kCheckBox:
      // The box sits at the left, centred on the control's height, and the caption starts 4 pixels
      // past it.
      Box(paint, r.left, r.top, b.Height(), static_cast<const platform::CheckBox&>(control).Checked());
      paint.Text({r.left + kCheckSize + 4, r.top, r.right, r.bottom}, control.Text(), font, enabled, kOneLine);
      break;
    case ControlKind::kRadioGroup: {
      const auto& group = static_cast<const platform::RadioGroup&>(control);
      // The frame starts 6 pixels down so the caption crosses its top edge. The space-padded
      // caption gets a button-face background, which cuts a gap in the frame line.
      paint.Etched({r.left, r.top + 6, r.right, r.bottom});
      if (!control.Text().empty()) {
        const std::u16string caption = u" " + control.Text() + u" ";
        paint.Fill({r.left + 6, r.top, r.left + 6 + paint.Width(caption, font), r.top + platform::TextHeight(font)},
                   platform::kButtonFace);
        paint.Text({r.left + 6, r.top, r.right, r.bottom}, caption, font, enabled, platform::kTextSingleLine);
      }
      // As the Win32 backend places its radio buttons: rows below the caption.
      const int count = std::max(group.Count(), 1), top = 14, row = (b.Height() - top - 4) / count;
      // Rows start 14 pixels down and share the height minus 18 evenly. count is at least 1, so an
      // empty group never divides by zero. For example, height 78 with 3 items gives rows of 20 at
      // +14, +34 and +54. Each row is drawn at least 16 tall.
      for (int i = 0; i < group.Count(); ++i) {
        const int y = r.top + top + i * row, height = std::max(row, 16);
        Radio(paint, r.left + 8, y, height, i == group.ItemIndex());
        paint.Text({r.left + 8 + kCheckSize + 4, y, r.right - 8, y + height}, group.Items()[i], font, enabled, kOneLine);
      }
      break;
    }
    case ControlKind::kGroupBox:
      paint.Etched({r.left, r.top + 6, r.right, r.bottom});
      break;
    case ControlKind::kTabSheet:
      paint.Fill(r, control.GetColor());
      break;
    case ControlKind::kPageControl: {
      const auto& pages = static_cast<const platform::PageControl&>(control);
      const Rect display = pages.DisplayRect();
      // DisplayRect is relative to the control. The tab strip ends 2 pixels above its top, and the
      // body's bevel starts there.
      const int tabsBottom = r.top + display.top - 2;
      paint.Raised({r.left, tabsBottom, r.right, r.bottom});
      int x = r.left + 2;
      for (int i = 0; i < pages.PageCount(); ++i) {
        const std::u16string& caption = pages.Pages()[i]->Text();
        const int width = paint.Width(caption, font) + 12;
        const bool active = i == pages.ActivePageIndex();
        // A tab is its text width plus 12. The active one widens by 2 on each side, starts at the
        // top and reaches one pixel past the strip, while the others start 2 pixels down. x
        // advances by the plain width either way.
        const Rect tab{active ? x - 2 : x, r.top + (active ? 0 : 2), x + width + (active ? 2 : 0), tabsBottom + (active ? 1 : 0)};
        paint.Fill(tab, platform::kButtonFace);
        paint.Frame({tab.left, tab.top, tab.right, tab.bottom + 1}, kLight, kDarkShadow);
        paint.Text({x, tab.top, x + width, tabsBottom}, caption, font, true, kOneLine | platform::kTextCenter);
        x += width;
      }
      break;
    }
    case ControlKind::kListView: {
      const auto& list = static_cast<const platform::ListView&>(control);
      paint.Fill(r, platform::kWindowBackground);
      paint.Sunken(r);
      // Rows are the font height plus 4 and the header is 2 taller, so row i begins at r.top + 2 +
      // row + 2 + row * i.
      const int row = platform::TextHeight(font) + 4;
      int x = r.left + 2;
      for (const platform::ListColumn& column : list.Columns()) {
        const Rect cell{x, r.top + 2, x + column.width, r.top + 2 + row + 2};
        paint.Fill(cell, platform::kButtonFace);
        paint.Raised(cell);
        paint.Text({cell.left + 6, cell.top, cell.right, cell.bottom}, column.caption, font, true, kOneLine);
        x += column.width;
      }
      for (int i = 0; i < list.RowCount(); ++i) {
        const int top = r.top + 2 + row + 2 + row * i;
        Font cellFont = font;
        // The selected row is highlighted across the inner width, and its text turns white.
        if (i == list.Selected()) {
          paint.Fill({r.left + 2, top, r.right - 2, top + row}, kHighlight);
          cellFont.color = platform::kWhite;
        }
        // Every row gets a check box in the first column, which is why that column's text is
        // indented kCheckSize + 10, against 6 for the others.
        Box(paint, r.left + 6, top, row, list.Rows()[i].checked);
        int cellX = r.left + 2;
        // A cell is drawn only where both a column and a value exist, so extra values or missing
        // ones are skipped.
        for (size_t c = 0; c < list.Columns().size() && c < list.Rows()[i].cells.size(); ++c) {
          const int indent = c == 0 ? kCheckSize + 10 : 6, width = list.Columns()[c].width;
          paint.Text({cellX + indent, top, cellX + width - 2, top + row}, list.Rows()[i].cells[c], cellFont, true, kOneLine);
          cellX += width;
        }
      }
      break;
    }
    case ControlKind::kRichEdit:
      paint.Fill(r, control.GetColor());
      paint.Sunken(r);
      // Text is laid out 2 pixels inside the sunken border.
      RichText(paint, static_cast<const platform::RichEdit&>(control), {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
      break;
    case ControlKind::kCustom:
      // Painting a custom control needs a non-const reference, so the const is cast away here.
      paint.Painted(const_cast<platform::CustomControl&>(static_cast<const platform::CustomControl&>(control)), r);
      break;
    default:
      break;
  }
  // Children are drawn after their parent and in list order, so each covers its parent and its
  // earlier siblings.
  for (const Control* child : control.Children()) DrawControl(paint, *child, r.left, r.top);
}

}  // namespace

// The picture is at least 1x1, so a form with zero size still yields a bitmap. The form's own
// corner is the origin, so its children are placed by their bounds alone.
platform::Bitmap DrawForm(const platform::Form& form) {
  const Rect& bounds = form.Bounds();
  Painter paint(std::max(bounds.Width(), 1), std::max(bounds.Height(), 1));
  paint.Fill({0, 0, bounds.Width(), bounds.Height()}, form.GetColor());
  for (const Control* child : form.Children()) DrawControl(paint, *child, 0, 0);
  return paint.Pixels();
}

#endif

}  // namespace orbuno::host::ui
