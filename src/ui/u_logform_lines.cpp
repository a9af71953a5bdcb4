#include "ui/u_logform_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace orbuno {

TLogLines::TLogLines(std::string bytes) : FBytes(std::move(bytes)) {
  if (FBytes.size() > kMaxBytes)
    throw platform::IoError("The log file is too large to be shown");
  const char* const text = FBytes.data();
  const std::size_t size = FBytes.size();
  // Where the next CR and the next LF lie: each is searched again only
  // once the lines have passed it, so a log without one costs one scan.
  auto next = [&](char c, std::size_t from) {
    const void* found = std::memchr(text + from, c, size - from);
    return found == nullptr ? size : std::size_t(static_cast<const char*>(found) - text);
  };
  std::size_t cr = next('\r', 0), lf = next('\n', 0);
  std::size_t start = 0;
  while (start < size) {
    if (cr < start) cr = next('\r', start);
    if (lf < start) lf = next('\n', start);
    std::size_t end = std::min(cr, lf);
    FLines.push_back({std::uint32_t(start), std::uint32_t(end - start)});
    if (end + 1 < size && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  FLines.shrink_to_fit();
}

}  // namespace orbuno
