// Common dialogs of the headless window system: answered from a queue that
// tests and orbuno-host fill, and recorded.
#include <deque>

#include "platform/dialogs.h"
#include "platform/dialogs_save.h"
#include "platform/headless.h"

namespace orbuno::platform {

namespace {

// Both lists live as long as the process: answers wait in order for the dialogs to come, and shown
// keeps every dialog run until ClearDialogs.
struct DialogState {
  std::deque<headless::DialogAnswer> answers;
  std::vector<headless::DialogRecord> shown;
};

DialogState& State() {
  static DialogState state;
  return state;
}

// Takes the oldest queued answer and uses it up. With the queue empty it returns a
// value-initialised answer instead of failing.
headless::DialogAnswer NextAnswer() {
  DialogState& state = State();
  if (state.answers.empty()) return {};
  headless::DialogAnswer answer = std::move(state.answers.front());
  state.answers.pop_front();
  return answer;
}

}  // namespace

// Each dialog is recorded before it is answered, so a test sees it even when no answer was queued.
// An answer of another kind, such as a font for a file dialog, counts as cancelled and is still
// used up.
std::optional<std::u16string> RunOpenFileDialog(NativeHandle owner, const OpenDialog& dialog) {
  State().shown.push_back({headless::DialogRecord::Kind::kOpenFile, owner, dialog.filter, dialog.initialDir, {}});
  headless::DialogAnswer answer = NextAnswer();
  if (answer.kind != headless::DialogAnswer::Kind::kFile) return std::nullopt;
  return answer.path;
}

std::optional<std::u16string> RunSaveFileDialog(NativeHandle owner, const SaveDialog& dialog) {
  // The save dialog records its filter but no initial folder.
  State().shown.push_back({headless::DialogRecord::Kind::kSaveFile, owner, dialog.filter, u"", {}});
  headless::DialogAnswer answer = NextAnswer();
  if (answer.kind != headless::DialogAnswer::Kind::kFile) return std::nullopt;
  return answer.path;
}

// Returns the queued font, not the initial one; the initial font is only recorded.
std::optional<Font> RunFontDialog(NativeHandle owner, const Font& initial) {
  State().shown.push_back({headless::DialogRecord::Kind::kFont, owner, u"", u"", initial});
  headless::DialogAnswer answer = NextAnswer();
  if (answer.kind != headless::DialogAnswer::Kind::kFont) return std::nullopt;
  return answer.font;
}

namespace headless {

void QueueDialogAnswer(DialogAnswer answer) { State().answers.push_back(std::move(answer)); }
const std::vector<DialogRecord>& Dialogs() { return State().shown; }
// Clears the pending answers and the record together, so the next test gets no answer left over
// from an earlier one.
void ClearDialogs() {
  State().answers.clear();
  State().shown.clear();
}

}  // namespace headless

}  // namespace orbuno::platform
