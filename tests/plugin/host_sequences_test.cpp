// Orders of host messages and user actions that the host-message fuzzer
// (fuzz/host) found wanting, kept as ordinary tests.
#include <cstdint>
#include <limits>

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

// The host's row rectangle may hold any numbers: the contact is drawn in
// rectangles whose sizes are numbers too (no overflow on the way).
TEST_F(PluginTest, ContactRowsAtTheEdgesOfTheNumbersDrawSafely) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::int32_t rows[][4] = {
      {kMin, kMin, kMax, kMax},
      {kMax, kMax, kMin, kMin},
      {kMax - 1, kMax - 1, kMax, kMax},
      {kMin, 0, kMin + 1, 20},
      {0, 100795407, 200, kMin + 1000},
  };
  Start();
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row[0]) + " " + std::to_string(row[1]) + " " + std::to_string(row[2]) + " " +
                 std::to_string(row[3]));
    const platform::NativeHandle surface = headless::CreateSurface();
    HostMessage message{MsgDrawContact, Plugin().ContactId(), 1, HostWord(surface), reinterpret_cast<HostWord>(row),
                        Host().Descriptor()->ModuleHandle};
    Host().Plugin()->HandleMessage(&message);
    const auto& drawn = headless::Drawings(surface);
    EXPECT_FALSE(drawn.empty());
    for (const headless::DrawRecord& record : drawn) {
      const std::int64_t width = std::int64_t(record.rect.right) - record.rect.left;
      const std::int64_t height = std::int64_t(record.rect.bottom) - record.rect.top;
      EXPECT_EQ(width, std::int32_t(width));
      EXPECT_EQ(height, std::int32_t(height));
    }
    headless::DestroySurface(surface);
  }
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
}  // namespace orbuno::testing
