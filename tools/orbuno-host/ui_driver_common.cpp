/*
 * Shared by both ui drivers: the key names Key accepts and the escaping of dump texts.
 */
#include "ui_driver.h"

#include "platform/text.h"

namespace orbuno::host::ui {

unsigned VirtualKey(const std::string& name) {
  static const std::pair<const char*, unsigned> kKeys[] = {
      {"Enter", 13}, {"Escape", 27}, {"Space", 32}, {"Up", 38}, {"Down", 40}, {"Delete", 46}};
  for (const auto& [key, code] : kKeys)
    if (name == key) return code;
  return 0;
}

std::string DumpText(const std::u16string& text) {
  std::string out;
  // Works on UTF-8 bytes: CR and LF bytes never occur inside a multi-byte sequence, so replacing
  // them byte by byte cannot split a character.
  for (char c : platform::ToUtf8(text)) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

}  // namespace orbuno::host::ui
