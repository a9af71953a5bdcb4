// Headless drawing: every surface keeps a record of what was drawn on it, and
// a surface with pixels gets them drawn with cairo, its text set in the faces
// fontconfig finds through FreeType.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/posix/surfaces_headless.h"
#include "platform/text.h"

namespace orbuno::platform {

namespace {

using headless::DrawRecord;

// The faces the windows name, mapped to free faces of the same kind and metrics.
constexpr char kFaceAliases[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Comic Sans MS</family><prefer><family>Comic Neue</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Courier New</family><prefer><family>Liberation Mono</family><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>Tahoma</family><prefer><family>Liberation Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Verdana</family><prefer><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
)";

void LoadFaceAliases() {
  static std::once_flag once;
  std::call_once(once, [] {
    FcInit();
    FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(kFaceAliases), FcTrue);
  });
}

void Record(NativeHandle surface, DrawRecord record) {
  if (surfaces::Surface* s = surfaces::Find(surface)) s->records.push_back(std::move(record));
}

void SetColor(cairo_t* cr, Color color) {
  const std::uint32_t p = surfaces::ToPixel(color);
  cairo_set_source_rgb(cr, ((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0);
}

// GDI sets small text without smoothing: below this character height in
// pixels glyphs are whole pixels of the text colour, hinted to the grid.
constexpr double kSmoothFromPixels = 13;

// The free stand-ins of some faces carry no hints for the pixel grid, and
// unsmoothed at a few pixels their letters break apart; small text in those
// takes a face hinted for it, as the Windows faces are.
constexpr struct {
  const char* face;
  const char* small;
} kSmallFaces[] = {{"Comic Sans MS", "DejaVu Sans"}};

void SelectFont(cairo_t* cr, const Font& font) {
  LoadFaceAliases();
  // A height is the character height in pixels; a size is in points at 96 pixels an inch.
  const double pixels = font.height != 0 ? std::abs(font.height) : font.size * 96.0 / 72.0;
  const bool small = pixels < kSmoothFromPixels;
  std::string family = ToUtf8(font.name);
  for (const auto& face : kSmallFaces)
    if (small && family == face.face) family = face.small;
  cairo_select_font_face(cr, family.c_str(), (font.style & kFontItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         (font.style & kFontBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, pixels);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, small ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, small ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_SLIGHT);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double Advance(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

// Lines of text as DrawText lays them out: hard breaks at CR LF, LF or CR; with
// word breaking, soft breaks between words where a line would grow past the
// width (a word wider than the width stands alone on its line).
std::vector<std::string> LayOut(cairo_t* cr, const std::string& text, double width, bool wordBreak, bool singleLine) {
  std::vector<std::string> paragraphs;
  if (singleLine) {
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), '\r', ' ');
    std::replace(flat.begin(), flat.end(), '\n', ' ');
    return {flat};
  }
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paragraphs.push_back(current);
      current.clear();
    } else {
      current += text[i];
    }
  }
  paragraphs.push_back(current);
  if (!wordBreak) return paragraphs;

  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t at = 0;
    bool any = false;
    while (at <= paragraph.size()) {
      std::size_t end = paragraph.find(' ', at);
      if (end == std::string::npos) end = paragraph.size();
      const std::string word = paragraph.substr(at, end - at);
      const std::string joined = any ? line + " " + word : word;
      if (any && Advance(cr, joined) > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = joined;
      }
      any = true;
      at = end + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

void Canvas::SetTransparentBackground() {
  Record(surface_, {.kind = DrawRecord::Kind::kTransparentBackground});
  if (surfaces::Surface* s = surfaces::Find(surface_)) s->transparentText = true;
}

void Canvas::DrawBitmap(const Bitmap& bitmap, const Rect& target) {
  Record(surface_, {.kind = DrawRecord::Kind::kBitmap, .rect = target, .bitmapWidth = bitmap.width,
                    .bitmapHeight = bitmap.height});
  surfaces::Surface* s = surfaces::Find(surface_);
  if (!s || bitmap.width <= 0 || bitmap.height <= 0 || target.Width() <= 0 || target.Height() <= 0) return;
  cairo_t* cr = s->Context();
  if (!cr) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < bitmap.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    const std::uint8_t* in = bitmap.rgba.data() + std::size_t(y) * bitmap.width * 4;
    for (int x = 0; x < bitmap.width; ++x, in += 4) {
      const unsigned a = in[3];  // cairo wants premultiplied colours
      row[x] = (a << 24) | ((in[0] * a / 255) << 16) | ((in[1] * a / 255) << 8) | (in[2] * a / 255);
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_rectangle(cr, target.left, target.top, target.Width(), target.Height());
  cairo_clip(cr);
  cairo_translate(cr, target.left, target.top);
  cairo_scale(cr, double(target.Width()) / bitmap.width, double(target.Height()) / bitmap.height);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(image);
  cairo_surface_mark_dirty(s->image->surface);
}

void Canvas::DrawText(std::u16string_view text, const Rect& rect, const Font& font, unsigned format) {
  Record(surface_, {.kind = DrawRecord::Kind::kText, .rect = rect, .text = std::u16string(text), .font = font,
                    .format = format});
  surfaces::Surface* s = surfaces::Find(surface_);
  if (!s || text.empty()) return;
  cairo_t* cr = s->Context();
  if (!cr) return;
  // What falls outside the rectangle is cut.
  cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_clip(cr);
  SelectFont(cr, font);
  cairo_font_extents_t metrics;
  cairo_font_extents(cr, &metrics);
  const double lineHeight = std::ceil(metrics.ascent + metrics.descent);
  const bool singleLine = format & kTextSingleLine;
  const std::vector<std::string> lines =
      LayOut(cr, ToUtf8(std::u16string(text)), rect.Width(), format & kTextWordBreak, singleLine);
  double top = rect.top;
  if (singleLine && (format & kTextVCenter)) top = rect.top + (rect.Height() - lineHeight) / 2;
  for (const std::string& line : lines) {
    const double width = Advance(cr, line);
    const double left = (format & kTextCenter)  ? rect.left + (rect.Width() - width) / 2
                        : (format & kTextRight) ? rect.right - width
                                                : rect.left;
    if (!s->transparentText) {
      SetColor(cr, kWhite);
      cairo_rectangle(cr, left, top, width, lineHeight);
      cairo_fill(cr);
    }
    SetColor(cr, font.color);
    cairo_move_to(cr, std::round(left), std::round(top + metrics.ascent));
    cairo_show_text(cr, line.c_str());
    top += lineHeight;
    if (top >= rect.bottom) break;
  }
  cairo_destroy(cr);
  cairo_surface_mark_dirty(s->image->surface);
}

int Canvas::TextWidth(std::u16string_view text, const Font& font) {
  // Measured on a scratch image: the surface may have no pixels.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  SelectFont(cr, font);
  const double width = Advance(cr, ToUtf8(std::u16string(text)));
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return int(std::lround(width));
}

}  // namespace orbuno::platform
