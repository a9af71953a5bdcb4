// The round, borderless window that shows an answer on the ball.
#pragma once

#include <string>

#include "platform/controls.h"

namespace orbuno {

class TAnimForm {
 public:
  TAnimForm();
  void SetAviFile(std::u16string path) { FAviFile = std::move(path); }
  const std::u16string& AviFile() const { return FAviFile; }

  platform::Form window;

 private:
  std::u16string FAviFile;
};

}  // namespace orbuno
