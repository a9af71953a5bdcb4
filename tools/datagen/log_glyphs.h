#pragma once

#include <vector>

#include "button_glyphs.h"
#include "image.h"

namespace orbuno::datagen {

// The 20 x 20 pictures of the log viewer's buttons ("REFRESH", "HTML"), on
// the same magenta key as the options window's (its "CLEAR" serves both).
std::vector<Glyph> PaintLogGlyphs();

// The about window's 80 x 80 ball, laid on the button face (light grey) that
// the window keys out through its lower-left pixel.
Image PaintAboutBall();

}  // namespace orbuno::datagen
