// The plug-in's windows as a user meets them: the answer written on the
// ball, the ball between the host's requests and the user's drags, the ask
// mode changed in the options, and the about window's credits.
#include <cstring>
#include <sstream>

#include "platform/avi.h"
#include "platform/canvas.h"
#include "platform/raster.h"
#include "plugin_fixture.h"
#include "ui/u_about.h"
#include "ui/u_aniball.h"
#include "ui_driver.h"

namespace orbuno::testing {
namespace {

namespace headless = platform::headless;
namespace ui = host::ui;
using platform::Rect;

// Two lines in the ball's rectangle.
constexpr char kAnswer[] = "Without a doubt, the stars are on your side.";

class Windows : public PluginTest {
 protected:
  // Starts with a dictionary of one answer (a section header may not be its
  // first line) and no pause.
  void StartWith(bool animated, bool typed, bool log = false) {
    folder_.Write("one.ini", std::string("; answers\r\n[ENGLISH]\r\nCount=1\r\nStr1=") + kAnswer + "\r\n");
    if (animated) folder_.Install("Orbuno.avi");
    Block().Initialised = 1;
    Block().Animated = animated;
    Block().AskInWindow = typed;
    Block().WriteLog = log;
    StoreText(Block().Dictionaries, folder_.Path("one.ini") + u"\r\n");
    StoreText(Block().LogFile, folder_.Path("Orbuno.log"));
    Start();
  }
  // Opens the contact entry: in think mode the answer comes at once.
  void OpenContact() { Host().Send(MsgContactOpen, Plugin().ContactId()); }
  // Lets the ball's pass run out.
  void PassOver() {
    headless::Advance(2000);
    ASSERT_EQ(Ball().aviBall.Text(), U(kAnswer)) << "the pass is over and the answer written";
  }
  TAnimForm& Ball() const { return *Plugin().AnimForm(); }
  // The log's lines without their time stamps.
  std::vector<std::string> LogEntries() const {
    std::vector<std::string> entries;
    std::istringstream log(folder_.Read("Orbuno.log"));
    for (std::string line; std::getline(log, line, '\n');)
      entries.push_back(line.substr(line.find(')') + 1, line.size() - line.find(')') - 2));
    return entries;
  }
};

TEST_F(Windows, TheBallWritesItsAnswerAsTheTextCallDrawsItOnTheLastPicture) {
  StartWith(true, false);
  OpenContact();
  PassOver();

  // The reference: the clip's last picture drawn as the player draws it, and
  // the answer over it in white Comic Sans MS of 7 pixels, each line centred,
  // broken between words, from the top of the rectangle.
  auto clip = platform::DefaultAviServices().Open(Utf8(folder_.Path("Orbuno.avi")));
  ASSERT_TRUE(clip);
  auto video = clip->GetStream(platform::kStreamTypeVideo);
  auto frames = video->GetFrameOpen();
  const auto last = frames->GetFrame(video->Info().length - 1);
  platform::Picture reference(400, 400);
  const platform::NativeHandle drawDib = platform::DrawDibOpen();
  ASSERT_TRUE(platform::DrawDibDraw(drawDib, reference.Surface(), {0, 0, 400, 400}, {last}, {0, 0, 400, 400}));
  platform::DrawDibClose(drawDib);
  platform::Canvas canvas(reference.Surface());
  canvas.SetTransparentBackground();
  canvas.DrawText(U(kAnswer), {140, 160, 260, 250}, {.name = u"Comic Sans MS", .height = 7, .color = platform::kWhite},
                  platform::kTextCenter | platform::kTextWordBreak);

  const platform::WindowSurface ball(Ball().aviBall);
  const platform::Bitmap shown = platform::ReadPixels(ball.Surface(), {0, 0, 400, 400});
  const platform::Bitmap expected = platform::ReadPixels(reference.Surface(), {0, 0, 400, 400});
  int differ = 0, text = 0;
  const platform::Bitmap frame = platform::DecodeDib(last);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) {
      const double dx = (x + 0.5 - 200) / 200, dy = (y + 0.5 - 200) / 200;
      if (dx * dx + dy * dy > 0.95) continue;  // the round window's edge
      const std::size_t at = (std::size_t(y) * 400 + x) * 4;
      differ += std::memcmp(&shown.rgba[at], &expected.rgba[at], 3) != 0;
      text += std::memcmp(&expected.rgba[at], &frame.rgba[at], 3) != 0;
    }
  EXPECT_GT(text, 100) << "the reference has text on the picture";
  EXPECT_EQ(differ, 0);
  Host().Finish();
}

TEST_F(Windows, TheBallIsLeftAloneByTheHostAndKeepsThePlaceItWasDraggedTo) {
  StartWith(true, false);
  OpenContact();
  PassOver();
  Host().Send(MsgHideWindows, 1);
  EXPECT_TRUE(Ball().window.Visible()) << "hiding the plug-in's windows leaves the ball";

  const Rect centred = Ball().window.Bounds();
  Ball().aviBall.UserMouseDown(platform::MouseButton::kLeft, {10, 10});
  Ball().aviBall.UserMouseMove({40, 30});
  Ball().aviBall.UserMouseUp(platform::MouseButton::kLeft, {40, 30});
  const Rect dragged = Ball().window.Bounds();
  EXPECT_EQ(dragged.left, centred.left + 30);
  EXPECT_EQ(dragged.top, centred.top + 20);
  Ball().aviBall.UserMouseUp(platform::MouseButton::kRight, {200, 200});
  ASSERT_FALSE(Ball().window.Visible());

  Host().Send(MsgHideWindows, 0);
  EXPECT_FALSE(Ball().window.Visible()) << "restoring them does not show it";
  OpenContact();
  EXPECT_TRUE(Ball().window.Visible());
  EXPECT_EQ(Ball().window.Bounds(), dragged) << "the next answer shows where the user left it";
  Host().Finish();
}

TEST_F(Windows, SwitchingToThinkModeAtOkDropsTheLastTypedQuestionFromTheLog) {
  StartWith(false, true, true);
  OpenContact();
  ui::Set("TQuestionForm", "meQuestion", "Typed");
  ui::Click("TQuestionForm", "btFireup");
  Host().Send(MsgShowOptions);
  ui::Set("TOptionsForm", "rgAskType", "0");
  ui::Click("TOptionsForm", "btnOk");
  OpenContact();  // a thought: answered at once
  ASSERT_EQ(Fades().size(), 2u);
  EXPECT_EQ(LogEntries(), (std::vector<std::string>{std::string(" Typed? - ") + kAnswer, std::string(" ") + kAnswer}));
  Host().Finish();
}

TEST_F(Windows, TheAboutWindowHeadsItsCreditsInBoldBlueVerdana) {
  Start();
  Plugin().ShowAbout();
  const TAboutForm& about = *Plugin().AboutForm();
  const struct {
    const platform::Label& label;
    const char16_t* text;
    int left, top;
  } headings[] = {{about.lblAuthorLabel, u"Автор:", 8, 104},
                  {about.lblDesignLabel, u"Дизайн:", 8, 123},
                  {about.lblAnimationLabel, u"Анимация:", 8, 142},
                  {about.lblTestingLabel, u"Тестирование:", 8, 161},
                  {about.lblThanksLabel, u"Благодарности:", 80, 185}};
  for (const auto& heading : headings) {
    SCOPED_TRACE(heading.label.Name());
    EXPECT_TRUE(heading.label.Visible());
    EXPECT_EQ(heading.label.Text(), heading.text);
    EXPECT_EQ(heading.label.Bounds().left, heading.left);
    EXPECT_EQ(heading.label.Bounds().top, heading.top);
    const platform::Font& font = heading.label.GetFont();
    EXPECT_EQ(font.name, u"Verdana");
    EXPECT_EQ(font.style, platform::kFontBold);
    EXPECT_EQ(font.color, platform::kBlue);
  }
  Host().Finish();
}

}  // namespace
}  // namespace orbuno::testing
