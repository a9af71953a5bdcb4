// Headless pixels: pictures, window surfaces, copies, scaled DIBs, masked
// copies and text in a rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/canvas.h"
#include "platform/controls.h"
#include "platform/headless.h"
#include "platform/raster.h"
#include "test_dib.h"

namespace orbuno::platform {
namespace {

using orbuno::testing::MakeDib;

// Rectangles are half-open, so {2, 2, 5, 5} paints x and y from 2 to 4 only, and a 10-wide picture
// has no column 10, which GetPixel reports as kInvalidColor.
TEST(Raster, PicturesCopyFillAndReadPixels) {
  Picture a(10, 10), b(10, 10);
  EXPECT_EQ(GetPixel(a.Surface(), 0, 0), kBlack) << "a new picture is black";
  FillRect(a.Surface(), {2, 2, 5, 5}, kRed);
  EXPECT_EQ(GetPixel(a.Surface(), 2, 2), kRed);
  EXPECT_EQ(GetPixel(a.Surface(), 5, 5), kBlack) << "right and bottom edges are outside";
  EXPECT_EQ(GetPixel(a.Surface(), 10, 0), kInvalidColor);
  // The 3 x 3 block starting at a's (2, 2) lands at b's origin. It covers a's red square exactly,
  // so b's columns 0 to 2 turn red and column 3 keeps its black.
  CopyRect(b.Surface(), 0, 0, 3, 3, a.Surface(), 2, 2);
  EXPECT_EQ(GetPixel(b.Surface(), 0, 0), kRed);
  EXPECT_EQ(GetPixel(b.Surface(), 3, 0), kBlack);
  // ReadPixels gives four RGBA bytes per pixel, row by row. The 2 x 1 rectangle therefore yields
  // eight bytes: two red pixels with full alpha.
  const Bitmap shot = ReadPixels(b.Surface(), {0, 0, 2, 1});
  EXPECT_EQ(shot.rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}));
}

// The 4 x 2 source fills an 8 x 4 target, so each axis doubles. Source columns 0 and 1 (red) cover
// target x 0 to 3, columns 2 and 3 (blue) cover x 4 to 7, and rows from y 4 down are untouched.
TEST(Raster, DibsAreScaledIntoTheTarget) {
  // Left half red, right half blue, 4 x 2.
  const auto dib = MakeDib(4, 2, [](int x, int) { return x < 2 ? kRed : kBlue; });
  const DibView view{dib};
  ASSERT_TRUE(view.Valid());
  // The view checks the byte count against what the header's rows need before anything is drawn
  // from it.
  EXPECT_FALSE((DibView{std::span(dib).first(50)}.Valid())) << "rows missing";
  Picture p(8, 8);
  ASSERT_TRUE(StretchDib(p.Surface(), {0, 0, 8, 4}, view, {0, 0, 4, 2}));
  EXPECT_EQ(GetPixel(p.Surface(), 3, 3), kRed);
  EXPECT_EQ(GetPixel(p.Surface(), 4, 0), kBlue);
  EXPECT_EQ(GetPixel(p.Surface(), 0, 4), kBlack);
  // A negative offset cuts the picture: its middle shows.
  const NativeHandle dd = DrawDibOpen();
  // The target {-1, 4, 3, 6} is 4 x 2 like the source, so nothing is scaled. Source column 0 falls
  // on x -1 and is cut off, column 1 (red) lands on x 0 and column 2 (blue) on x 1.
  ASSERT_TRUE(DrawDibDraw(dd, p.Surface(), {-1, 4, 3, 6}, view, {0, 0, 4, 2}));
  EXPECT_EQ(GetPixel(p.Surface(), 0, 4), kRed);
  EXPECT_EQ(GetPixel(p.Surface(), 1, 5), kBlue);
  // Each DrawDibOpen handle is closed once drawing with it is done.
  DrawDibClose(dd);
}

