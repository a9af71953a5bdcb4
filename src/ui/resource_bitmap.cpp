/*
 * Looks up a named bitmap's raw DIB bytes among the library's resources and decodes them; the
 * glyph variant also makes one colour transparent.
 */
#include "ui/resource_bitmap.h"

#include <stdexcept>
#include <string>

#include "platform/controls_picture.h"
#include "platform/resources.h"

namespace orbuno {

platform::Bitmap LoadResourceBitmap(std::string_view name) {
  const std::span<const std::uint8_t> dib = platform::ResourceBitmapBytes(name);
  // An empty span counts as a missing resource, so decoding is never reached with no bytes.
  if (dib.empty()) throw std::runtime_error("The library has no bitmap named " + std::string(name));
  return platform::DecodeDib(dib);
}

platform::Bitmap LoadGlyphBitmap(std::string_view name) {
  platform::Bitmap picture = LoadResourceBitmap(name);
  platform::MakeTransparent(picture);
  return picture;
}

}  // namespace orbuno
