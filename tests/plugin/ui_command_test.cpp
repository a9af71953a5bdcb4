// orbuno-host ui: steps as arguments, the window state in `dump`, and the
// settings stored after OK.
#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "plugin_fixture.h"

namespace orbuno::testing {
namespace {

// Exit code of the host process, -1 until it has run, and everything it wrote to standard output.
struct UiRun {
  int code = -1;
  std::string out;
};

// Runs the host program as a child process against the built plug-in folder, with its settings
// file in a scratch folder of its own.
class UiCommand : public ::testing::Test {
 protected:
  // Each step is single-quoted by the caller, so the shell passes it as one argument after "ui".
  UiRun Host(const std::string& steps) { return Run("ui " + steps); }
  UiRun Run(const std::string& arguments) {
    // Standard error is discarded, so out holds only what the host prints.
    const std::string command = std::string(ORBUNO_HOST_EXE) + " --plugin " + ORBUNO_BIN_DIR + " --settings " +
                                settings_.string() + " " + arguments + " 2>/dev/null";
    UiRun run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), got);
    // pclose waits for the child and returns its wait status; WEXITSTATUS extracts the exit code.
    run.code = WEXITSTATUS(pclose(pipe));
    return run;
  }
  std::string Stored() { return scratch_.Read("settings.txt"); }
  PluginFolder scratch_;
  // Declared after scratch_, so the folder exists before this path is built from it.
  fs::path settings_ = scratch_.Dir() / "settings.txt";
};

// Row 1 of lvDicts in a step is lvDicts[0] in the dump. Checking it adds Cheeky.ini to the stored
// list, and OK stores pause=1500.
TEST_F(UiCommand, ChangesTheOptionsAsAUserAndStoresThem) {
  const UiRun run = Host(
      "'message 6' 'set TOptionsForm.sePause=1500' 'set TOptionsForm.rgAnsType=0' "
      "'set TOptionsForm.pcOptions=2' 'dump TOptionsForm' 'row TOptionsForm.lvDicts 1 check' "
      "'click TOptionsForm.btnOk' 'dump TOptionsForm'");
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("sePause spinedit enabled=1 visible=1 value=1500\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("lvDicts[0] checked=1 caption="), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("TOptionsForm form enabled=1 visible=0"), std::string::npos) << "OK hides it";
  const std::string stored = Stored();
  EXPECT_NE(stored.find("\npause=1500\n"), std::string::npos) << stored;
  EXPECT_NE(stored.find("Cheeky.ini"), std::string::npos) << stored;
}

TEST_F(UiCommand, RepeatsStepsAnswersByHotKeyAndBallAndCountsWhatItHolds) {
  // A separate settings run before the ui run: answers come at once (pause 0, no typing window).
  ASSERT_EQ(Run("settings set initialised=1 ask_in_window=0 pause=0").code, 0);
  const UiRun run = Host(
      "counts 'repeat 2 3' hotkey 'repeat 2 1' hotkey counts 'message 6' 'set TOptionsForm.rgAnsType=1' "
      "'click TOptionsForm.btnOk' hotkey 'ball 20000' 'dump TAnimForm' counts");
  ASSERT_EQ(run.code, 0) << run.out;
  size_t answers = 0, counts = 0;
  std::string first;
  // The search resumes one character past each match, so every "The Orbuno: " line counts once.
  for (size_t at = 0; (at = run.out.find("The Orbuno: ", at)) != std::string::npos; ++at) ++answers;
  // 'repeat 2 3' asks three times, 'repeat 2 1' once, and there are two hotkeys, giving six fading
  // answers; the ball gives the seventh.
  EXPECT_EQ(answers, 7u) << "six fading answers and the ball's: " << run.out;
  EXPECT_NE(run.out.find("TAnimForm form enabled=1 visible=0"), std::string::npos) << "the right click closed the ball";
  // Each "counts" line must match the first, proving the answers left no windows or objects
  // behind; at jumps past the line to find the next.
  for (size_t at = 0; (at = run.out.find("counts ", at)) != std::string::npos; ++counts) {
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_NE(line.find(" window="), std::string::npos) << line;
    if (first.empty()) first = line;
    EXPECT_EQ(line, first) << "the answers left nothing behind";
    at += line.size();
  }
  EXPECT_EQ(counts, 3u) << run.out;
  // A repeat with no count, a repeat with no step before it, a count that is not a number and a
  // ball step that is refused all exit with 5.
  for (const char* steps : {"'repeat 2'", "'repeat 1 2' counts", "'repeat x 1' counts", "'ball 10'"})
    EXPECT_EQ(Host(steps).code, 5) << steps;
}

// Each sequence has one step that cannot be done (a form not shown, a bad value, an unknown step,
// a menu item refused), so the run exits with 5. The last call shows that opening and dumping the
// options works.
TEST_F(UiCommand, AStepThatCannotBeDoneStopsTheRun) {
  for (const char* steps : {"'click TOptionsForm.btnOk'", "'message 6' 'set TOptionsForm.edLogFile=x'",
                            "'message 6' 'set TOptionsForm.sePause=many'", "'fly away'", "'menu 2'",
                            "'menu 4' 'set TAboutForm.meThanks=x'"}) {
    EXPECT_EQ(Host(steps).code, 5) << steps;
  }
  EXPECT_EQ(Host("'message 6' 'dump TOptionsForm'").code, 0);
}

TEST_F(UiCommand, ShowsTheLogViewerItsRunsAndExportAndTheAboutWindow) {
  const fs::path log = scratch_.Dir() / "Orbuno.log";
  const fs::path html = scratch_.Dir() / "out.html";
  scratch_.Write("Orbuno.log", "(13.12.2026 10:00:00) Will it rain? - Yes.\r\n(13.12.2026 10:01:00) It is certain.\r\n");
  ASSERT_EQ(Run("settings set initialised=1 write_log=1 log_file=" + log.string()).code, 0);

  const UiRun viewer = Host("'menu 1' 'dump TLogForm'");
  ASSERT_EQ(viewer.code, 0) << viewer.out;
  // Stamp red and bold, question green, answer azure; a line end counts two.
  EXPECT_NE(viewer.out.find("reLog[1] line=(13.12.2026 10:01:00) It is certain.\n"
                            "reLog.run 0 21 color=0x000000FF bold=1\n"
                            "reLog.run 21 14 color=0x00008000 bold=0\n"
                            "reLog.run 35 9 color=0x00FF7F00 bold=0\n"
                            "reLog.run 44 21 color=0x000000FF bold=1\n"
                            "reLog.run 65 17 color=0x00FF7F00 bold=0\n"),
            std::string::npos)
      << viewer.out;

  // The dialog step gives the path that the export's file dialog will return when bb2Html is
  // clicked.
  ASSERT_EQ(Host("'menu 1' 'dialog " + html.string() + "' 'click TLogForm.bb2Html'").code, 0);
  const std::string exported = scratch_.Read("out.html");
  ASSERT_GE(exported.size(), 2u);
  EXPECT_EQ(exported.substr(0, 2), "\xFF\xFE") << "UTF-16 with its byte-order mark";

  const UiRun about = Host("'menu 4' 'dump TAboutForm'");
  ASSERT_EQ(about.code, 0) << about.out;
  // The about window is shown with its title, the version line and a credit.
  for (const char* text : {"TAboutForm form enabled=1 visible=1 text=About", "text=The Orbuno v0.5", "Quellmark"})
    EXPECT_NE(about.out.find(text), std::string::npos) << text << "\n" << about.out;
}

}  // namespace
}  // namespace orbuno::testing
