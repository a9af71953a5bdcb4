// Packed DIB decoding, shared by all platforms.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "imaging.h"

namespace orbuno::platform {

namespace {

// Compression codes read from the header: 0 for plain rows and 3 for bit-field masks; ReadHeader
// refuses every other code.
constexpr std::uint32_t BiRgb = 0;
constexpr std::uint32_t BiBitfields = 3;

// Every decoding error goes through here, so each message starts the same way. Being noreturn, it
// can end a path that would otherwise need a value.
[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error("Invalid bitmap: " + why); }

// Reads little-endian values at byte offsets of the DIB. Each read checks that its bytes lie
// within the data, so a header cut short fails instead of reading past the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  // Built from two bounds-checked U16 reads: the low half first, then the high half shifted up by
  // 16.
  std::uint32_t U32(std::size_t at) const { return U16(at) | (static_cast<std::uint32_t>(U16(at + 2)) << 16); }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::uint16_t U16(std::size_t at) const {
    if (at + 2 > data_.size()) Fail("the data ends early");
    return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
  }

 private:
  std::span<const std::uint8_t> data_;
};

// The sizes are 64-bit, so width times height and the absolute value of a negative height cannot
// overflow.
struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: rows top-down
  int bitCount = 0;
  std::uint32_t compression = BiRgb;
  std::size_t paletteAt = 0;
  std::size_t paletteEntrySize = 4;
  std::size_t paletteCount = 0;
  // These masks serve 16-bit pixels without bit fields. A bit-field header replaces them, and
  // plain 32-bit pixels get byte masks in ReadHeader.
  std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
};

// The first 32-bit value is the header's own size, and it chooses the layout. A size of 12 means
// the core header, with unsigned 16-bit sizes and 3-byte colour entries. A size from 40 to 1024
// means a header with signed sizes, and with compression and colour count at fixed offsets.
Header ReadHeader(const Reader& in) {
  Header h;
  const std::uint32_t size = in.U32(0);
  if (size == 12) {  // BITMAPCOREHEADER
    h.width = in.U16(4);
    h.height = in.U16(6);
    h.bitCount = in.U16(10);
    h.paletteEntrySize = 3;
  } else if (size >= 40 && size <= 1024) {
    h.width = in.I32(4);
    h.height = in.I32(8);
    h.bitCount = in.U16(14);
    h.compression = in.U32(16);
    h.paletteCount = in.U32(32);
  } else {
    Fail("unknown header size " + std::to_string(size));
  }
  h.paletteAt = size;
  if (h.compression == BiBitfields) {
    // Headers of 52 bytes or more carry the masks inside, at offset 40; a shorter header has them
    // after it. For example, size 40 reads the masks at 40, 44 and 48 and moves the colour table
    // to 52.
    const std::size_t masksAt = size >= 52 ? 40 : size;
    for (int i = 0; i < 3; ++i) h.masks[i] = in.U32(masksAt + 4 * static_cast<std::size_t>(i));
    if (size < 52) h.paletteAt += 12;
  } else if (h.compression != BiRgb) {
    Fail("compressed bitmaps are not supported");
  }
  // Plain 32-bit pixels also go through Channel, with one byte for each colour.
  if (h.bitCount == 32 && h.compression == BiRgb) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
  }
  // A colour count of zero means a full table for the depth, for example 256 entries at 8 bits.
  // Above 8 bits any table is ignored, and the pixels follow straight after.
  if (h.bitCount <= 8 && h.paletteCount == 0) h.paletteCount = std::size_t{1} << h.bitCount;
  if (h.bitCount > 8) h.paletteCount = 0;
  return h;
}

// Scales the bits of `value` selected by `mask` to 0..255.
std::uint8_t Channel(std::uint32_t value, std::uint32_t mask) {
  // For example, mask 0x03E0 gives shift 5 and max 31. A field value of 16 then scales to 16 * 255
  // / 31 = 131, and 31 scales to 255. An empty mask yields 0.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / max);
}

}  // namespace

Bitmap DecodeDib(std::span<const std::uint8_t> dib, std::int64_t maxPixels) {
  const Reader in(dib);
  const Header h = ReadHeader(in);
  const int bits = h.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    Fail(std::to_string(bits) + " bits per pixel");
  }
  if (h.compression == BiBitfields && bits != 16 && bits != 32) Fail("bit fields need 16 or 32 bits per pixel");
  const std::int64_t height = h.height < 0 ? -h.height : h.height;
  if (h.width <= 0 || height <= 0) Fail("bad size");
  // The product fits in 64 bits because both sides come from fields of at most 32 bits. The lower
  // of the caller's limit and MaxPixels applies.
  if (h.width * height > std::min(maxPixels, MaxPixels)) {
    throw PictureTooLarge("Bitmap too large: " + std::to_string(h.width) + " x " + std::to_string(height) + " pixels");
  }
  if (h.paletteCount > 256) Fail("colour table too large");
  // Rows are padded to whole 4-byte words. For example, 3 pixels at 24 bits take 9 bytes and get a
  // stride of 12.
  const std::size_t stride = static_cast<std::size_t>((h.width * bits + 31) / 32 * 4);
  const std::size_t pixelsAt = h.paletteAt + h.paletteCount * h.paletteEntrySize;
  // Dividing rather than multiplying stride by height keeps the check from overflowing. Passing it
  // also keeps every colour entry within the data.
  if (pixelsAt > dib.size() || (dib.size() - pixelsAt) / stride < static_cast<std::size_t>(height)) {
    Fail("the data ends early");
  }

  Bitmap bitmap;
  bitmap.width = static_cast<int>(h.width);
  bitmap.height = static_cast<int>(height);
  bitmap.rgba.resize(static_cast<std::size_t>(h.width * height) * 4);
  for (std::int64_t y = 0; y < height; ++y) {
    // A positive height stores the bottom row first, so output row y reads source row height - 1 -
    // y.
    const std::int64_t sourceRow = h.height < 0 ? y : height - 1 - y;
    const std::uint8_t* row = dib.data() + pixelsAt + static_cast<std::size_t>(sourceRow) * stride;
    std::uint8_t* out = bitmap.rgba.data() + static_cast<std::size_t>(y * h.width) * 4;
    for (std::int64_t x = 0; x < h.width; ++x, out += 4) {
      out[3] = 255;
      if (bits <= 8) {
        const std::size_t bitAt = static_cast<std::size_t>(x) * static_cast<std::size_t>(bits);
        // The leftmost pixel sits in the high bits. For example, at 4 bits x = 0 is the upper
        // nibble (shift 4) and x = 1 is the lower one (shift 0).
        const unsigned index = (row[bitAt / 8] >> (8 - bits - bitAt % 8)) & ((1u << bits) - 1);
        // An index past the table gives black rather than reading beyond the table.
        if (index >= h.paletteCount) {
          out[0] = out[1] = out[2] = 0;
          continue;
        }
        const std::uint8_t* entry = dib.data() + h.paletteAt + index * h.paletteEntrySize;
        out[0] = entry[2], out[1] = entry[1], out[2] = entry[0];
      } else if (bits == 24) {
        const std::uint8_t* pixel = row + x * 3;
        out[0] = pixel[2], out[1] = pixel[1], out[2] = pixel[0];
      } else {
        const std::size_t size = static_cast<std::size_t>(bits / 8);
        std::uint32_t value = 0;
        std::memcpy(&value, row + static_cast<std::size_t>(x) * size, size);  // little-endian data
        for (int c = 0; c < 3; ++c) out[c] = Channel(value, h.masks[c]);
      }
    }
  }
  return bitmap;
}

}  // namespace orbuno::platform
