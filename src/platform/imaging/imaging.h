// Picture decoding, rendering and JPEG encoding behind one small interface:
// libpng, libjpeg-turbo and libwmf on Linux, WIC and GDI on Windows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orbuno::platform {

// A picture in memory: top-down rows of 8-bit RGBA pixels.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes a PNG file's bytes. Throws std::runtime_error on bad data.
Bitmap DecodePng(std::span<const std::uint8_t> png);

// Encodes a bitmap as a colour JPEG file (alpha is dropped) at a quality
// from 1 to 100. Throws std::runtime_error on failure.
std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality);

// Decodes a packed device-independent bitmap: a BITMAPINFOHEADER (or a
// BITMAPCOREHEADER), the colour table and the pixel rows, as a clipboard or
// an RTF picture carries it. Uncompressed 1, 4, 8, 16, 24 and 32 bits per
// pixel; throws std::runtime_error on anything else.
Bitmap DecodeDib(std::span<const std::uint8_t> dib);

enum class MetafileFormat {
  Wmf,  // Windows metafile with its 22-byte placeable header
  Emf,  // enhanced metafile
};

// Whether this platform can render metafiles of the format.
bool CanRenderMetafile(MetafileFormat format);

// Draws a metafile on white at its own size (96 pixels per inch). Throws
// std::runtime_error on bad data or where CanRenderMetafile is false.
Bitmap RenderMetafile(MetafileFormat format, std::span<const std::uint8_t> metafile);

// The largest picture, in pixels, that the functions above accept.
inline constexpr std::int64_t MaxPixels = 64 * 1024 * 1024;

}  // namespace orbuno::platform
