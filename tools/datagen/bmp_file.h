#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace orbuno::datagen {

// Encodes the picture as a 24-bit Windows bitmap file (alpha is dropped),
// rows bottom up, as a resource compiler takes it.
std::vector<std::uint8_t> EncodeBmp(const Image& image);

}  // namespace orbuno::datagen
