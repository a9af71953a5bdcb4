// The library's named bitmaps, decoded.
#pragma once

#include <string_view>

#include "platform/imaging/imaging.h"

namespace orbuno {

// A named bitmap of the library's resources ("RELOAD"). Throws
// std::runtime_error when the library has none of that name.
platform::Bitmap LoadResourceBitmap(std::string_view name);

// The same bitmap with its lower-left pixel's colour made transparent, as a
// button glyph is shown.
platform::Bitmap LoadGlyphBitmap(std::string_view name);

}  // namespace orbuno
