// The options window.
#pragma once

#include "platform/controls.h"

namespace orbuno {

class TOptionsForm {
 public:
  TOptionsForm() : window("TOptionsForm", platform::BorderStyle::kSingle, 480, 360) {}
  platform::Form window;
};

}  // namespace orbuno
