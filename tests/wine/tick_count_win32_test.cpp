// The 64-bit tick count that the runtime's threads read through
// GetTickCount64's import slot, with and without the system's own call.
#include "platform/win32/runtime/tick_count_win32.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using orbuno::platform::win32::SystemTickCount64;
using orbuno::platform::win32::TickCount64;
using orbuno::platform::win32::TickCountCall;

// The slot the link fills from our runtime instead of kernel32's export.
#ifdef _WIN64
extern "C" const TickCountCall ImportedTickCount64 asm("__imp_GetTickCount64");
#else
extern "C" const TickCountCall ImportedTickCount64 asm("__imp__GetTickCount64@0");
#endif

ULONGLONG WINAPI PastTheWrap() { return 0x1'2345'6789; }

TEST(Win32TickCount, TheSystemsCountIsTakenWhereItHasOne) {
  EXPECT_EQ(TickCount64(PastTheWrap), 0x1'2345'6789u);
}

TEST(Win32TickCount, WithoutTheSystemsCountThe32BitOneIsWidenedAndNeverGoesBack) {
  // Two threads reading at once each see a count that only grows, and each
  // count's low half is the system's 32-bit count of that moment.
  auto reads = [] {
    ULONGLONG previous = 0;
    for (int i = 0; i < 20000; ++i) {
      const DWORD before = GetTickCount();
      const ULONGLONG count = TickCount64(nullptr);
      const DWORD after = GetTickCount();
      ASSERT_GE(count, previous);
      ASSERT_LE(static_cast<DWORD>(count - before), static_cast<DWORD>(after - before));
      previous = count;
    }
  };
  std::thread other(reads);
  reads();
  other.join();
}

TEST(Win32TickCount, TheImportSlotHoldsOurCount) {
  const TickCountCall system = SystemTickCount64();
  ASSERT_NE(system, nullptr) << "Wine has GetTickCount64";
  EXPECT_NE(ImportedTickCount64, system);
  const ULONGLONG before = system();
  const ULONGLONG count = ImportedTickCount64();
  EXPECT_GE(count, before);
  EXPECT_LE(count, system());
}

}  // namespace
