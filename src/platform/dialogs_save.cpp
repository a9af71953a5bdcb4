/*
 * Runs the backend's save dialog. fileName changes only when a name was picked; a cancel leaves it
 * as it was.
 */
#include "platform/dialogs_save.h"

namespace orbuno::platform {

bool SaveDialog::Execute(NativeHandle owner) {
  std::optional<std::u16string> picked = RunSaveFileDialog(owner, *this);
  if (!picked) return false;
  fileName = std::move(*picked);
  return true;
}

}  // namespace orbuno::platform
