// The system's file-save dialog.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace orbuno::platform {

// Picks a file name to write. The filter is in the "Text|*.txt|All|*.*" form.
// The name comes back exactly as chosen: no extension is added, and an
// existing file is taken without a question.
class SaveDialog {
 public:
  std::u16string filter;
  std::u16string fileName;  // the full path picked, after Execute
  // Shows the dialog, modal to `owner`; false when the user cancels.
  bool Execute(NativeHandle owner);
};

// What a backend provides.
std::optional<std::u16string> RunSaveFileDialog(NativeHandle owner, const SaveDialog& dialog);

}  // namespace orbuno::platform

