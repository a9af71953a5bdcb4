#ifdef _WIN32
#include "driver.h"

#include <windows.h>

#include "platform/system.h"

namespace orbuno::host {

void InitWindowSystem() {}

bool QuestionWindowExists() { return FindWindowW(L"TQuestionForm", nullptr) != nullptr; }

bool QuestionWindowVisible() {
  HWND window = FindWindowW(L"TQuestionForm", nullptr);
  return window && IsWindowVisible(window);
}

bool AskInQuestionWindow(const std::u16string&) { return false; }

bool PressPluginHotKey() { return false; }

bool HotKeyTaken() {
  const int probe = 0xBFFF;
  if (RegisterHotKey(nullptr, probe, MOD_CONTROL | MOD_WIN, 'Q')) {
    UnregisterHotKey(nullptr, probe);
    return false;
  }
  return true;
}

bool Wait(const std::function<bool()>& done, unsigned milliseconds) {
  return platform::RunMessageLoop(done, milliseconds);
}

std::size_t MessageBoxCount() { return 0; }

bool SaveQuestionWindowShot(const std::string&) { return false; }

}  // namespace orbuno::host
#endif
