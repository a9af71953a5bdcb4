// The about window.
#pragma once

#include "platform/controls.h"

namespace orbuno {

class TAboutForm {
 public:
  TAboutForm() : window("TAboutForm", platform::BorderStyle::kSingle, 320, 200) {}
  platform::Form window;
};

}  // namespace orbuno
