#ifndef _WIN32
#include "driver.h"

#include "platform/headless.h"
#include "platform/system.h"
#include "platform/types.h"

namespace orbuno::host {

namespace headless = platform::headless;

constexpr unsigned kPluginHotKeyModifiers = platform::kModControl | platform::kModWin;
constexpr unsigned kPluginHotKey = 'Q';

void InitWindowSystem() { headless::UseRealClock(); }

bool QuestionWindowExists() { return headless::FindForm("TQuestionForm") != nullptr; }

bool QuestionWindowVisible() {
  const platform::Form* form = headless::FindForm("TQuestionForm");
  return form && form->Visible();
}

bool TypeQuestion(const std::u16string& question) {
  platform::Control* memo = headless::FindControl("TQuestionForm", "meQuestion");
  if (!memo || !QuestionWindowVisible()) return false;
  headless::TypeText(*memo, question);
  return true;
}

void ClickFire() {
  if (platform::Control* button = headless::FindControl("TQuestionForm", "btFireup")) headless::Click(*button);
}

bool PressPluginHotKey() { return headless::PressHotKey(kPluginHotKeyModifiers, kPluginHotKey); }

bool HotKeyTaken() {
  for (const auto& key : headless::HotKeys())
    if (key.modifiers == kPluginHotKeyModifiers && key.virtualKey == kPluginHotKey) return true;
  return false;
}

bool Wait(const std::function<bool()>& done, unsigned milliseconds) {
  return platform::RunMessageLoop(done, milliseconds);
}

std::size_t MessageBoxCount() { return headless::MessageBoxes().size(); }

bool SaveQuestionWindowShot(const std::string&) { return false; }

}  // namespace orbuno::host
#endif
