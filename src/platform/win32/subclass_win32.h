// The common controls' window subclassing, reached by the numbers comctl32
// has exported it under since version 5.8. Windows XP loads version 5.8
// into a program without a manifest asking for version 6, and that version
// has no names for these calls: a DLL importing them by name would not load
// into such a messenger.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace orbuno::platform::win32 {

// As SetWindowSubclass, RemoveWindowSubclass and DefSubclassProc.
bool SetSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
void RemoveSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace orbuno::platform::win32
