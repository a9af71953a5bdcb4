/*
 * Shows the system Save As dialog and returns the chosen path, or nothing when it is cancelled or
 * fails. The '|'-separated filter is turned into the system's null-separated list, and the initial
 * name is copied into a fixed zero-filled buffer that the dialog overwrites with the chosen path.
 */
#include "platform/win32/win32.h"

#include <commdlg.h>

#include <vector>

#include "platform/dialogs_save.h"

namespace orbuno::platform {

std::optional<std::u16string> RunSaveFileDialog(NativeHandle owner, const SaveDialog& dialog) {
  // "A|*.a|B|*.b" becomes the system's "A\0*.a\0B\0*.b\0\0".
  std::u16string filter = dialog.filter;
  for (char16_t& c : filter)
    if (c == u'|') c = u'\0';
  filter.append(2, u'\0');
  std::vector<wchar_t> name(32768, L'\0');
  // Cut to size() - 1 characters so the zero-filled buffer always keeps a terminator.
  const std::u16string initial = dialog.fileName.substr(0, name.size() - 1);
  std::copy(initial.begin(), initial.end(), name.begin());
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = reinterpret_cast<HWND>(owner);
  request.lpstrFilter = win32::Wide(filter);
  request.lpstrFile = name.data();
  request.nMaxFile = DWORD(name.size());
  request.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_ENABLESIZING;
  if (!GetSaveFileNameW(&request)) return std::nullopt;
  return win32::FromWide(name.data(), wcslen(name.data()));
}

}  // namespace orbuno::platform
