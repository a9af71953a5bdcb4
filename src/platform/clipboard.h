// The system clipboard, for text. Headless, it is one slot of the process
// that tests and the host read back.
#pragma once

#include <string>
#include <string_view>

namespace orbuno::platform {

// Puts text on the clipboard in place of what was there; false when the
// clipboard could not be opened.
bool SetClipboardText(std::u16string_view text);
// The text on the clipboard; empty when there is none.
std::u16string ClipboardText();

}  // namespace orbuno::platform
