#pragma once

#include "image.h"

namespace orbuno::datagen {

// Draws the Orbuno crystal ball on its stand, size x size pixels, on a
// transparent background. The result depends on nothing but the size.
Image PaintBall(int size);

}  // namespace orbuno::datagen
