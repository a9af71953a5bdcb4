/*
 * Runs the backend's open-file and font dialogs. The picked value is copied back only when the
 * user confirmed, so a cancel leaves fileName or font as it was.
 */
#include "platform/dialogs.h"

namespace orbuno::platform {

bool OpenDialog::Execute(NativeHandle owner) {
  std::optional<std::u16string> picked = RunOpenFileDialog(owner, *this);
  if (!picked) return false;
  fileName = std::move(*picked);
  return true;
}

bool FontDialog::Execute(NativeHandle owner) {
  std::optional<Font> picked = RunFontDialog(owner, font);
  if (!picked) return false;
  font = std::move(*picked);
  return true;
}

}  // namespace orbuno::platform
