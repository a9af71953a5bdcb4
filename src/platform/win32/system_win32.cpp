// Services of the system that belong to no window of ours.
#include "platform/win32/win32.h"
#include "platform/win32/objects_win32.h"

#include <shellapi.h>

#include <algorithm>


#include "platform/backend.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/text.h"

namespace orbuno::platform {

using win32::Wide;

namespace win32 {

// Asks which module holds the address of a static of its own, so the answer is the DLL when the
// backend is linked into one, not the host program. The unchanged-refcount flag takes no
// reference, and the lookup runs once.
HINSTANCE ModuleInstance() {
  static const char anchor = 0;  // any address inside this module
  static const HMODULE module = [] {
    HMODULE found = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&anchor), &found);
    return found;
  }();
  return module;
}

std::u16string WindowText(HWND window) {
  // The length plus one leaves room for the terminator GetWindowTextW writes. The string is then
  // cut to the count actually copied, or to zero when the call fails.
  std::u16string text(size_t(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(size_t(std::max(GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), int(text.size())), 0)));
  return text;
}

std::u16string SystemErrorWideText(DWORD error) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, and LocalFree releases it whether or not any text came back.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text = length ? FromWide(buffer, length) : std::u16string();
  LocalFree(buffer);
  // System messages end in a line break, so trailing breaks and spaces are trimmed. When nothing
  // is left, for example for a code 12345 with no text, the result is "system error 12345".
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
    text.pop_back();
  return text.empty() ? FromAnsi("system error " + std::to_string(error)) : text;
}

std::string SystemErrorText(DWORD error) { return ToAnsi(SystemErrorWideText(error)); }

}  // namespace win32

int ShowMessageBox(NativeHandle owner, std::u16string_view text, std::u16string_view caption,
                   unsigned flags) {
  return MessageBoxW(reinterpret_cast<HWND>(owner), Wide(std::u16string(text)),
                     Wide(std::u16string(caption)), flags);
}

std::uint16_t AddAtom(std::u16string_view name) { return AddAtomW(Wide(std::u16string(name))); }

void DeleteAtom(std::uint16_t atom) { ::DeleteAtom(atom); }

bool RegisterHotKey(NativeHandle window, int id, unsigned modifiers, unsigned virtualKey) {
  return ::RegisterHotKey(reinterpret_cast<HWND>(window), id, modifiers, virtualKey);
}

void UnregisterHotKey(NativeHandle window, int id) { ::UnregisterHotKey(reinterpret_cast<HWND>(window), id); }

Point CursorPos() {
  POINT point{};
  GetCursorPos(&point);
  return {int(point.x), int(point.y)};
}

void ShellOpen(std::u16string_view path) {
  ShellExecuteW(nullptr, L"open", Wide(std::u16string(path)), nullptr, nullptr, SW_SHOWNORMAL);
}

Rect ScreenWorkArea() {
  RECT area{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return {int(area.left), int(area.top), int(area.right), int(area.bottom)};
}

NativeHandle LoadIconFromFile(const std::string& path) {
  HICON icon = win32::CountIcon(static_cast<HICON>(
      LoadImageW(nullptr, Wide(FromUtf8(path)), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
  if (icon) return reinterpret_cast<NativeHandle>(icon);
  // The read's own failure where there is one (no such file, no access).
  ReadFileBytes(FromUtf8(path));
  // Reached when the file can be read but holds no icon.
  throw IoError(u"\"" + FromUtf8(path) + u"\" is not a valid icon file");
}

void DestroyIconHandle(NativeHandle icon) { win32::DestroyCountedIcon(reinterpret_cast<HICON>(icon)); }

void ShowPopupMenu(PopupMenu& menu, Point screen) {
  // Keeps the hidden window alive as the menu's owner for the whole call.
  const win32::BackendUse use;
  const PopupMenu shown = menu;  // the owner may go while the menu is open
  HMENU popup = win32::NewPopupMenu();
  for (size_t i = 0; i < shown.items.size(); ++i) {
    const MenuItem& item = shown.items[i];
    // Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing is chosen.
    // Item i gets id i + 1, and 195 maps the id back.
    const UINT id = UINT(i + 1);
    if (item.IsSeparator()) {
      AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    AppendMenuW(popup, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), id, Wide(item.caption));
    if (item.isDefault) SetMenuDefaultItem(popup, id, FALSE);
  }
  // The menu closes when the user clicks elsewhere only if its owner is in front.
  SetForegroundWindow(use.Window());
  const int chosen = int(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x,
                                        screen.y, 0, use.Window(), nullptr));
  // Posting WM_NULL to the owner after TrackPopupMenu is the usual step that lets the next popup
  // close correctly when the user clicks elsewhere.
  PostMessageW(use.Window(), WM_NULL, 0, 0);
  win32::DestroyCountedMenu(popup);
  // The choice runs from the copy after the menu is destroyed, so an onClick that destroys the
  // original menu's owner still finds its item.
  if (chosen > 0) shown.Choose(chosen - 1);
}

}  // namespace orbuno::platform
