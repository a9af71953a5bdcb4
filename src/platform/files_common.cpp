// File services both backends share.
#include <algorithm>
#include <cstdint>

#include "platform/files.h"

namespace orbuno::platform {

IoError FileError(std::string_view what, std::u16string_view path, std::u16string_view reason) {
  return IoError(FromAnsi(what) + u" \"" + std::u16string(path) + u"\": " + std::u16string(reason));
}

std::string ReadOpenFile(std::FILE* file, std::uint64_t size, std::uint64_t maxBytes) {
  if (size > maxBytes) throw IoError(TooLargeReason(maxBytes));
  std::string bytes;
  // Room for what the file holds now, and one more byte to meet its end.
  bytes.reserve(std::size_t(std::min<std::uint64_t>(size + 1, SIZE_MAX)));
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (bytes.size() + got > maxBytes) throw IoError(TooLargeReason(maxBytes));
    bytes.append(buffer, got);
  }
  return bytes;
}

}  // namespace orbuno::platform
