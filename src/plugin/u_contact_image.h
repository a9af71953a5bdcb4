// The picture of the plug-in's contact-list entry.
#pragma once

#include <string>

#include "platform/imaging/imaging.h"

namespace orbuno {

struct ContactImage {
  platform::Bitmap bitmap;  // empty when no picture is loaded
  int Height() const { return bitmap.height; }
  int Width() const { return bitmap.width; }
  bool Empty() const { return bitmap.rgba.empty(); }
};

}  // namespace orbuno
