// GetTickCount64 for the C++ runtime's threads (winpthreads, linked in),
// which count time with it: Windows XP has none. The link takes this
// definition of the call's import slot (the build asks for it by name before
// the system's libraries), so no program or library imports more than
// GetTickCount; where the system has the 64-bit count it is used.
#include "platform/win32/runtime/tick_count_win32.h"

#include <atomic>

#include "platform/tick_count.h"

namespace orbuno::platform::win32 {

TickCountCall SystemTickCount64() {
  return reinterpret_cast<TickCountCall>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64")));
}

ULONGLONG TickCount64(TickCountCall system) {
  if (system) return system();
  static std::atomic<ULONGLONG> last{GetTickCount()};
  ULONGLONG seen = last.load();
  for (;;) {
    const ULONGLONG now = WidenTickCount(seen, GetTickCount());
    if (last.compare_exchange_weak(seen, now)) return now;
  }
}

}  // namespace orbuno::platform::win32

namespace {

ULONGLONG WINAPI SlotTickCount64() {
  using namespace orbuno::platform::win32;
  static const TickCountCall system = SystemTickCount64();
  return TickCount64(system);
}

}  // namespace

#ifdef _WIN64
extern "C" ULONGLONG(WINAPI* const TickCount64Slot)() asm("__imp_GetTickCount64") = SlotTickCount64;
#else
extern "C" ULONGLONG(WINAPI* const TickCount64Slot)() asm("__imp__GetTickCount64@0") = SlotTickCount64;
#endif
