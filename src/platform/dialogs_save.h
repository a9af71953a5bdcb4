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

#ifndef _WIN32
#include <vector>
namespace orbuno::platform::headless {
// The next save dialogs are answered with these (nullopt: cancelled); then cancelled.
void QueueSaveDialogAnswer(std::optional<std::u16string> path);
// The filters of the save dialogs shown so far.
const std::vector<std::u16string>& SaveDialogFilters();
void ClearSaveDialogs();
}  // namespace orbuno::platform::headless
#endif
