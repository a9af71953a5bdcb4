// Metrics of the real window system: GDI text extents and system metrics.
#include "platform/metrics.h"
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

namespace orbuno::platform {

namespace {

// Selects a fresh font into the screen DC and measures with it. The old font is put back before
// the new one is deleted, because GDI does not delete a font that is still selected into a DC.
SIZE Extent(const Font& font, std::u16string_view text) {
  HDC screen = win32::GetDc(nullptr);
  HFONT handle = win32::CreateFontFor(font);
  const HGDIOBJ old = SelectObject(screen, handle);
  SIZE size{0, 0};
  // Empty text is measured as "Ag", so the height still covers a full line; the width is then
  // zeroed below.
  const std::u16string sample = text.empty() ? u"Ag" : std::u16string(text);
  GetTextExtentPoint32W(screen, win32::Wide(sample), int(sample.size()), &size);
  if (text.empty()) size.cx = 0;
  SelectObject(screen, old);
  win32::DeleteGdi(handle);
  win32::ReleaseDc(nullptr, screen);
  return size;
}

}  // namespace

int TextWidth(const Font& font, std::u16string_view text) { return int(Extent(font, text).cx); }
int TextHeight(const Font& font) { return int(Extent(font, u"").cy); }

int FontPixelHeight(const Font& font) {
  if (font.height > 0) return font.height;
  HDC screen = win32::GetDc(nullptr);
  // A non-positive height is worked out from points and the screen's vertical DPI: size 10 at 96
  // dpi gives MulDiv(10, 96, 72) = 13.
  const int height = MulDiv(font.size, GetDeviceCaps(screen, LOGPIXELSY), 72);
  win32::ReleaseDc(nullptr, screen);
  return height;
}

int DropDownButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
int MenuCheckMarkWidth() { return GetSystemMetrics(SM_CXMENUCHECK); }

}  // namespace orbuno::platform
