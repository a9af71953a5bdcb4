/*
 * Provides colour-key transparency for RGBA bitmaps, and the picture button, which stores a bitmap
 * and reports a replacement to its peer with kPicture.
 */
#include "platform/controls_picture.h"

namespace orbuno::platform {

void MakeTransparent(Bitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0) return;
  // Byte offset of the first pixel of the last row, at 4 bytes per pixel: 160 for a bitmap 10 wide
  // and 5 high.
  const std::size_t lowerLeft = std::size_t(bitmap.height - 1) * bitmap.width * 4;
  const std::uint8_t key[3] = {bitmap.rgba[lowerLeft], bitmap.rgba[lowerLeft + 1], bitmap.rgba[lowerLeft + 2]};
  // Only the alpha byte changes. i + 3 < size stops before a partial pixel at the end of the
  // buffer.
  for (std::size_t i = 0; i + 3 < bitmap.rgba.size(); i += 4)
    if (bitmap.rgba[i] == key[0] && bitmap.rgba[i + 1] == key[1] && bitmap.rgba[i + 2] == key[2])
      bitmap.rgba[i + 3] = 0;
}

PictureButton::PictureButton(Control* parent, std::string name)
    : Control(ControlKind::kPictureButton, std::move(name), parent) {
  CreatePeer();
}

void PictureButton::SetPicture(Bitmap picture) {
  picture_ = std::move(picture);
  Changed(Property::kPicture);
}

}  // namespace orbuno::platform
