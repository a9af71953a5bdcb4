#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image.h"

namespace orbuno::datagen {

// Encodes the pictures as a Windows icon file: one 32-bit DIB entry per
// picture (colour with alpha, then the 1-bit AND mask), in the given order.
// Each picture must be 1 to 256 pixels wide.
std::vector<std::uint8_t> EncodeIcon(std::span<const Image> images);

}  // namespace orbuno::datagen
