/*
 * Makes a GDI font from a Font: a positive height is used as pixels, otherwise the point size is
 * scaled by the screen's vertical DPI, and the style bits map to weight, italic, underline and
 * strike-out.
 */
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

namespace orbuno::platform::win32 {

HFONT CreateFontFor(const Font& font) {
  // Negative so that GDI matches character height rather than cell height.
  int height = -font.height;
  if (font.height <= 0) {
    HDC screen = GetDc(nullptr);
    height = -MulDiv(font.size, GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDc(nullptr, screen);
  }
  return NewGdi(CreateFontW(height, 0, 0, 0, (font.style & kFontBold) ? FW_BOLD : FW_NORMAL,
                     (font.style & kFontItalic) != 0, (font.style & kFontUnderline) != 0,
                     (font.style & kFontStrikeOut) != 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(font.name)));
}

}  // namespace orbuno::platform::win32
