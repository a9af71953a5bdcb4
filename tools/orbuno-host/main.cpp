// orbuno-host: the messenger's stand-in. Loads the plug-in from a folder,
// runs it through a command and keeps its settings block between runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "avi/dcAVI_clip.h"
#include "driver.h"
#include "host.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/ole.h"
#include "platform/text.h"
#include "plugin/u_constants.h"
#include "settings_file.h"
#include "ui_command.h"

namespace {

using namespace orbuno;
using namespace orbuno::host;
namespace fs = std::filesystem;

constexpr int kExitOk = 0;
constexpr int kExitNoAnswer = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoPlugin = 3;
constexpr int kExitSettings = 4;
constexpr int kExitUiStep = 5;
constexpr int kExitScreenshot = 6;
constexpr unsigned kAnswerGrace = 5000;  // ms beyond the pause
constexpr unsigned kBallGrace = 20000;   // ms more for the ball's pass

const char kUsage[] =
    "usage: orbuno-host [--plugin DIR] [--settings FILE] [--lang LANGUAGE] [--first-id N] [--screenshot FILE]\n"
    "                   [--sound-out FILE.wav] [--trace] COMMAND [ARGS]\n"
    "commands:\n"
    "  start                  describe, start and finish the plug-in\n"
    "  probe                  start it, report its question window and hot key, stop it twice\n"
    "  ask \"QUESTION\"         ask through the contact entry and print the answer\n"
    "  think                  press the hot key and print the answer\n"
    "  lang NAME              start, tell the plug-in the host's language is NAME, finish\n"
    "  log                    print the question log\n"
    "  settings               print the stored settings block\n"
    "  settings set NAME=VALUE ...   change the stored settings block\n"
    "  ui STEP...             start it, act on its windows step by step, finish; a step is one argument:\n"
    "                           message N [WPARAM [LPARAM]]   menu N   wait MS\n"
    "                           set FORM.CONTROL=VALUE   click FORM.CONTROL   key FORM.CONTROL KEYNAME\n"
    "                           row FORM.CONTROL N check|uncheck|select   dialog PATH|font:NAME,SIZE,STYLE,0xBBGGRR|cancel\n"
    "                           dump FORM   shot FORM FILE   hotkey   ball MS   counts   repeat N K\n";

struct Arguments {
  std::string pluginDir;
  std::string settingsFile;
  std::string screenshot;  // where `ask` saves a picture of the question window (or the ball)
  std::string soundOut;    // where the headless wave device keeps what it played
  HostOptions options;
  std::vector<std::string> command;
};

// Tells a failure, a file named whole; returns `status`.
int Failed(const std::exception& error, int status) {
  platform::Print(stderr, "orbuno-host: %s\n", platform::ErrorText(error).c_str());
  return status;
}

fs::path ExecutableDir() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH];
  GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return fs::path(buffer).parent_path();
#else
  return fs::canonical("/proc/self/exe").parent_path();
#endif
}

// A path from UTF-8 text (a plain string is read in the ANSI code page on Windows).
fs::path Utf8Path(const std::string& text) {
  return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

fs::path DefaultSettingsFile() {
#ifdef _WIN32
  const wchar_t* base = _wgetenv(L"LOCALAPPDATA");
  fs::path folder = base ? fs::path(base) : ExecutableDir();
#else
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  fs::path folder = state && *state ? fs::path(state) : fs::path(home ? home : ".") / ".local" / "state";
#endif
  return folder / "orbuno" / "settings.txt";
}

bool ParseArguments(int argc, char** argv, Arguments& args) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (!args.command.empty()) {
      args.command.push_back(arg);
    } else if (arg == "--plugin") {
      const char* v = value();
      if (!v) return false;
      args.pluginDir = v;
    } else if (arg == "--settings") {
      const char* v = value();
      if (!v) return false;
      args.settingsFile = v;
    } else if (arg == "--lang") {
      const char* v = value();
      if (!v) return false;
      args.options.language = platform::FromUtf8(v);
    } else if (arg == "--first-id") {
      const char* v = value();
      if (!v) return false;
      args.options.firstId = std::strtoll(v, nullptr, 0);
    } else if (arg == "--screenshot") {
      const char* v = value();
      if (!v) return false;
      args.screenshot = v;
    } else if (arg == "--sound-out") {
      const char* v = value();
      if (!v) return false;
      args.soundOut = v;
    } else if (arg == "--trace") {
      args.options.trace = true;
    } else if (arg == "--help" || arg == "-h") {
      return false;
    } else if (arg.starts_with("--")) {
      return false;
    } else {
      args.command.push_back(arg);
    }
  }
  if (args.pluginDir.empty()) args.pluginDir = ExecutableDir().string();
  if (args.settingsFile.empty()) args.settingsFile = DefaultSettingsFile().string();
  return !args.command.empty();
}

