// The ball window over real windows (run under Wine by win32-backend-test.sh):
// the answer written on the clip's last picture is what the window shows,
// also after the window lost its pixels and repainted, as when uncovered.
#include <windows.h>
#undef DrawText

#include <gtest/gtest.h>

#include "../avi/fake_clip.h"
#include "platform/raster.h"
#include "platform/system.h"
#include "ui/u_aniball.h"

namespace orbuno {
namespace {

using namespace platform;

// White pixels inside the answer's rectangle, and pixels outside it that are
// not the frame's colour (inside the round window).
std::pair<int, int> Written(const Bitmap& shown, Color frame) {
  int white = 0, other = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const std::uint8_t* p = &shown.rgba[(std::size_t(y) * shown.width + x) * 4];
      const Rect& r = TAnimForm::kAnswerRect;
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        white += p[0] > 200 && p[1] > 200 && p[2] > 200;
      } else {
        const int dx = x - 200, dy = y - 200;
        if (dx * dx + dy * dy < 190 * 190 && Rgb(p[0], p[1], p[2]) != frame) ++other;
      }
    }
  return {white, other};
}

TEST(Win32Ball, TheAnswerOnTheLastPictureSurvivesARepaint) {
  testing::FakeAviServices services;
  testing::FakeClipSpec spec;
  spec.frames = 3;
  spec.width = spec.height = 400;
  spec.rate = 20;  // 50 ms a frame
  services.clips["Orbuno.avi"] = spec;
  TAnimForm ball(services);
  ball.SetAviFile(u"Orbuno.avi");
  ball.SetAnswer(u"Yes, certainly");
  ball.ShowBall();
  ASSERT_TRUE(RunMessageLoop([&] { return !ball.aviBall.Text().empty(); }, 5000)) << "the pass ends";
  RunMessageLoop([] { return false; }, 100);

  WindowSurface surface(ball.aviBall);
  const Bitmap written = ReadPixels(surface.Surface(), {0, 0, 400, 400});
  const auto [white, other] = Written(written, testing::FrameColor(2));
  EXPECT_GT(white, 10) << "the answer in white";
  EXPECT_EQ(other, 0) << "the last picture around it";

  // The window's pixels are lost; the system has it repaint.
  FillRect(surface.Surface(), {0, 0, 400, 400}, kBlack);
  HWND window = reinterpret_cast<HWND>(ball.window.Handle());
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  RunMessageLoop([] { return false; }, 100);
  const Bitmap repainted = ReadPixels(surface.Surface(), {0, 0, 400, 400});
  EXPECT_TRUE(repainted.rgba == written.rgba) << "the last picture and the answer come back";
  ball.window.Hide();
}

}  // namespace
}  // namespace orbuno
