// Picture buttons.
#pragma once

#include <string>
#include <string_view>

#include "platform/controls.h"
#include "platform/imaging/imaging.h"

namespace orbuno::platform {

// Makes every pixel of the colour of the lower-left pixel transparent.
void MakeTransparent(Bitmap& bitmap);

// A button that shows a picture (usually with a hint) instead of a caption.
class PictureButton final : public Control {
 public:
  PictureButton(Control* parent, std::string name);
  const Bitmap& Picture() const { return picture_; }
  void SetPicture(Bitmap picture);

 private:
  Bitmap picture_;
};

}  // namespace orbuno::platform