// A host session over the stored settings block: saved back at the end
// unless the command says otherwise.
class Session {
 public:
  explicit Session(const Arguments& args) : args_(args), host_(args.options) {
    stored_ = LoadSettingsFile(args.settingsFile, host_.Settings());
  }
  void Load() { host_.LoadPlugin(args_.pluginDir); }
  // The clip the ball plays, beside the plug-in (UTF-8).
  std::string ClipPath() const {
    const std::u8string path = (Utf8Path(args_.pluginDir) / kAnimationFile).u8string();
    return std::string(path.begin(), path.end());
  }
  Host& host() { return host_; }
  // Whether the settings file held a block (missing or empty: none yet).
  bool Stored() const { return stored_; }
  void Save() {
    // A bare file name lives in the current folder, which exists. A folder
    // that cannot be made is told by the write, which names the file whole.
    const fs::path folder = Utf8Path(args_.settingsFile).parent_path();
    std::error_code ignored;
    if (!folder.empty()) fs::create_directories(folder, ignored);
    SaveSettingsFile(args_.settingsFile, host_.Settings());
  }
  void StartPlugin() {
    host_.Describe();
    host_.Start();
  }
  // Saves a picture asked for with --screenshot; a failure is told and kept
  // for the exit status, and the run goes on.
  void SaveShot(const std::string& path, bool (*save)(const std::string&), const char* what) {
    try {
      if (!save(path)) std::fprintf(stderr, "orbuno-host: no screenshot of the %s\n", what);
    } catch (const std::exception& error) {
      platform::Print(stderr, "orbuno-host: the screenshot of the %s was not written: %s\n", what,
                      platform::ErrorText(error).c_str());
      shotFailed_ = true;
    }
  }
  bool ShotFailed() const { return shotFailed_; }

 private:
  bool shotFailed_ = false;
  bool stored_ = false;
  const Arguments& args_;
  Host host_;
};

// Finishes the plug-in (message 3 saves its settings) and keeps the block.
// A sound that was not written counts as no answer; then a screenshot that
// was not written has its own status.
int Conclude(Session& session, bool answered) {
  session.host().Finish();
  session.Save();
  const std::string sound = SoundRecordError();
  if (!sound.empty()) std::fprintf(stderr, "orbuno-host: the sound was not written: %s\n", sound.c_str());
  if (!answered || !sound.empty()) return kExitNoAnswer;
  return session.ShotFailed() ? kExitScreenshot : kExitOk;
}

// Whether the block, with these values set, is initialised; throws
// SettingsFileError for a value that cannot be set.
bool Initialised(const SettingsBlock& block, const std::vector<std::string>& values) {
  SettingsBlock trial;
  ParseSettings(FormatSettings(block.Record()), trial);
  for (const std::string& value : values) SetSetting(trial, value);
  return trial.Record().Initialised != 0;
}

std::size_t FadeCount(const Host& host) { return host.SentWith(MsgShowFadeWindow).size(); }

