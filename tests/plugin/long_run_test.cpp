// Weeks of use in a few seconds: a thousand starts and stops, each with a
// question answered, must leave the process no bigger than after the first
// few: no memory, open file, window, hot key or atom may pile up.
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/ole.h"
#include "plugin_fixture.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureMemory = false;  // freed memory waits in quarantine
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif
#else
constexpr bool kMeasureMemory = true;
#endif

struct Footprint {
  long residentKb = 0;
  std::size_t openFiles = 0;
  std::size_t windows = 0;
  std::size_t hotKeys = 0;
  int atoms = 0;
};

Footprint Measure() {
  Footprint footprint;
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  footprint.residentKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++footprint.openFiles;
  footprint.windows = headless::Forms().size();
  footprint.hotKeys = headless::HotKeys().size();
  footprint.atoms = headless::AtomCount();
  return footprint;
}

class LongRunTest : public PluginTest {
 protected:
  // One start, a question typed and answered after the pause, one stop;
  // odd cycles use the other start and stop messages.
  void Cycle(int i) {
    Host().Send(i % 2 ? MsgEnable : MsgStart);
    Host().Send(MsgContactOpen, Plugin().ContactId());
    platform::Control* memo = headless::FindControl("TQuestionForm", "meQuestion");
    ASSERT_NE(memo, nullptr);
    headless::TypeText(*memo, u"Question " + U(std::to_string(i)));
    headless::Click(*headless::FindControl("TQuestionForm", "btFireup"));
    headless::Advance(250);
    ASSERT_EQ(Fades().size(), 1u) << "cycle " << i;
    ASSERT_FALSE(Fades()[0].text.empty()) << "cycle " << i;
    Host().Send(i % 2 ? MsgDisable : MsgFinish);
    ASSERT_TRUE(headless::Forms().empty()) << "cycle " << i;
    ASSERT_TRUE(headless::HotKeys().empty()) << "cycle " << i;
    Host().ClearSent();  // the test host's own record
  }
};

TEST_F(LongRunTest, AThousandStartsAndStopsWithAnswersLeaveNothingBehind) {
  Block().Initialised = 1;
  Block().AskInWindow = 1;
  Block().WriteLog = 1;
  Block().AddButtons = 1;
  Block().Pause = 250;
  Block().LogFile = platform::OleAllocString(folder_.Path("Orbuno.log"));
  Load();

  constexpr int kWarmUp = 20, kCycles = 1000;
  for (int i = 0; i < kWarmUp; ++i) ASSERT_NO_FATAL_FAILURE(Cycle(i));
  const Footprint before = Measure();
  for (int i = kWarmUp; i < kCycles; ++i) ASSERT_NO_FATAL_FAILURE(Cycle(i));
  const Footprint after = Measure();

  EXPECT_EQ(after.openFiles, before.openFiles);
  EXPECT_EQ(after.windows, 0u);
  EXPECT_EQ(after.hotKeys, 0u);
  EXPECT_EQ(after.atoms, before.atoms);
  if (kMeasureMemory) {
    EXPECT_LE(after.residentKb - before.residentKb, 1024) << "kB grown";
  }
  const std::string log = folder_.Read("Orbuno.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), kCycles) << "one log line per answer";
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace orbuno::testing
