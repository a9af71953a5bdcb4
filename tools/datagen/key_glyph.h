#pragma once
// Hard-edged 20 x 20 pixel drawings on the magenta colour key, as the
// windows' button glyphs are: a colour key leaves no room for smoothing.

#include <cstddef>
#include <cstdint>

#include "image.h"

namespace orbuno::datagen::key_glyph {

constexpr int kSize = 20;

struct Colour {
    std::uint8_t r, g, b;
};
constexpr Colour kKey{255, 0, 255};

// An opaque picture of the key colour only.
inline Image Blank() {
    Image image{kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 255)};
    for (int i = 0; i < kSize * kSize; ++i) {
        image.rgba[i * 4] = kKey.r;
        image.rgba[i * 4 + 1] = kKey.g;
        image.rgba[i * 4 + 2] = kKey.b;
    }
    return image;
}

// One pixel; outside the picture, nothing.
inline void Put(Image& image, int x, int y, Colour c) {
    if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
    std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * kSize + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

// The rectangle [left, right) x [top, bottom).
inline void Fill(Image& image, int left, int top, int right, int bottom, Colour c) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) Put(image, x, y, c);
}

}  // namespace orbuno::datagen::key_glyph
