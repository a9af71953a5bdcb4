#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace orbuno::datagen {

// Encodes the picture as an RGBA PNG without text or time chunks, so that the
// same picture always gives the same bytes. Throws std::runtime_error.
std::vector<std::uint8_t> EncodePng(const Image& image);

}  // namespace orbuno::datagen
