// The ball window over a clip in memory: one pass, the answer written on
// the last picture, closing, dragging, and clips that cannot be played.
#include <memory>
#include <gtest/gtest.h>

#include "fake_clip.h"
#include "platform/headless.h"
#include "platform/raster.h"
#include "platform/text.h"
#include "ui/u_aniball.h"

namespace orbuno {
namespace {

using namespace platform;
namespace headless = platform::headless;
using testing::FakeAviServices;
using testing::FakeClipSpec;
using testing::FrameColor;

class Ball : public ::testing::Test {
 protected:
  Ball() {
    headless::UseVirtualClock();
    headless::Pump();
    FakeClipSpec spec;
    spec.width = spec.height = 400;
    services.clips["Orbuno.avi"] = spec;
    ball.SetAviFile(u"Orbuno.avi");
  }

  void Answer(std::u16string text) {
    ball.SetAnswer(std::move(text));
    ball.ShowBall();
  }

  // Pixels of the ball that differ from the colour, inside and outside the answer's rectangle.
  std::pair<int, int> Written(Color background) {
    WindowSurface surface(ball.aviBall);
    int inside = 0, outside = 0;
    for (int y = 0; y < 400; y += 1)
      for (int x = 0; x < 400; x += 1) {
        const Color c = GetPixel(surface.Surface(), x, y);
        if (c == kInvalidColor || c == background) continue;
        const Rect& r = TAnimForm::kAnswerRect;
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        (in ? inside : outside)++;
      }
    return {inside, outside};
  }

  void RightClick() { ball.aviBall.UserMouseUp(MouseButton::kRight, {200, 200}); }

