#pragma once

#include <string>
#include <vector>

#include "image.h"

namespace orbuno::datagen {

// The 20 x 20 pictures of the options window's list buttons, on a magenta
// background that the window makes transparent (the lower-left pixel's colour).
struct Glyph {
    std::string name;  // the resource name: "RELOAD", "ADD", "DELETE", "CLEAR"
    Image image;
};
std::vector<Glyph> PaintButtonGlyphs();

}  // namespace orbuno::datagen
