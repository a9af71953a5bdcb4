// Device-independent bitmaps drawn by a function, for the drawing tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/types.h"

namespace orbuno::testing {

// A bottom-up 24-bit DIB whose pixel (x, y) (counted from the top) has the
// colour at(x, y).
inline std::vector<std::uint8_t> MakeDib(int width, int height, const std::function<platform::Color(int, int)>& at) {
  const int stride = (width * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> dib(40 + std::size_t(stride) * height);
  const std::int32_t header[] = {40, width, height};
  std::memcpy(dib.data(), header, sizeof header);
  dib[12] = 1;
  dib[14] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const platform::Color c = at(x, y);
      std::uint8_t* p = dib.data() + 40 + std::size_t(height - 1 - y) * stride + std::size_t(x) * 3;
      p[0] = std::uint8_t(c >> 16), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c);
    }
  return dib;
}

}  // namespace orbuno::testing