  FakeAviServices services;
  TAnimForm ball{services};
};

TEST_F(Ball, PlaysOnceThenWritesTheAnswerOnTheLastPicture) {
  Answer(u"Yes");
  EXPECT_TRUE(ball.window.Visible());
  EXPECT_TRUE(ball.aviBall.Active());
  EXPECT_EQ(ball.aviBall.Text(), u"") << "nothing written while it plays";
  headless::Advance(500);
  RightClick();
  EXPECT_TRUE(ball.window.Visible()) << "clicks do not close it during the pass";
  headless::Advance(600);  // ten frames and one period without a picture
  EXPECT_FALSE(ball.aviBall.Active());
  EXPECT_EQ(ball.aviBall.Position(), 11);
  EXPECT_EQ(ball.aviBall.Text(), u"Yes");
  const auto [inside, outside] = Written(FrameColor(9));
  EXPECT_GT(inside, 10) << "white text on the last picture";
  EXPECT_EQ(outside, 0);
  RightClick();
  EXPECT_FALSE(ball.window.Visible());
}

TEST_F(Ball, ARepaintAfterThePassBringsBackTheLastPictureWithTheAnswer) {
  // A real window loses its pixels when it is uncovered, and repaints.
  Answer(u"Yes");
  headless::Advance(1200);
  ASSERT_EQ(ball.aviBall.Text(), u"Yes");
  WindowSurface surface(ball.aviBall);
  const Bitmap written = ReadPixels(surface.Surface(), {0, 0, 400, 400});
  FillRect(surface.Surface(), {0, 0, 400, 400}, kBlack);
  ball.aviBall.Invalidate();
  headless::Advance(0);
  EXPECT_TRUE(ReadPixels(surface.Surface(), {0, 0, 400, 400}).rgba == written.rgba);
  // A second answer while it shows: the repaint keeps the first one's text.
  Answer(u"No");
  FillRect(surface.Surface(), {0, 0, 400, 400}, kBlack);
  ball.aviBall.Invalidate();
  headless::Advance(0);
  EXPECT_TRUE(ReadPixels(surface.Surface(), {0, 0, 400, 400}).rgba == written.rgba);
}

TEST_F(Ball, AWindowDestroyedDuringThePassGoesQuietly) {
  // As at a stop of the plug-in while the ball plays: the pass ends with the
  // window, and nothing is written with an answer that has already gone.
  auto ball = std::make_unique<TAnimForm>(services);
  ball->SetAviFile(u"Orbuno.avi");
  ball->SetAnswer(u"An answer long enough to live on the heap, not in the string");
  ball->ShowBall();
  headless::Advance(300);
  ASSERT_TRUE(ball->aviBall.Active());
  ball.reset();
  headless::Advance(1000);
}

TEST_F(Ball, ASecondAnswerOnlyBringsTheVisibleBallToTheFront) {
  Answer(u"Yes");
  headless::Advance(1200);
  ASSERT_EQ(ball.aviBall.Text(), u"Yes");
  Answer(u"No");
  EXPECT_EQ(ball.Answer(), u"No") << "stored";
  EXPECT_FALSE(ball.aviBall.Active()) << "not played again";
  headless::Advance(1200);
  EXPECT_EQ(ball.aviBall.Text(), u"Yes") << "the text on it stays";
  ball.aviBall.UserDoubleClick();
  EXPECT_FALSE(ball.window.Visible());
  Answer(u"Maybe");  // hidden: a new pass
  EXPECT_TRUE(ball.aviBall.Active());
  headless::Advance(1200);
  EXPECT_EQ(ball.aviBall.Text(), u"Maybe");
}

// A missing clip, and clips whose frame period is not between 1 ms and 10 s
// (no rate, no scale, 3000 frames a second, 4294968 seconds a frame): a ball
// whose pass could never end would be a window the user cannot close.
TEST_F(Ball, AClipThatCannotBePlayedShowsTheColourAndClosesOnTheFirstClick) {
  struct Case {
    const char* name;
    std::uint32_t scale, rate;
  };
  for (const Case& c : {Case{"gone.avi", 1, 10}, Case{"rate0.avi", 1, 0}, Case{"scale0.avi", 0, 10},
                        Case{"fast.avi", 1, 3000}, Case{"slow.avi", 4294968, 1}}) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) != "gone.avi") {
      FakeClipSpec spec;
      spec.width = spec.height = 400;
      spec.scale = c.scale, spec.rate = c.rate;
      services.clips[c.name] = spec;
    }
    ball.SetAviFile(platform::FromUtf8(c.name));
    Answer(u"Yes");
    headless::Advance(2000);
    EXPECT_FALSE(ball.aviBall.Opened());
    EXPECT_EQ(ball.aviBall.Text(), u"");
    EXPECT_EQ(Written(Rgb(240, 240, 240)), std::make_pair(0, 0)) << "the button-face colour, no text";
    RightClick();
    EXPECT_FALSE(ball.window.Visible());
  }
}

TEST_F(Ball, ALongAnswerIsBrokenAndCutAtTheRectangle) {
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"words ";
  Answer(text);
  headless::Advance(1200);
  const auto [inside, outside] = Written(FrameColor(9));
  EXPECT_EQ(outside, 0) << "cut at the rectangle";
  // Lines all the way down to the bottom edge.
  WindowSurface surface(ball.aviBall);
  bool lowest = false;
  for (int x = 140; x < 260; ++x)
    for (int y = 240; y < 250; ++y) lowest |= GetPixel(surface.Surface(), x, y) != FrameColor(9);
  EXPECT_TRUE(lowest);
  EXPECT_GT(inside, 500);
}

TEST_F(Ball, DraggingMovesTheWindow) {
  Answer(u"Yes");
  const Rect before = ball.window.Bounds();
  ball.aviBall.UserMouseDown(MouseButton::kLeft, {10, 10});
  ball.aviBall.UserMouseMove({30, 15});
  ball.aviBall.UserMouseUp(MouseButton::kLeft, {30, 15});
  ball.aviBall.UserMouseMove({100, 100});
  EXPECT_EQ(ball.window.Bounds().left, before.left + 20);
  EXPECT_EQ(ball.window.Bounds().top, before.top + 5);
}

}  // namespace
}  // namespace orbuno
