// Shrinking a picture by averaging the source pixels each new pixel covers.
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "imaging.h"

namespace orbuno::platform {

namespace {

// The new length of one side, the other going from `from` to `to`.
int Proportional(int side, int from, int to) {
  // Rounds side * to / from to the nearest whole number and never gives less than 1; for example,
  // side 300, from 1000 and to 100 give (30000 + 500) / 1000 = 30.
  return std::max(1, static_cast<int>((static_cast<std::int64_t>(side) * to + from / 2) / from));
}

}  // namespace

Bitmap ScaleDown(Bitmap picture, int side) {
  const int w = picture.width, h = picture.height;
  // A picture that already fits, or a side of zero or below, comes back unchanged.
  if (side <= 0 || (w <= side && h <= side)) return picture;
  if (picture.rgba.size() != static_cast<std::size_t>(w) * h * 4) throw std::runtime_error("Cannot scale: bad bitmap size");
  // The longer side becomes `side` and the other keeps the ratio: 1000 x 300 with side 100 gives
  // 100 x 30.
  const int outW = w >= h ? side : Proportional(w, h, side);
  const int outH = w >= h ? Proportional(h, w, side) : side;

  Bitmap out{outW, outH, std::vector<std::uint8_t>(static_cast<std::size_t>(outW) * outH * 4)};
  // Colour is summed weighted by alpha, so transparent pixels lend no colour.
  std::vector<std::uint64_t> sums(static_cast<std::size_t>(outW) * 4);
  for (int oy = 0; oy < outH; ++oy) {
    // Output row oy averages source rows [y0, y1). Because outH never exceeds h, each band holds
    // at least one row; with h 300 and outH 30, row 2 covers rows 20 to 29.
    const int y0 = static_cast<int>(static_cast<std::int64_t>(oy) * h / outH);
    const int y1 = static_cast<int>(static_cast<std::int64_t>(oy + 1) * h / outH);
    // One row of accumulators is reused for every output row, so it must be cleared first.
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* row = picture.rgba.data() + static_cast<std::size_t>(y) * w * 4;
      for (int ox = 0; ox < outW; ++ox) {
        const int x0 = static_cast<int>(static_cast<std::int64_t>(ox) * w / outW);
        const int x1 = static_cast<int>(static_cast<std::int64_t>(ox + 1) * w / outW);
        std::uint64_t* sum = &sums[static_cast<std::size_t>(ox) * 4];
        for (int x = x0; x < x1; ++x) {
          const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
          sum[0] += std::uint64_t{p[0]} * p[3];
          sum[1] += std::uint64_t{p[1]} * p[3];
          sum[2] += std::uint64_t{p[2]} * p[3];
          sum[3] += p[3];
        }
      }
    }
    for (int ox = 0; ox < outW; ++ox) {
      const int x0 = static_cast<int>(static_cast<std::int64_t>(ox) * w / outW);
      const int x1 = static_cast<int>(static_cast<std::int64_t>(ox + 1) * w / outW);
      const std::uint64_t area = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
      const std::uint64_t* sum = &sums[static_cast<std::size_t>(ox) * 4];
      std::uint8_t* q = out.rgba.data() + (static_cast<std::size_t>(oy) * outW + ox) * 4;
      const std::uint64_t alpha = sum[3];
      // Dividing the alpha-weighted sums by the total alpha gives the colour, rounded to nearest;
      // a block with no alpha at all comes out black.
      for (int c = 0; c < 3; ++c) q[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((sum[c] + alpha / 2) / alpha);
      // Alpha is the plain mean over the block: 100 pixels, half at 255 and half at 0, give (12750
      // + 50) / 100 = 128.
      q[3] = static_cast<std::uint8_t>((alpha + area / 2) / area);
    }
  }
  return out;
}

}  // namespace orbuno::platform
