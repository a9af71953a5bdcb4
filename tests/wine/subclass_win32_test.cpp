// Window subclassing through comctl32's numbered calls.
#include "platform/win32/subclass_win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orbuno::platform::win32::DefSubclass;
using orbuno::platform::win32::RemoveSubclass;
using orbuno::platform::win32::SetSubclass;

// A message number from the application range that the static control's own procedure has no use
// for, so the count reflects only what the subclass sees.
constexpr UINT kProbe = WM_APP + 7;

// Counts kProbe through the int whose address SetSubclass was given as data, then passes every
// message, kProbe included, on to DefSubclass so the window's own procedure still receives it.
LRESULT CALLBACK Counting(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  if (message == kProbe) ++*reinterpret_cast<int*>(data);
  return DefSubclass(window, message, wParam, lParam);
}

TEST(Win32Subclass, MessagesPassThroughTheSubclassUntilItIsRemoved) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  int probes = 0;
  ASSERT_TRUE(SetSubclass(window, Counting, 1, reinterpret_cast<DWORD_PTR>(&probes)));
  SendMessageW(window, kProbe, 0, 0);
  EXPECT_EQ(probes, 1);
  // The window's own procedure still answers behind the subclass.
  SetWindowTextW(window, L"шар");
  wchar_t text[8] = {};
  GetWindowTextW(window, text, 8);
  EXPECT_EQ(std::wstring(text), L"шар");

  // Once removed, the subclass sees no more messages, so the same probe must leave the count at 1.
  RemoveSubclass(window, Counting, 1);
  SendMessageW(window, kProbe, 0, 0);
  EXPECT_EQ(probes, 1);
  DestroyWindow(window);
}

}  // namespace
