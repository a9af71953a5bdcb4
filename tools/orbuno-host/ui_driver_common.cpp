#include "ui_driver.h"

namespace orbuno::host::ui {

unsigned VirtualKey(const std::string& name) {
  static const std::pair<const char*, unsigned> kKeys[] = {
      {"Enter", 13}, {"Escape", 27}, {"Space", 32}, {"Up", 38}, {"Down", 40}, {"Delete", 46}};
  for (const auto& [key, code] : kKeys)
    if (name == key) return code;
  return 0;
}

}  // namespace orbuno::host::ui
