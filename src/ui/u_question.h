// The small window in which the user types a question and fires it.
#pragma once

#include <functional>

#include "platform/controls.h"

namespace orbuno {

class TQuestionForm {
 public:
  TQuestionForm();

  // Shared by every question window: the plug-in's generator event and the
  // ask mode (true: questions are typed here; false: only thought).
  static void SetGeneratorEvent(std::function<void()> event);
  static void SetUsing(bool usingWindow);
  static bool Using();

  void btFireupClick();
  void WMHotKey(int id);

  platform::Form window;  // first: its controls go before it
  platform::Edit meQuestion;
  platform::Button btFireup;
};

}  // namespace orbuno
