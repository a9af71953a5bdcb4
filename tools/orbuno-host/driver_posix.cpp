/*
 * Implements driver.h on the headless window system. Windows and controls are found by class and
 * control name, and typing, clicks and hot-key presses go through headless calls rather than
 * system messages. The plug-in's hot key, Ctrl+Win+Q, is looked for in the headless hot-key table.
 * Question window shots report false here. Ball shots read the shown form's pixels and encode them
 * as PNG or JPEG. InitWindowSystem switches the headless clock to real time.
 */
#ifndef _WIN32
#include "driver.h"

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/headless_media.h"
#include "platform/imaging/imaging.h"
#include "platform/raster.h"
#include "platform/text.h"
#include "platform/system.h"
#include "platform/types.h"

namespace orbuno::host {

namespace headless = platform::headless;

constexpr unsigned kPluginHotKeyModifiers = platform::kModControl | platform::kModWin;
constexpr unsigned kPluginHotKey = 'Q';

void InitWindowSystem() { headless::UseRealClock(); }

bool QuestionWindowExists() { return headless::FindForm("TQuestionForm") != nullptr; }

bool QuestionWindowVisible() {
  const platform::Form* form = headless::FindForm("TQuestionForm");
  return form && form->Visible();
}

bool TypeQuestion(const std::u16string& question) {
  platform::Control* memo = headless::FindControl("TQuestionForm", "meQuestion");
  // Typing is refused while the form is hidden, even when the memo exists.
  if (!memo || !QuestionWindowVisible()) return false;
  headless::TypeText(*memo, question);
  return true;
}

void ClickFire() {
  if (platform::Control* button = headless::FindControl("TQuestionForm", "btFireup")) headless::Click(*button);
}

bool PressPluginHotKey() { return headless::PressHotKey(kPluginHotKeyModifiers, kPluginHotKey); }

bool HotKeyTaken() {
  for (const auto& key : headless::HotKeys())
    if (key.modifiers == kPluginHotKeyModifiers && key.virtualKey == kPluginHotKey) return true;
  return false;
}

bool Wait(const std::function<bool()>& done, unsigned milliseconds) {
  return platform::RunMessageLoop(done, milliseconds);
}

std::size_t MessageBoxCount() { return headless::MessageBoxes().size(); }

bool SaveQuestionWindowShot(const std::string&) { return false; }

namespace {

// The ball window while it is shown, else null.
platform::Form* ShownBall() {
  platform::Form* form = headless::FindForm("TAnimForm");
  return form && form->Visible() ? form : nullptr;
}

}  // namespace

bool BallShown() { return ShownBall() != nullptr; }

std::u16string BallAnswer() {
  const platform::Control* ball = headless::FindControl("TAnimForm", "aviBall");
  // This stays empty while the ball is hidden, even if the control still holds an earlier answer.
  return ShownBall() && ball ? ball->Text() : u"";
}

bool SaveBallShot(const std::string& path) {
  platform::Form* form = ShownBall();
  if (!form) return false;
  platform::WindowSurface surface(*form);
  const platform::Bitmap picture =
      platform::ReadPixels(surface.Surface(), {0, 0, form->Bounds().Width(), form->Bounds().Height()});
  // The extension test is case-sensitive: only ".png" gives PNG, and anything else, ".PNG"
  // included, gives JPEG at quality 95.
  const bool png = path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
  const std::vector<std::uint8_t> bytes = png ? platform::EncodePng(picture) : platform::EncodeJpeg(picture, 95);
  platform::WriteFileBytes(platform::FromUtf8(path),
                           std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return true;
}

// This returns true whatever happens; a write failure shows up later through SoundRecordError.
bool RecordSound(const std::string& path) {
  headless::RecordWaveOut(path);
  return true;
}

std::string SoundRecordError() { return headless::WaveRecordError(); }

}  // namespace orbuno::host
#endif
