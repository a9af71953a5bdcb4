// The 64-bit count of milliseconds that fills GetTickCount64's import slot.
#pragma once

#include <windows.h>

namespace orbuno::platform::win32 {

using TickCountCall = ULONGLONG(WINAPI*)();

// kernel32's GetTickCount64, or null where the system has none (Windows XP).
TickCountCall SystemTickCount64();

// The count from `system` (the system's GetTickCount64) where there is one;
// without it (Windows XP), GetTickCount's 32-bit count widened past its wrap.
ULONGLONG TickCount64(TickCountCall system);

}  // namespace orbuno::platform::win32
