// How a picture of the ball window compares with the clip's last frame:
// the tests of the animated answer share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/imaging/imaging.h"
#include "ui/u_aniball.h"

namespace orbuno::testing {

struct BallComparison {
  int differ = 0;  // pixels inside the round window, outside the answer's rectangle, unlike the frame's
  int white = 0;   // pixels in the answer's rectangle clearly lighter than the frame's: the answer's text
};

// Compares a 400 x 400 picture of the ball with the clip's last frame.
inline BallComparison CompareBallWithFrame(const platform::Bitmap& picture, const platform::Bitmap& last) {
  const platform::Rect& r = TAnimForm::kAnswerRect;
  BallComparison result;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) {
      const double dx = (x + 0.5 - 200) / 200, dy = (y + 0.5 - 200) / 200;
      if (dx * dx + dy * dy > 0.98) continue;  // outside the round window
      const std::uint8_t* p = &picture.rgba[(std::size_t(y) * 400 + x) * 4];
      const std::uint8_t* f = &last.rgba[(std::size_t(y) * 400 + x) * 4];
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
        // Lighter than the picture: white text, smoothed at its edges.
        result.white += p[0] + p[1] + p[2] > f[0] + f[1] + f[2] + 150 && p[1] > f[1];
      } else {
        result.differ += std::memcmp(p, f, 3) != 0;
      }
    }
  return result;
}

}  // namespace orbuno::testing