// A DIB of any depth with the same 3 x 2 picture, stored as `bits` say
// (8: a colour table of `colors` entries; top-down when the height is negative).
std::vector<std::uint8_t> MakeDibOfDepth(int bits, int height, std::uint32_t colors) {
  // Row 0 is the top of the picture. At 8 bits the same six colours, in this order, become the
  // colour table, so index y * 3 + x names the same colour as the pixel would hold directly.
  static const Color kPicture[2][3] = {{kRed, kBlue, kWhite}, {Rgb(1, 2, 3), kBlack, Rgb(200, 100, 50)}};
  // Rows are padded to a multiple of four bytes. With width 3, 8 bits gives (24 + 31) / 32 * 4 = 4
  // bytes, and 24 or 32 bits gives 12.
  const int width = 3, rows = std::abs(height), stride = (width * bits + 31) / 32 * 4;
  // At 8 bits a colour count of 0 stands for a full 256-entry table, as the DIB format reads it;
  // 24- and 32-bit DIBs here carry no table.
  const std::uint32_t table = bits == 8 ? (colors ? colors : 256) : 0;
  // The size is a 40-byte header, four bytes per table entry, then the rows. An 8-bit DIB with a
  // 4-entry table is 40 + 16 + 4 * 2 = 64 bytes.
  std::vector<std::uint8_t> dib(40 + table * 4 + std::size_t(stride) * rows);
  // The header opens with its own size, the width and the signed height. Every field not written
  // here stays zero, such as compression.
  const std::int32_t header[] = {40, width, height};
  std::memcpy(dib.data(), header, sizeof header);
  // In the 40-byte bitmap info header, byte 12 holds the plane count and byte 14 the bit depth.
  dib[12] = 1;
  dib[14] = std::uint8_t(bits);
  // Offset 32 is the colours-used field. It gets the caller's value even when that is 0 and the
  // table actually holds 256 entries.
  std::memcpy(&dib[32], &colors, 4);
  // DIB pixels and table entries are stored blue, green, red. Color keeps blue in bits 16 to 23
  // and red in the low byte.
  auto bgr = [](std::uint8_t* p, Color c) { p[0] = std::uint8_t(c >> 16), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c); };
  // At most six entries get a colour. A 4-entry table gets only the first four, and the rest of a
  // 256-entry table stays zero.
  for (std::uint32_t i = 0; i < table && i < 6; ++i) bgr(&dib[40 + i * 4], kPicture[i / 3][i % 3]);
  for (int y = 0; y < rows; ++y) {
    // A positive height stores rows bottom-up, so with two rows picture row 0 is written to stored
    // row 1. A negative height stores row y at row y.
    std::uint8_t* row = dib.data() + 40 + table * 4 + std::size_t(height < 0 ? y : rows - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      if (bits == 8) row[x] = std::uint8_t(y * 3 + x);  // entry past a short table: black
      else bgr(row + x * (bits / 8), kPicture[y][x]);
    }
  }
  return dib;
}

// None of the six colours in the test picture equals this one, so any pixel still showing it was
// never drawn on.
constexpr Color kGrass = Rgb(0, 128, 0);

