// The system's common dialogs: picking a file to open, and a font.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace orbuno::platform {

// Picks an existing or new file name. The filter is in the "Text|*.txt|All|*.*"
// form: pairs of a description and its patterns, joined by "|".
class OpenDialog {
 public:
  std::u16string filter;
  std::u16string initialDir;  // empty: the system's choice
  std::u16string fileName;    // the full path picked, after Execute
  // Shows the dialog, modal to `owner`; false when the user cancels.
  bool Execute(NativeHandle owner);
};

// Picks a font: name, size, style and colour.
class FontDialog {
 public:
  Font font;
  bool Execute(NativeHandle owner);
};

// What a backend provides.
std::optional<std::u16string> RunOpenFileDialog(NativeHandle owner, const OpenDialog& dialog);
std::optional<Font> RunFontDialog(NativeHandle owner, const Font& initial);

}  // namespace orbuno::platform
