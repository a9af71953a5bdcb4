// Pictures shrunk to fit a square: sizes, proportions, and colour averaged
// without the colour of transparent pixels.
#include <gtest/gtest.h>

#include <array>

#include "platform/imaging/imaging.h"

namespace orbuno::platform {
namespace {

Bitmap Filled(int width, int height, std::array<std::uint8_t, 4> pixel) {
  Bitmap picture{width, height, {}};
  for (int i = 0; i < width * height; ++i) picture.rgba.insert(picture.rgba.end(), pixel.begin(), pixel.end());
  return picture;
}

TEST(ScaleDown, FitsTheSquareKeepingProportions) {
  struct Case {
    int width, height, side, expectedWidth, expectedHeight;
  };
  for (const Case& c : {Case{2000, 2000, 20, 20, 20}, Case{400, 100, 40, 40, 10}, Case{90, 900, 80, 8, 80},
                        Case{1000, 1, 20, 20, 1}, Case{16, 12, 30, 16, 12}}) {
    const Bitmap scaled = ScaleDown(Filled(c.width, c.height, {1, 2, 3, 255}), c.side);
    EXPECT_EQ(scaled.width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(scaled.height, c.expectedHeight) << c.width << "x" << c.height;
    ASSERT_EQ(scaled.rgba.size(), std::size_t(scaled.width) * scaled.height * 4);
    EXPECT_EQ(scaled.rgba[0], 1);
    EXPECT_EQ(scaled.rgba[3], 255);
  }
}

TEST(ScaleDown, AveragesEachBlockAndTransparentPixelsLendNoColour) {
  // 4 x 2: the left 2 x 2 block red with one transparent green pixel, the right one blue.
  Bitmap picture = Filled(4, 2, {0, 0, 255, 255});
  for (int pixel : {0, 1, 4}) picture.rgba.at(pixel * 4 + 0) = 255, picture.rgba.at(pixel * 4 + 2) = 0;
  picture.rgba.at(5 * 4 + 0) = 0, picture.rgba.at(5 * 4 + 1) = 255, picture.rgba.at(5 * 4 + 2) = 0,
  picture.rgba.at(5 * 4 + 3) = 0;
  const Bitmap scaled = ScaleDown(picture, 2);
  ASSERT_EQ(scaled.width, 2);
  ASSERT_EQ(scaled.height, 1);
  EXPECT_EQ(std::vector<std::uint8_t>(scaled.rgba.begin(), scaled.rgba.end()),
            (std::vector<std::uint8_t>{255, 0, 0, 191, 0, 0, 255, 255}));
}

}  // namespace
}  // namespace orbuno::platform