// DecodeDib is the reference for each depth, so the test checks only that drawing unscaled places
// the decoded pixels exactly and clips them, without repeating each depth's decoding rules.
TEST(Raster, UnscaledDibsLandPixelForPixelAsTheyDecode) {
  struct Case {
    const char* name;
    int bits, height;
    std::uint32_t colors;
  } cases[] = {{"8 bits, full table", 8, 2, 0},    {"8 bits, short table", 8, 2, 4},
               {"8 bits, top-down", 8, -2, 6},     {"24 bits", 24, 2, 0},
               {"24 bits, top-down", 24, -2, 0},   {"32 bits", 32, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dib = MakeDibOfDepth(c.bits, c.height, c.colors);
    // The decoded bitmap is 3 x 2, top row first, in RGBA bytes.
    const Bitmap expected = DecodeDib(dib);
    Picture p(5, 4);
    FillRect(p.Surface(), {0, 0, 5, 4}, kGrass);
    const NativeHandle dd = DrawDibOpen();
    // At (2, 1), cut by the picture's right edge; then a part of it at a negative offset.
    ASSERT_TRUE(DrawDibDraw(dd, p.Surface(), {2, 1, 5, 3}, DibView{dib}, {0, 0, 3, 2}));
    // This draws source row 1, columns 0 and 1, into a 2 x 1 target starting at x -1. Source (0,
    // 1) is cut off, so only target (0, 3) changes, to source (1, 1).
    ASSERT_TRUE(DrawDibDraw(dd, p.Surface(), {-1, 3, 1, 4}, DibView{dib}, {0, 1, 2, 2}));
    DrawDibClose(dd);
    auto at = [&](int x, int y) {
      // With a width of 3 and four bytes per pixel, pixel (x, y) starts at byte (y * 3 + x) * 4.
      const std::uint8_t* px = &expected.rgba[(std::size_t(y) * 3 + x) * 4];
      return Rgb(px[0], px[1], px[2]);
    };
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        Color want = kGrass;
        // For example, target (4, 2) must show source (2, 1), which is Rgb(200, 100, 50).
        if (x >= 2 && y >= 1 && y < 3) want = at(x - 2, y - 1);
        if (y == 3 && x == 0) want = at(1, 1);
        EXPECT_EQ(GetPixel(p.Surface(), x, y), want) << x << "," << y;
      }
  }
  // On a round window only the ellipse takes the picture.
  Form form("TRasterUnscaled", BorderStyle::kNone, 40, 40);
  form.SetElliptic(true);
  form.SetColor(kRed);
  form.Show();
  WindowSurface window(form);
  const auto dib = MakeDib(40, 40, [](int, int) { return kBlue; });
  const NativeHandle dd = DrawDibOpen();
  ASSERT_TRUE(DrawDibDraw(dd, window.Surface(), {0, 0, 40, 40}, DibView{dib}, {0, 0, 40, 40}));
  DrawDibClose(dd);
  // On this surface GetPixel reports kInvalidColor outside the ellipse, as the window-surface test
  // shows, so the corner is read through ReadPixels. Its bytes 0 and 2 are the red and blue of
  // pixel (0, 0).
  const Bitmap shot = ReadPixels(window.Surface(), {0, 0, 40, 40});
  EXPECT_EQ(GetPixel(window.Surface(), 20, 20), kBlue);
  EXPECT_EQ(shot.rgba[0], 255) << "the corner outside the ellipse kept its colour";
  EXPECT_EQ(shot.rgba[2], 0);
}

// Source pixels equal to the key colour are skipped, so the target's white survives wherever the
// source kept its initial black.
TEST(Raster, MaskedCopyLeavesOutTheKeyColour) {
  Picture source(4, 1), target(4, 1);
  FillRect(target.Surface(), {0, 0, 4, 1}, kWhite);
  FillRect(source.Surface(), {0, 0, 2, 1}, kRed);  // the rest stays black
  CopyTransparent(target.Surface(), 0, 0, source.Surface(), {0, 0, 4, 1}, kBlack);
  EXPECT_EQ(GetPixel(target.Surface(), 1, 0), kRed);
  EXPECT_EQ(GetPixel(target.Surface(), 2, 0), kWhite) << "key colour left out";
}