// Waits for one more fading window, or the ball's answer once its pass is
// over (or a message box that ends the request). The ball's answer is
// printed as a fading window's would be; `ballShot` is where its picture goes.
bool WaitForAnswer(Session& session, std::size_t fadesBefore, std::size_t boxesBefore,
                   const std::string& ballShot = "") {
  Host& host = session.host();
  const bool animated = host.Settings().Record().Animated != 0;
  const unsigned timeout =
      unsigned(std::max(host.Settings().Record().Pause, 0)) + kAnswerGrace + (animated ? kBallGrace : 0);
  // The ball, once shown, has tried to open its clip: one that cannot be
  // played gives no pass and no answer, and the plug-in shows no text. The
  // host asks the clip layer why, and tells it.
  std::optional<std::string> clipRefused;
  Wait([&] {
    if (FadeCount(host) > fadesBefore || MessageBoxCount() > boxesBefore || !BallAnswer().empty()) return true;
    if (!clipRefused && BallShown()) clipRefused = OpenClip(platform::DefaultAviServices(), session.ClipPath()).why;
    return clipRefused && !clipRefused->empty();
  }, timeout);
  if (FadeCount(host) > fadesBefore) return true;
  const std::u16string ball = BallAnswer();
  if (ball.empty()) {
    if (clipRefused && !clipRefused->empty())
      platform::Print(stderr, "orbuno-host: %s: cannot be played: %s\n", session.ClipPath().c_str(),
                      platform::ToUtf8(platform::FromAnsi(*clipRefused)).c_str());
    return false;
  }
  platform::Print(stdout, "The Orbuno: %s\n", platform::ToUtf8(ball).c_str());
  std::fflush(stdout);
  if (!ballShot.empty()) session.SaveShot(ballShot, SaveBallShot, "ball");
  return true;
}

int RunAsk(Session& session, const std::string& question, const std::string& screenshot) {
  Host& host = session.host();
  session.StartPlugin();
  const std::size_t fades = FadeCount(host), boxes = MessageBoxCount();
  const bool typeMode = host.Settings().Record().AskInWindow != 0;
  const bool animated = host.Settings().Record().Animated != 0;
  if (!typeMode) std::fprintf(stderr, "orbuno-host: think mode: the question is only thought\n");
  host.Send(MsgContactOpen, host.ContactId());
  if (typeMode) {
    if (!TypeQuestion(platform::FromUtf8(question))) {
      std::fprintf(stderr, "orbuno-host: the question window did not open\n");
      return Conclude(session, false);
    }
    if (!screenshot.empty() && !animated) session.SaveShot(screenshot, SaveQuestionWindowShot, "question window");
    ClickFire();
  }
  return Conclude(session, WaitForAnswer(session, fades, boxes, animated ? screenshot : ""));
}

int RunThink(Session& session, const std::string& screenshot) {
  Host& host = session.host();
  session.StartPlugin();
  const std::size_t fades = FadeCount(host), boxes = MessageBoxCount();
  if (!PressPluginHotKey()) {
    std::fprintf(stderr, "orbuno-host: the hot key is not registered\n");
    return Conclude(session, false);
  }
  if (QuestionWindowVisible()) {
    std::fprintf(stderr, "orbuno-host: type mode: the hot key opened the question window\n");
    return Conclude(session, false);
  }
  return Conclude(session, WaitForAnswer(session, fades, boxes, screenshot));
}

int RunProbe(Session& session) {
  Host& host = session.host();
  session.StartPlugin();
  std::printf("question-window: %s\n", QuestionWindowExists() ? "yes" : "no");
  std::printf("hot-key: %s\n", HotKeyTaken() ? "taken" : "free");
  // The row the contact entry asks for: the picture's height + 5 (5 without one).
  const auto added = host.SentWith(MsgAddContact);
  if (!added.empty()) std::printf("contact-row-height: %lld\n", static_cast<long long>(added.back().wParam));
  host.Finish();
  host.Disable();
  std::printf("stopped: %s\n", QuestionWindowExists() ? "no" : "yes");
  session.Save();
  return kExitOk;
}

