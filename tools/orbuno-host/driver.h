// Acting on the plug-in's windows as a user would: through the headless
// window system on POSIX, through window messages on Windows.
#pragma once

#include <functional>
#include <string>

namespace orbuno::host {

bool QuestionWindowExists();
bool QuestionWindowVisible();
// Types the question into the open question window; false when it is not open.
bool TypeQuestion(const std::u16string& question);
// Clicks the question window's fire button.
void ClickFire();
// Presses the plug-in's hot key (Ctrl+Win+Q); false when nobody holds it.
bool PressPluginHotKey();
// True when the hot key is registered by someone else (the plug-in).
bool HotKeyTaken();
// Runs the window system until `done` or the time is out.
bool Wait(const std::function<bool()>& done, unsigned milliseconds);
// Message boxes shown so far; each is told on stderr and answered with its
// first button.
std::size_t MessageBoxCount();
// Prepares the window system for a run of the host (real clock).
void InitWindowSystem();
// Saves a picture of the question window (Windows; false elsewhere).
bool SaveQuestionWindowShot(const std::string& path);

// The ball window: whether it is shown, the answer it wrote once its pass
// was over (empty while hidden or before), and a picture of its client
// area, PNG or JPEG by the file's extension.
bool BallShown();
std::u16string BallAnswer();
bool SaveBallShot(const std::string& path);
// Keeps what the wave device plays in a WAV file (headless only; false
// elsewhere); why it could not be written, empty while it could.
bool RecordSound(const std::string& path);
std::string SoundRecordError();

}  // namespace orbuno::host
