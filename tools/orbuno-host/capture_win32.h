#pragma once
#ifdef _WIN32
#include <windows.h>

#include "platform/imaging/imaging.h"

namespace orbuno::host {

// What the screen shows of a window's client area, as RGBA (the window is
// expected in front).
platform::Bitmap CaptureWindow(HWND window);

}  // namespace orbuno::host
#endif
