// GetTickCount64 for the C++ runtime's threads (winpthreads, linked in),
// which count time with it: Windows XP has none. The link takes this
// definition of the call's import slot (the build asks for it by name before
// the system's libraries), so no program or library imports more than
// GetTickCount; where the system has the 64-bit count it is used.
#include <windows.h>

#include <atomic>

#include "platform/tick_count.h"

namespace {

ULONGLONG WINAPI TickCount64() {
  using Function = ULONGLONG(WINAPI*)();
  static const Function system = reinterpret_cast<Function>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
  if (system) return system();
  static std::atomic<ULONGLONG> last{GetTickCount()};
  ULONGLONG seen = last.load();
  for (;;) {
    const ULONGLONG now = orbuno::platform::WidenTickCount(seen, GetTickCount());
    if (last.compare_exchange_weak(seen, now)) return now;
  }
}

}  // namespace

#ifdef _WIN64
extern "C" ULONGLONG(WINAPI* const TickCount64Slot)() asm("__imp_GetTickCount64") = TickCount64;
#else
extern "C" ULONGLONG(WINAPI* const TickCount64Slot)() asm("__imp__GetTickCount64@0") = TickCount64;
#endif