int RunLog(Session& session, const Arguments& args) {
  std::u16string path = platform::OleToString(session.host().Settings().Record().LogFile);
  if (path.empty()) path = platform::FromUtf8((Utf8Path(args.pluginDir) / "Orbuno.log").string());
  if (!platform::FileExists(path)) {
    platform::Print(stderr, "orbuno-host: no log file at %s\n", platform::ToUtf8(path).c_str());
    return kExitNoAnswer;
  }
  const std::string text = platform::ReadFileBytes(path);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return kExitOk;
}

int Run(const Arguments& args) {
  Session session(args);
  const std::string& command = args.command[0];
  if (command == "settings") {
    if (args.command.size() == 1) {
      std::fputs(FormatSettings(session.host().Settings().Record()).c_str(), stdout);
      return kExitOk;
    }
    if (args.command[1] != "set" || args.command.size() < 3) return kExitUsage;
    const std::vector<std::string> values(args.command.begin() + 2, args.command.end());
    // A block not initialised gets the plug-in's defaults at its next start,
    // over everything in it. So when the file holds no block yet, or the
    // block the values leave is not initialised, the plug-in's first start
    // runs first, as `start` would, and the values go over the block it
    // leaves: they last. Otherwise the block keeps what it holds.
    if (!session.Stored() || !Initialised(session.host().Settings(), values)) {
      try {
        session.Load();
      } catch (const std::exception& error) {
        return Failed(error, kExitNoPlugin);
      }
      session.StartPlugin();
      session.host().Finish();
      if (!session.host().Settings().Record().Initialised) {
        std::fputs("orbuno-host: the plug-in did not start: nothing was written\n", stderr);
        return kExitNoPlugin;
      }
    }
    for (const std::string& value : values) SetSetting(session.host().Settings(), value);
    session.Save();
    return kExitOk;
  }
  if (command == "log") return RunLog(session, args);

  try {
    session.Load();
  } catch (const std::exception& error) {
    return Failed(error, kExitNoPlugin);
  }
  if (command == "start" && args.command.size() == 1) {
    session.StartPlugin();
    session.host().Finish();
    session.Save();
    return kExitOk;
  }
  if (command == "probe" && args.command.size() == 1) return RunProbe(session);
  if (command == "ui" && args.command.size() >= 2) {
    session.StartPlugin();
    const bool done = RunUiSteps(session.host(), std::vector<std::string>(args.command.begin() + 1, args.command.end()));
    Conclude(session, true);
    return done ? kExitOk : kExitUiStep;
  }
  if (command == "ask" && args.command.size() == 2) return RunAsk(session, args.command[1], args.screenshot);
  if (command == "think" && args.command.size() == 1) return RunThink(session, args.screenshot);
  if (command == "lang" && args.command.size() == 2) {
    session.StartPlugin();
    session.host().ChangeLanguage(platform::FromUtf8(args.command[1]));
    session.host().Finish();
    session.Save();
    return kExitOk;
  }
  return kExitUsage;
}

}  // namespace

int Main(int argc, char** argv) {
  Arguments args;
  if (!ParseArguments(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  InitWindowSystem();
  if (!args.soundOut.empty() && !RecordSound(args.soundOut)) {
    std::fputs("orbuno-host: --sound-out works with the headless wave device only\n", stderr);
    return kExitUsage;
  }
  try {
    const int code = Run(args);
    if (code == kExitUsage) std::fputs(kUsage, stderr);
    return code;
  } catch (const std::exception& error) {
    return Failed(error, kExitSettings);
  }
}

#ifdef _WIN32
// Arguments arrive as UTF-16; everything inside speaks UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> utf8;
  for (int i = 0; i < argc; ++i) utf8.push_back(orbuno::platform::ToUtf8(reinterpret_cast<const char16_t*>(argv[i])));
  std::vector<char*> pointers;
  for (std::string& arg : utf8) pointers.push_back(arg.data());
  return Main(argc, pointers.data());
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
