/*
 * A question window whose generator callback and ask mode live in file-level state shared by every
 * instance. The constructor lays out a memo above a full-width button and wires up the click and
 * the hot key. In ask mode a hot key clears and shows the window; otherwise it calls the generator
 * at once. The button hides the window, ends the text with a question mark and then calls the
 * generator.
 */
#include "ui/u_question.h"

namespace orbuno {

namespace {

// Constructed on first call. Until SetGeneratorEvent stores a callback it is empty, and
// CallGenerator then does nothing.
std::function<void()>& GeneratorEvent() {
  static std::function<void()> event;
  return event;
}

bool usingFlag = false;

void CallGenerator() {
  if (GeneratorEvent()) GeneratorEvent()();
}

}  // namespace

TQuestionForm::TQuestionForm()
    : window("TQuestionForm", platform::BorderStyle::kSingle, 428, 185),
      meQuestion(&window, "meQuestion", true),
      btFireup(&window, "btFireup", true) {
  window.SetText(u"QuestionForm");
  window.SetColor(platform::kBlack);
  window.CenterOnScreen();

  meQuestion.SetBounds({0, 0, 428, 146});
  meQuestion.SetColor(platform::kBlack);
  meQuestion.SetFont({.name = u"Courier New", .height = 15, .color = platform::kRed, .style = platform::kFontBold});
  meQuestion.SetWantReturns(false);

  btFireup.SetBounds({8, 152, 8 + 412, 152 + 25});
  btFireup.SetFont({.name = u"Comic Sans MS", .height = 15, .color = platform::kMaroon, .style = platform::kFontBold});
  btFireup.SetText(u"Запустить");
  btFireup.onClick = [this] { btFireupClick(); };

  window.onHotKey = [this](int id) { WMHotKey(id); };
}

void TQuestionForm::SetGeneratorEvent(std::function<void()> event) { GeneratorEvent() = std::move(event); }
void TQuestionForm::SetUsing(bool usingWindow) { usingFlag = usingWindow; }
bool TQuestionForm::Using() { return usingFlag; }

void TQuestionForm::btFireupClick() {
  window.Hide();
  const std::u16string& question = meQuestion.Text();
  // Empty text stays empty, "Why" becomes "Why?", and text that already ends in '?' is left alone.
  if (!question.empty() && question.back() != u'?') meQuestion.SetText(question + u"?");
  CallGenerator();
}

void TQuestionForm::WMHotKey(int) {
  if (usingFlag) {
    meQuestion.Clear();
    window.Show();
  } else {
    CallGenerator();
  }
}

}  // namespace orbuno
