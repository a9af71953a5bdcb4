// The system's common dialogs: GetOpenFileNameW and ChooseFontW.
#include "platform/win32/objects_win32.h"
#include "platform/win32/win32.h"

#include <commdlg.h>

#include <vector>

#include "platform/dialogs.h"

namespace orbuno::platform {

namespace {

// "Text|*.txt|All|*.*" becomes "Text\0*.txt\0All\0*.*\0\0".
std::u16string SystemFilter(std::u16string_view filter) {
  // Each '|' becomes a null; the two nulls added after it end the last entry and then the whole
  // list.
  std::u16string result(filter);
  for (char16_t& c : result)
    if (c == u'|') c = u'\0';
  result.push_back(u'\0');
  result.push_back(u'\0');
  return result;
}

}  // namespace

std::optional<std::u16string> RunOpenFileDialog(NativeHandle owner, const OpenDialog& dialog) {
  const std::u16string filter = SystemFilter(dialog.filter);
  // The dialog writes the chosen path into this zero-filled buffer, whose size is passed as
  // nMaxFile.
  std::vector<wchar_t> name(32768, L'\0');
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = reinterpret_cast<HWND>(owner);
  // An empty filter is passed as null rather than as a list holding only terminators.
  request.lpstrFilter = dialog.filter.empty() ? nullptr : win32::Wide(filter);
  // The index is 1-based, so 1 selects the first description and pattern pair.
  request.nFilterIndex = 1;
  request.lpstrFile = name.data();
  request.nMaxFile = DWORD(name.size());
  request.lpstrInitialDir = dialog.initialDir.empty() ? nullptr : win32::Wide(dialog.initialDir);
  request.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
  if (!GetOpenFileNameW(&request)) return std::nullopt;
  return win32::FromWide(name.data(), wcslen(name.data()));
}

std::optional<Font> RunFontDialog(NativeHandle owner, const Font& initial) {
  LOGFONTW logFont{};
  HDC screen = win32::GetDc(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  win32::ReleaseDc(nullptr, screen);
  // An explicit pixel height wins; otherwise the point size is scaled by the screen's vertical
  // DPI, e.g. 12 pt at 96 dpi gives MulDiv(12, 96, 72) = 16. The negative sign asks for character
  // height rather than cell height.
  logFont.lfHeight = initial.height > 0 ? -initial.height : -MulDiv(initial.size, dpi, 72);
  logFont.lfWeight = (initial.style & kFontBold) ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = (initial.style & kFontItalic) != 0;
  logFont.lfUnderline = (initial.style & kFontUnderline) != 0;
  logFont.lfStrikeOut = (initial.style & kFontStrikeOut) != 0;
  logFont.lfCharSet = DEFAULT_CHARSET;
  // Cut to LF_FACESIZE - 1 so the zeroed face-name array keeps its terminator.
  const std::u16string name = initial.name.substr(0, LF_FACESIZE - 1);
  std::copy(name.begin(), name.end(), logFont.lfFaceName);
  CHOOSEFONTW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = reinterpret_cast<HWND>(owner);
  request.lpLogFont = &logFont;
  request.rgbColors = COLORREF(initial.color);
  request.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
  if (!ChooseFontW(&request)) return std::nullopt;
  Font font;
  font.name = win32::FromWide(logFont.lfFaceName, wcslen(logFont.lfFaceName));
  // iPointSize counts tenths of a point, so 125 becomes 12; height 0 makes the point size the one
  // that is used.
  font.size = request.iPointSize / 10;
  font.height = 0;
  font.color = Color(request.rgbColors);
  // Any weight from FW_BOLD up counts as bold.
  font.style = std::uint8_t((logFont.lfWeight >= FW_BOLD ? kFontBold : 0) | (logFont.lfItalic ? kFontItalic : 0) |
                            (logFont.lfUnderline ? kFontUnderline : 0) | (logFont.lfStrikeOut ? kFontStrikeOut : 0));
  return font;
}

}  // namespace orbuno::platform
