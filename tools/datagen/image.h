#pragma once

#include <cstdint>
#include <vector>

namespace orbuno::datagen {

// A square picture of 8-bit RGBA pixels (straight, not premultiplied alpha),
// rows top to bottom.
struct Image {
    int size = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * size + x) * 4]; }
};

}  // namespace orbuno::datagen
