// How a driver outside the plug-in (a test, the host's probe) finds the
// windows of the Win32 backend.
//
// A form is a top-level window whose class name is the form's class name:
//   HWND form = FindWindowW(L"TQuestionForm", nullptr);
// Each control inside it is a child window carrying its design name in the
// window property "OrbunoName", as a global atom, so it can be read from any
// module or process:
//   HWND memo = orbuno::platform::win32::FindNamedControl(form, u"meQuestion");
//   std::u16string name = orbuno::platform::win32::ControlName(memo);
#pragma once

#include <windows.h>
// The platform layer has an AddAtom of its own (platform/system.h).
#undef AddAtom

#include <string>
#include <string_view>

namespace orbuno::platform::win32 {

inline constexpr wchar_t kControlNameProperty[] = L"OrbunoName";

// The backend's side: gives a control's window its design name, and takes
// it away before the window goes.
void SetControlName(HWND control, std::string_view name);
void ClearControlName(HWND control);

// The design name of a control's window; empty for other windows.
std::u16string ControlName(HWND control);

// The first window below `form` (at any depth) with the design name; null when none.
HWND FindNamedControl(HWND form, std::u16string_view name);

}  // namespace orbuno::platform::win32
