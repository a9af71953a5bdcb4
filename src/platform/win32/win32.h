// What the Win32 backend's files share. Not for code above the platform layer.
#pragma once

#include <windows.h>
// The layer has an AddAtom of its own; the system's wide one is AddAtomW.
#undef AddAtom
// Likewise DrawText (Canvas::DrawText); the system's wide one is DrawTextW.
#undef DrawText

#include <string>
#include <string_view>

#include "platform/types.h"

namespace orbuno::platform {
class CustomControl;
}

namespace orbuno::platform::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// Wide text at the system boundary.
inline const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}
inline std::u16string FromWide(const wchar_t* text, size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// A window's text, whole.
std::u16string WindowText(HWND window);

// The module (DLL or program) this backend is linked into: its windows and
// classes belong to it.
HINSTANCE ModuleInstance();

// The system's text for an error code ("The system cannot find the file
// specified."), wide, and in the ANSI code page like what() of an exception.
std::u16string SystemErrorWideText(DWORD error);
std::string SystemErrorText(DWORD error);

// The backend's hidden window (timers, posted tasks, the popup menu's owner)
// and the window classes it registered live while something uses them; the
// last user gone, they are destroyed, so an unloaded DLL leaves nothing behind.
class BackendUse {
 public:
  BackendUse();
  ~BackendUse();
  BackendUse(const BackendUse&) = delete;
  BackendUse& operator=(const BackendUse&) = delete;
  HWND Window() const;
};

// A GDI font for a font description: height in pixels when given, else
// size in points at the screen's resolution. The caller deletes it.
HFONT CreateFontFor(const Font& font);

// Registers a window class of this module once (while the backend is in use).
void RegisterWindowClass(const std::u16string& name, WNDPROC procedure);

// The class of the backend's hidden window.
inline constexpr char16_t kBackendWindowClass[] = u"OrbunoBackendWindow";

// The window class of controls that draw themselves, and their messages:
// true when the message was handled (its result in `result`).
inline constexpr char16_t kCustomControlClass[] = u"OrbunoCustomControl";
bool CustomControlMessage(CustomControl& control, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT& result);

}  // namespace orbuno::platform::win32
