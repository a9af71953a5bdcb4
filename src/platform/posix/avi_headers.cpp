/*
 * Reads the stream headers of an AVI file without reading its media. ReadFile collects the 12-byte
 * RIFF header and the top-level chunks up to and including the hdrl list, and hands those bytes to
 * Parse. Parse walks the top-level chunks to the first hdrl LIST, then each strl list inside it.
 * ParseStream takes from each strl its strh fields and its strf bytes.
 */
#include "platform/posix/avi_headers.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace orbuno::platform::avi_headers {

namespace {

constexpr std::uint32_t kRiff = FourCC('R', 'I', 'F', 'F');
constexpr std::uint32_t kAvi = FourCC('A', 'V', 'I', ' ');
constexpr std::uint32_t kList = FourCC('L', 'I', 'S', 'T');
constexpr std::uint32_t kHdrl = FourCC('h', 'd', 'r', 'l');
constexpr std::uint32_t kStrl = FourCC('s', 't', 'r', 'l');
constexpr std::uint32_t kStrh = FourCC('s', 't', 'r', 'h');
constexpr std::uint32_t kStrf = FourCC('s', 't', 'r', 'f');
// The header list is small; anything larger is no header list of ours.
constexpr std::uint32_t kMaxHeaderList = 1 << 20;

// Little-endian read of four bytes; callers check beforehand that the four bytes lie inside their
// span.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int16_t I16(const std::uint8_t* p) { return std::int16_t(std::uint16_t(p[0] | (p[1] << 8))); }

// A later strh or strf in the same list overwrites an earlier one. Fails only when no strh of at
// least 48 bytes was found.
bool ParseStream(std::span<const std::uint8_t> list, Stream& stream) {
  bool haveHeader = false;
  for (std::size_t at = 0; at + 8 <= list.size();) {
    const std::uint32_t id = U32(&list[at]), size = U32(&list[at + 4]);
    // Written as a subtraction so that at + 8 + size cannot overflow; the loop condition already
    // keeps at + 8 within the list.
    if (size > list.size() - at - 8) break;
    const std::uint8_t* data = &list[at + 8];
    if (id == kStrh && size >= 48) {
      AviStreamInfo& info = stream.info;
      info.type = U32(data);
      info.handler = U32(data + 4);
      info.scale = U32(data + 20);
      info.rate = U32(data + 24);
      info.start = std::int32_t(U32(data + 28));
      info.length = std::int32_t(U32(data + 32));
      info.sampleSize = std::int32_t(U32(data + 44));
      // The frame rectangle is four signed 16-bit values at offsets 48 to 54, read only when the
      // header is long enough to hold them.
      if (size >= 56) info.frame = {I16(data + 48), I16(data + 50), I16(data + 52), I16(data + 54)};
      haveHeader = true;
    } else if (id == kStrf) {
      stream.format.assign(data, data + size);
    }
    // Chunk data is padded to an even length: a 5-byte chunk advances 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  if (!haveHeader) return false;
  // A video stream without a frame rectangle shows its whole picture.
  if (stream.info.type == kStreamTypeVideo && stream.info.frame.Width() <= 0 && stream.format.size() >= 12) {
    const std::int32_t width = std::int32_t(U32(&stream.format[4])), height = std::int32_t(U32(&stream.format[8]));
    // Width and height sit at bytes 4 and 8 of a bitmap format header. A negative height counts by
    // its size, and INT32_MIN is excluded because std::abs would overflow on it.
    if (width > 0 && width <= 32767 && height != INT32_MIN && std::abs(height) <= 32767)
      stream.info.frame = {0, 0, width, std::abs(height)};
  }
  return true;
}

}  // namespace

// Returns at the first hdrl list, whether or not it holds any usable stream.
bool Parse(std::span<const std::uint8_t> bytes, Headers& headers, std::string& why) {
  headers = {};
  if (bytes.size() < 12 || U32(&bytes[0]) != kRiff || U32(&bytes[8]) != kAvi) {
    why = "not an AVI file";
    return false;
  }
  for (std::size_t at = 12; at + 12 <= bytes.size();) {
    const std::uint32_t id = U32(&bytes[at]), size = U32(&bytes[at + 4]);
    if (id == kList && U32(&bytes[at + 8]) == kHdrl) {
      // Clipped to the bytes present, so a truncated header list is parsed as far as it goes.
      const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + std::size_t(size));
      const std::span<const std::uint8_t> hdrl = bytes.subspan(at + 12, end - std::min(end, at + 12));
      for (std::size_t i = 0; i + 12 <= hdrl.size();) {
        const std::uint32_t chunk = U32(&hdrl[i]), chunkSize = U32(&hdrl[i + 4]);
        if (chunkSize > hdrl.size() - i - 8) break;
        // A list holds at least its own type.
        if (chunk == kList && chunkSize >= 4 && U32(&hdrl[i + 8]) == kStrl) {
          Stream stream;
          // Only lists with a usable strh are kept, so a skipped list shifts the index of every
          // later stream.
          if (ParseStream(hdrl.subspan(i + 12, chunkSize - 4), stream)) headers.streams.push_back(std::move(stream));
        }
        i += 8 + chunkSize + (chunkSize & 1);
      }
      if (headers.streams.empty()) why = "no stream headers";
      return !headers.streams.empty();
    }
    // Checked only after the hdrl test, so a header list cut short is still parsed.
    if (size > bytes.size() - at - 8) break;
    at += 8 + std::size_t(size) + (size & 1);
  }
  why = "no header list";
  return false;
}

bool ReadFile(const std::string& path, Headers& headers, std::string& why) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    why = std::strerror(errno);
    return false;
  }
  // The header list comes first: read the RIFF header and the chunks before it.
  std::vector<std::uint8_t> bytes(12);
  if (std::fread(bytes.data(), 1, 12, file.get()) != 12) {
    why = "not an AVI file";
    return false;
  }
  // At most 16 chunks ahead of the header list are read.
  for (int chunks = 0; chunks < 16; ++chunks) {
    std::uint8_t head[12];
    const std::size_t got = std::fread(head, 1, 12, file.get());
    bytes.insert(bytes.end(), head, head + got);
    if (got < 12) break;
    const std::uint32_t size = U32(head + 4);
    const bool isHeaderList = U32(head) == kList && U32(head + 8) == kHdrl;
    if (size > kMaxHeaderList && isHeaderList) break;
    if (isHeaderList) {
      const std::size_t at = bytes.size();
      // The 4-byte list type was already read as part of head. A short read trims the buffer to
      // what actually arrived.
      bytes.resize(at + size - std::min<std::uint32_t>(size, 4));
      bytes.resize(at + std::fread(bytes.data() + at, 1, bytes.size() - at, file.get()));
      break;
    }
    // Skip a chunk before the header list (JUNK and the like).
    const std::uint64_t skip = std::uint64_t(size) + (size & 1) - 4;
    // skip is the chunk's size plus padding, less the 4 data bytes already read into head: a
    // 100-byte JUNK chunk needs 96 more bytes.
    if (skip > kMaxHeaderList) break;
    bytes.resize(bytes.size() + skip);
    if (std::fread(bytes.data() + bytes.size() - skip, 1, skip, file.get()) != skip) break;
  }
  // Parse runs even when the scan stopped early, so the caller gets its reason.
  return Parse(bytes, headers, why);
}

}  // namespace orbuno::platform::avi_headers
