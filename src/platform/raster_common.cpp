// What every backend shares about surfaces: reading a packed DIB's header.
#include <cstring>

#include "platform/raster.h"

namespace orbuno::platform {

namespace {

// The BITMAPINFOHEADER fields the checks below use; zeros until ReadHeader fills them.
struct DibHeader {
  std::int32_t width = 0, height = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t size = 0, compression = 0, colorsUsed = 0;
};

// Copies bytes rather than casting, so an unaligned span works; the caller keeps at + sizeof(T)
// within the span.
template <typename T>
T Read(std::span<const std::uint8_t> bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// Needs 40 bytes and a stated header size from 40 up to the span's size; the offsets are those of
// BITMAPINFOHEADER.
bool ReadHeader(std::span<const std::uint8_t> bytes, DibHeader& h) {
  if (bytes.size() < 40) return false;
  h.size = Read<std::uint32_t>(bytes, 0);
  if (h.size < 40 || h.size > bytes.size()) return false;
  h.width = Read<std::int32_t>(bytes, 4);
  h.height = Read<std::int32_t>(bytes, 8);
  h.bitCount = Read<std::uint16_t>(bytes, 14);
  h.compression = Read<std::uint32_t>(bytes, 16);
  h.colorsUsed = Read<std::uint32_t>(bytes, 32);
  return true;
}

}  // namespace

int DibView::Width() const {
  DibHeader h;
  return ReadHeader(bytes, h) ? h.width : 0;
}

int DibView::Height() const {
  DibHeader h;
  // INT32_MIN has no positive counterpart, so it reads as height 0.
  if (!ReadHeader(bytes, h) || h.height == INT32_MIN) return 0;
  return h.height < 0 ? -h.height : h.height;
}

bool DibView::Valid() const {
  DibHeader h;
  if (!ReadHeader(bytes, h)) return false;
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) return false;
  const std::int64_t height = h.height < 0 ? -std::int64_t(h.height) : h.height;
  if (std::int64_t(h.width) * height > MaxPixels) return false;
  const unsigned bits = h.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h.compression != 0 && !(h.compression == 3 && (bits == 16 || bits == 32))) return false;
  std::uint64_t colors = h.colorsUsed;
  // A palette depth with no count has a full table: 8 bits give 256 entries.
  if (colors == 0 && bits <= 8) colors = 1u << bits;
  if (h.compression == 3 && h.size == 40) colors = 3;  // the three bit masks
  if (colors > 256) return false;
  // Rows are padded to 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12.
  const std::uint64_t stride = (std::uint64_t(h.width) * bits + 31) / 32 * 4;
  const std::uint64_t need = h.size + colors * 4 + stride * std::uint64_t(height);
  return need <= bytes.size();
}

}  // namespace orbuno::platform
