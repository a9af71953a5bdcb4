// The plug-in object: from a question to an answer: the pause, the draw, the
// display and the log line.

#include "plugin/u_qip_plugin.h"

#include <stdexcept>

#include "engine/Dictionary.h"
#include "engine/IniText.h"
#include "platform/files.h"
#include "platform/ole.h"
#include "platform/system.h"
#include "platform/text.h"
#include "plugin/u_constants.h"
#include "plugin/u_format.h"
#include "ui/u_aniball.h"
#include "ui/u_question.h"

namespace orbuno {

namespace {

using platform::ToAnsi;

}  // namespace

void TQipPlugin::StartAnswer() {
  if (FPause == 0) {
    ShowAnswer();
    return;
  }
  FTimer->SetInterval(std::uint32_t(FPause));
  FTimer->SetEnabled(true);
}

void TQipPlugin::ShowAnswer() {
  FTimer->SetEnabled(false);
  if (!ChooseAnswer()) return;
  const std::u16string answer = engine::DrawAnswer(*FDictIni, ToAnsi(FHostLanguage), *FRandom);
  FDictIni.reset();
  if (FAnimated) {
    // On the ball: a visible ball only comes to the front with its old text.
    FAnimForm->SetAnswer(answer);
    FAnimForm->ShowBall();
  } else {
    ShowFadeWindow(answer);
  }
  if (FWriteLog) WriteLogLine(FQuestionForm->meQuestion.Text(), answer);
}

void TQipPlugin::ShowFadeWindow(const std::u16string& answer) {
  const platform::OleString title(kDisplayName);
  const platform::OleString text(answer);
  TFadeWndInfo info{1, HostWord(FIcon->Handle()), title.get(), text.get(), 1, 0};
  const HostWord id = SendToHost(MsgShowFadeWindow, reinterpret_cast<HostWord>(&info));
  if (id & 0xFF) FFadeIds->push_back(id);
}

void TQipPlugin::WriteLogLine(const std::u16string& question, const std::u16string& answer) {
  const std::tm now = platform::LocalNow();
  std::u16string stamp = platform::FormatShortDate(now);
  if (now.tm_hour != 0 || now.tm_min != 0 || now.tm_sec != 0) stamp += u" " + platform::FormatLongTime(now);
  // The log viewer finds the end of the stamp by the first ")".
  std::replace(stamp.begin(), stamp.end(), u')', u']');

  platform::AppendFile log(FLogFile);
  log.Write(ToAnsi(u"(" + stamp + u")"));
  log.Flush();
  if (!question.empty()) {
    log.Write(ToAnsi(u" " + question + u" -"));
    log.Flush();
  }
  log.Write(ToAnsi(u" " + answer + u"\r\n"));
  log.Close();
}

}  // namespace orbuno
