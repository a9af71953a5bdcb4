// The log viewer.
#pragma once

#include "platform/controls.h"

namespace orbuno {

class TLogForm {
 public:
  TLogForm() : window("TLogForm", platform::BorderStyle::kSingle, 560, 400) {}
  platform::Form window;
};

}  // namespace orbuno
