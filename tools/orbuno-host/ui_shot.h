// Pictures of windows for the ui driver's `shot` step.
#pragma once

#include <string>

#include "platform/imaging/imaging.h"

namespace orbuno::platform {
class Form;
}

namespace orbuno::host::ui {

// Saves the picture as PNG, or as JPEG when the file name ends in .jpg or .jpeg.
void SaveShot(const platform::Bitmap& picture, const std::string& file);

#ifndef _WIN32
// The headless window system draws a window's client area as Windows lays it
// out: the controls' places, frames, colours, check marks, selections and
// pictures, and their texts in their fonts, colours and alignment.
platform::Bitmap DrawForm(const platform::Form& form);
#endif

}  // namespace orbuno::host::ui
