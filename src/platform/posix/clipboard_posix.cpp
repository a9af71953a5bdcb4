// The headless clipboard: one slot of text in the process.
#include "platform/clipboard.h"

namespace orbuno::platform {

namespace {
std::u16string& Slot() {
  static std::u16string text;
  return text;
}
}  // namespace

bool SetClipboardText(std::u16string_view text) {
  Slot() = text;
  return true;
}

std::u16string ClipboardText() { return Slot(); }

}  // namespace orbuno::platform
