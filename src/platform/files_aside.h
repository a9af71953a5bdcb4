// Writing a whole file so that a failure never leaves half of it: the bytes
// go to a new file beside the target, which then takes the target's place.
#pragma once

#include <functional>
#include <string_view>

namespace orbuno::platform {

// Hands the bytes of a file to be written, piece by piece.
using FileWriter = std::function<void(std::string_view)>;

// Replaces (or creates) the file at `path` with what `produce` hands to its
// writer while it runs, so that a large file need not be held whole. On
// failure (a write, or an error `produce` raises, which passes on) the
// target is as it was, nothing is left beside it, and IoError tells why.
void WriteFileAside(std::u16string_view path, const std::function<void(const FileWriter&)>& produce);

// The same with the file's bytes at hand.
inline void WriteFileAside(std::u16string_view path, std::string_view bytes) {
  WriteFileAside(path, [bytes](const FileWriter& write) { write(bytes); });
}

}  // namespace orbuno::platform
