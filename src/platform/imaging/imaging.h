// Picture decoding, rendering and JPEG encoding behind one small interface:
// libpng, libjpeg-turbo and libwmf on Linux, WIC and GDI on Windows.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/new_file.h"

namespace orbuno::platform {

// The largest picture, in pixels, that the functions below accept.
inline constexpr std::int64_t MaxPixels = 64 * 1024 * 1024;

// A picture larger than the caller allowed; its data may be sound.
class PictureTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A picture in memory: top-down rows of 8-bit RGBA pixels.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes a PNG file's bytes. Throws std::runtime_error on bad data.
Bitmap DecodePng(std::span<const std::uint8_t> png);

// The picture shrunk to fit a square of `side` pixels, its proportions kept
// (no side below 1 pixel), each new pixel the average of those it covers;
// a picture that fits already comes back as it is.
Bitmap ScaleDown(Bitmap picture, int side);

// Encodes a bitmap as a colour JPEG file (alpha is dropped) at a quality
// from 1 to 100. Throws std::runtime_error on failure.
std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality);

// Encodes a bitmap as a colour PNG file without alpha (RGB, 8 bits a
// channel). Throws std::runtime_error on failure.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap);

// Decodes a packed device-independent bitmap: a BITMAPINFOHEADER (or a
// BITMAPCOREHEADER), the colour table and the pixel rows, as a clipboard or
// an RTF picture carries it. Uncompressed 1, 4, 8, 16, 24 and 32 bits per
// pixel; throws std::runtime_error on anything else, PictureTooLarge for
// more than `maxPixels` pixels.
Bitmap DecodeDib(std::span<const std::uint8_t> dib, std::int64_t maxPixels = MaxPixels);

enum class MetafileFormat {
  Wmf,  // Windows metafile with its 22-byte placeable header
  Emf,  // enhanced metafile
};

// Whether this platform can render metafiles of the format.
bool CanRenderMetafile(MetafileFormat format);

// Draws a metafile on white at its own size (96 pixels per inch). Throws
// std::runtime_error on bad data or where CanRenderMetafile is false, and
// PictureTooLarge, before drawing, for more than `maxPixels` pixels.
Bitmap RenderMetafile(MetafileFormat format, std::span<const std::uint8_t> metafile,
                      std::int64_t maxPixels = MaxPixels);

}  // namespace orbuno::platform
