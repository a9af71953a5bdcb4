// orbuno-host ui: steps as arguments, the window state in `dump`, and the
// settings stored after OK.
#include <array>
#include <cstdio>
#include <sys/wait.h>

#include "plugin_fixture.h"

namespace orbuno::testing {
namespace {

struct UiRun {
  int code = -1;
  std::string out;
};

class UiCommand : public ::testing::Test {
 protected:
  UiRun Host(const std::string& steps) {
    const std::string command = std::string(ORBUNO_HOST_EXE) + " --plugin " + ORBUNO_BIN_DIR + " --settings " +
                                settings_.string() + " ui " + steps + " 2>/dev/null";
    UiRun run;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), got);
    run.code = WEXITSTATUS(pclose(pipe));
    return run;
  }
  std::string Stored() { return scratch_.Read("settings.txt"); }
  PluginFolder scratch_;
  fs::path settings_ = scratch_.Dir() / "settings.txt";
};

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

TEST_F(UiCommand, AStepThatCannotBeDoneStopsTheRun) {
  for (const char* steps : {"'click TOptionsForm.btnOk'", "'message 6' 'set TOptionsForm.edLogFile=x'",
                            "'message 6' 'set TOptionsForm.sePause=many'", "'fly away'", "'menu 2'"}) {
    EXPECT_EQ(Host(steps).code, 5) << steps;
  }
  EXPECT_EQ(Host("'message 6' 'dump TOptionsForm'").code, 0);
}

}  // namespace
}  // namespace orbuno::testing