// SetBounds takes left, top, right, bottom, so in form coordinates the child covers x 10 to 59 and
// y 20 to 69. That is why (10, 60) turns red and (60, 60) does not.
TEST(Raster, WindowSurfacesOfChildrenAndEllipticForms) {
  Form form("TRasterTest", BorderStyle::kNone, 100, 100);
  form.SetElliptic(true);
  Label child(&form, "child");
  child.SetBounds({10, 20, 60, 70});
  {
    WindowSurface surface(child);
    // The child's surface clips the oversized fill to the child, and its (0, 0) is the form's (10,
    // 20).
    FillRect(surface.Surface(), {0, 0, 1000, 1000}, kRed);
    EXPECT_EQ(GetPixel(surface.Surface(), 0, 0), kRed);
  }
  WindowSurface whole(form);
  EXPECT_EQ(GetPixel(whole.Surface(), 10, 60), kRed) << "the child's pixels are the form's";
  EXPECT_NE(GetPixel(whole.Surface(), 60, 60), kRed) << "clipped to the child";
  FillRect(whole.Surface(), {0, 0, 100, 100}, kBlue);
  EXPECT_EQ(GetPixel(whole.Surface(), 50, 50), kBlue);
  // (1, 1) lies outside the ellipse inscribed in the 100 x 100 form.
  EXPECT_EQ(GetPixel(whole.Surface(), 1, 1), kInvalidColor) << "outside the ellipse";
}

TEST(Raster, TextIsBrokenCentredAndCutInItsRectangle) {
  Picture p(120, 40);
  const NativeHandle s = p.Surface();
  Canvas canvas(s);
  // With a transparent background only glyph pixels change, so any non-black pixel in the new
  // picture is text.
  canvas.SetTransparentBackground();
  Font font{.name = u"Comic Sans MS", .height = 12, .color = kWhite};
  canvas.DrawText(u"a few words that will never fit on one short line", {10, 5, 110, 30}, font,
                  kTextCenter | kTextWordBreak);
  int inside = 0, outside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const bool lit = GetPixel(s, x, y) != kBlack;
      const bool in = x >= 10 && x < 110 && y >= 5 && y < 30;
      (in ? inside : outside) += lit;
    }
  EXPECT_GT(inside, 50) << "text was drawn";
  EXPECT_EQ(outside, 0) << "nothing past the rectangle";
  bool secondLine = false;  // a line break put text below the first line
  // The first line starts at row 5 in a 12-pixel font. Rows 21 and 25 lie below it, and a lit
  // pixel in either one counts as a second line.
  for (int x = 10; x < 110; ++x) secondLine |= GetPixel(s, x, 5 + 16) != kBlack || GetPixel(s, x, 5 + 20) != kBlack;
  EXPECT_TRUE(secondLine);
}

// Each case finds the outermost lit columns. Left text must start near column 0, right text must
// end near column 199, and centred text must have its middle near column 100, all within 3 pixels.
TEST(Raster, TextIsAlignedAndSmallTextIsCrisp) {
  struct Case {
    const char* name;
    unsigned format;
    int height;
    bool crisp;  // only the text's colour and the background's: no smoothing
  } cases[] = {{"left, 7 pixels", kTextLeft, 7, true},
               {"right, 11 pixels", kTextRight, 11, true},
               {"centred, 24 pixels", kTextCenter, 24, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture p(200, 40);
    Canvas canvas(p.Surface());
    canvas.SetTransparentBackground();
    canvas.DrawText(u"Wham", {0, 0, 200, 40}, {.name = u"Comic Sans MS", .height = c.height, .color = kWhite},
                    c.format | kTextSingleLine);
    int left = 200, right = -1, between = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 200; ++x) {
        const Color pixel = GetPixel(p.Surface(), x, y);
        if (pixel == kBlack) continue;
        left = std::min(left, x), right = std::max(right, x);
        // A pixel that is neither black nor white is a blend from smoothing. Crisp text has none.
        between += pixel != kWhite;
      }
    ASSERT_GE(right, left) << "text was drawn";
    const int width = right - left + 1, middle = (left + right) / 2;
    // For example, centred text spanning columns 80 to 119 has a middle of 99, giving -1, which is
    // within 3.
    const int expected = c.format == kTextLeft ? left : c.format == kTextRight ? 200 - 1 - right : middle - 100;
    EXPECT_NEAR(expected, 0, 3) << "left " << left << ", right " << right << ", width " << width;
    EXPECT_EQ(between == 0, c.crisp) << between << " pixels between text and background";
  }
}

}  // namespace
}  // namespace orbuno::platform
