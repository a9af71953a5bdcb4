// Metrics of the headless window system. It has no fonts of its own: a
// character's advance is a fixed share of the font's pixel height, by the
// character's class (narrow, wide or ordinary), a little wider in bold.
// Deterministic, so that tests may compute what a layout must give.
#include <cmath>

#include "platform/metrics.h"

namespace orbuno::platform {

namespace {

bool IsNarrow(char16_t c) {
  return c == u' ' || c == u'.' || c == u',' || c == u':' || c == u';' || c == u'!' || c == u'\'' ||
         c == u'|' || c == u'i' || c == u'j' || c == u'l' || c == u'I' || c == u'f' || c == u't' ||
         c == u'r' || c == u'(' || c == u')' || c == u'[' || c == u']';
}

bool IsWide(char16_t c) {
  return c == u'm' || c == u'w' || c == u'M' || c == u'W' || c == u'@' || c == u'%' || c == u'ш' ||
         c == u'щ' || c == u'ж' || c == u'ю' || c == u'Ш' || c == u'Щ' || c == u'Ж' || c == u'Ю' || c == u'м';
}

}  // namespace

int FontPixelHeight(const Font& font) {
  if (font.height > 0) return font.height;
  return int(std::lround(font.size * 96.0 / 72.0));
}

int TextWidth(const Font& font, std::u16string_view text) {
  const double height = FontPixelHeight(font);
  const double bold = (font.style & kFontBold) ? 1.1 : 1.0;
  double width = 0;
  for (char16_t c : text) width += height * bold * (IsNarrow(c) ? 0.3 : IsWide(c) ? 0.8 : 0.55);
  return int(std::lround(width));
}

int TextHeight(const Font& font) { return int(std::lround(FontPixelHeight(font) * 1.2)); }

int DropDownButtonWidth() { return 17; }
int MenuCheckMarkWidth() { return 13; }

}  // namespace orbuno::platform
