// The platform layer's common code and its headless window system.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/ole.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/tick_count.h"

namespace orbuno::platform {
namespace {

TEST(OleString, KeepsTheSystemLayout) {
  char16_t* text = OleAllocString(u"Шар");
  ASSERT_NE(text, nullptr);
  std::uint32_t bytes;
  // The four bytes just before the returned pointer hold the length in bytes without the
  // terminator: three UTF-16 units make 6.
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - 4, 4);
  EXPECT_EQ(bytes, 6u);
  EXPECT_EQ(text[3], 0) << "terminated";
  EXPECT_EQ(OleStringLength(text), 3u);
  EXPECT_EQ(OleToString(text), u"Шар");
  OleFreeString(text);
  // An empty string allocates nothing and gives null, and null reads back as empty.
  EXPECT_EQ(OleAllocString(u""), nullptr) << "an empty string is a null reference";
  EXPECT_EQ(OleToString(nullptr), u"");
}

TEST(Text, ConvertsLosslesslyOnPosix) {
  const std::u16string text = u"Ask \U0001F52E шар?";
  // The round trip through the ANSI form keeps every character here, even the one outside the
  // basic plane.
  EXPECT_EQ(FromAnsi(ToAnsi(text)), text);
  EXPECT_EQ(ToUpper(u"russian шар"), u"RUSSIAN ШАР");
  // The invalid byte 0xFF becomes one replacement character while its neighbours stay.
  EXPECT_EQ(FromUtf8("a\xFF" "b"), u"a\uFFFDb");
}

TEST(TickCount, GrowsPastTheWrapOfTheSystemsCount) {
  struct Case {
    std::uint64_t last;
    std::uint32_t now;
    std::uint64_t widened;
  } cases[] = {
      {0, 5, 5},
      {0xFFFFFFF0, 0xFFFFFFF0, 0xFFFFFFF0},  // no time passed
      {0xFFFFFFF0, 0x10, 0x100000010},       // wrapped
      {0x1FFFFFFFF, 0, 0x200000000},         // wrapped again, exactly there
      {0x300000100, 0x200, 0x300000200},     // the high half kept
  };
  // The widened count keeps the high half of last unless now is below last's low half, which
  // counts as one wrap: 0xFFFFFFF0 then 0x10 gives 0x100000010.
  for (const Case& c : cases)
    EXPECT_EQ(WidenTickCount(c.last, c.now), c.widened) << std::hex << c.last << " " << c.now;
}

class Headless : public ::testing::Test {
 protected:
  // The virtual clock moves only through headless::Advance, and message boxes are collected
  // without echo so tests can count them.
  Headless() {
    headless::UseVirtualClock();
    headless::ClearMessageBoxes();
    headless::SetEchoMessageBoxes(false);
  }
};

TEST_F(Headless, TimerIntervalRestartsOnlyWhenItChanges) {
  Timer timer;
  int ticks = 0;
  timer.onTimer = [&] { ++ticks; };
  timer.SetInterval(100);
  timer.SetEnabled(true);
  headless::Advance(60);
  timer.SetInterval(100);  // same value: keeps running
  timer.SetEnabled(true);  // already enabled: nothing
  headless::Advance(40);
  // The first tick falls at 100 because neither repeated call restarted the count.
  EXPECT_EQ(ticks, 1);
  headless::Advance(60);
  // Set at 160, the changed interval counts from there, so the next tick comes at 210, not 200.
  timer.SetInterval(50);  // new value: starts over
  headless::Advance(49);
  EXPECT_EQ(ticks, 1);
  headless::Advance(1);
  EXPECT_EQ(ticks, 2);
  timer.SetEnabled(false);
  headless::Advance(500);
  EXPECT_EQ(ticks, 2);
}

TEST_F(Headless, FailuresInHandlersAreReportedNotThrown) {
  SetApplicationTitle(u"Title");
  Form form("TTestForm", BorderStyle::kSingle, 100, 50);
  Button button(&form, "btn", true);
  button.onClick = [] { throw std::runtime_error("disk full"); };
  // The thrown message shows in a box captioned with the application title instead of leaving the
  // click.
  headless::Click(button);
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_EQ(headless::MessageBoxes()[0].text, u"disk full");
  EXPECT_EQ(headless::MessageBoxes()[0].caption, u"Title");

  Timer timer;
  // A thrown value that is no exception type is reported too, as a second box.
  timer.onTimer = [] { throw 1; };
  timer.SetInterval(10);
  timer.SetEnabled(true);
  headless::Advance(10);
  EXPECT_EQ(headless::MessageBoxes().size(), 2u);
}

TEST_F(Headless, EnterPressesTheDefaultButtonUnlessTheMemoWantsIt) {
  Form form("TTestForm", BorderStyle::kSingle, 100, 50);
  Edit memo(&form, "memo", true);
  Button other(&form, "other");
  Button fire(&form, "fire", true);
  int fired = 0;
  fire.onClick = [&] { ++fired; };
  headless::PressEnter(memo);
  EXPECT_EQ(fired, 0);
  // A memo that wants returns takes Enter as a line break, and the default button stays untouched.
  EXPECT_EQ(memo.Text(), u"\r\n");
  memo.SetWantReturns(false);
  headless::PressEnter(memo);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(headless::FindControl("TTestForm", "fire"), &fire);
}

TEST_F(Headless, HotKeysBelongToOneWindowAndGoWithIt) {
  auto form = std::make_unique<Form>("TTestForm", BorderStyle::kSingle, 100, 50);
  int pressed = 0;
  form->onHotKey = [&](int id) { pressed = id; };
  EXPECT_TRUE(RegisterHotKey(form->Handle(), 7, kModControl | kModWin, 'Q'));
  // The same key combination cannot be registered twice, even on the same window under another id.
  EXPECT_FALSE(RegisterHotKey(form->Handle(), 8, kModControl | kModWin, 'Q')) << "taken";
  EXPECT_TRUE(headless::PressHotKey(kModControl | kModWin, 'Q'));
  EXPECT_EQ(pressed, 7);
  form.reset();
  // Destroying the form frees its hot key, so the press is no longer handled.
  EXPECT_FALSE(headless::PressHotKey(kModControl | kModWin, 'Q'));
}

TEST_F(Headless, FormsCentreOnTheScreen) {
  Form form("TTestForm", BorderStyle::kSingle, 400, 200);
  form.CenterOnScreen();
  // 312 + 400 + 312 = 1024 and 284 + 200 + 284 = 768: equal margins on each side.
  EXPECT_EQ(form.Bounds(), (Rect{312, 284, 712, 484}));
}

}  // namespace
}  // namespace orbuno::platform
