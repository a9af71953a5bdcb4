// The headless file-save dialog: answered from a queue that tests and
// orbuno-host fill, and recorded.
#include <deque>

#include "platform/dialogs_save.h"

namespace orbuno::platform {

namespace {
struct SaveDialogState {
  std::deque<std::optional<std::u16string>> answers;
  std::vector<std::u16string> filters;
};
SaveDialogState& State() {
  static SaveDialogState state;
  return state;
}
}  // namespace

std::optional<std::u16string> RunSaveFileDialog(NativeHandle, const SaveDialog& dialog) {
  SaveDialogState& state = State();
  state.filters.push_back(dialog.filter);
  if (state.answers.empty()) return std::nullopt;
  std::optional<std::u16string> answer = std::move(state.answers.front());
  state.answers.pop_front();
  return answer;
}

namespace headless {
void QueueSaveDialogAnswer(std::optional<std::u16string> path) { State().answers.push_back(std::move(path)); }
const std::vector<std::u16string>& SaveDialogFilters() { return State().filters; }
void ClearSaveDialogs() {
  State().answers.clear();
  State().filters.clear();
}
}  // namespace headless

}  // namespace orbuno::platform
