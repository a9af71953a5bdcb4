// Orders of host messages and user actions that the host-message fuzzer
// (fuzz/host) found wanting, kept as ordinary tests.
#include "platform/ole.h"
#include "plugin_fixture.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;

// The popup menu stays on screen while the host stops the plug-in (the host
// may handle its own messages while a menu is open): an item chosen then
// does nothing.
TEST_F(PluginTest, MenuItemsChosenAfterAStopDoNothing) {
  Block().Initialised = 1;
  Block().WriteLog = 1;  // the log item is enabled
  Block().LogFile = platform::OleAllocString(folder_.Path("Orbuno.log"));
  Load();
  const std::int32_t point[2] = {40, 50};
  for (const std::int32_t stop : {MsgDisable, MsgFinish}) {
    for (const int item : {0, 1, 3, 4}) {
      SCOPED_TRACE("stop " + std::to_string(stop) + ", item " + std::to_string(item));
      Host().Start();
      Host().Send(MsgContactMenu, 0, 0, reinterpret_cast<HostWord>(point));
      ASSERT_NE(headless::OpenMenu(), nullptr);
      Host().Send(stop);
      headless::ChooseMenuItem(item);
      EXPECT_TRUE(Boxes().empty());
      EXPECT_TRUE(headless::Forms().empty());
      EXPECT_TRUE(Host().SentWith(MsgShowFadeWindow).empty());
    }
  }
}

}  // namespace
}  // namespace orbuno::testing
