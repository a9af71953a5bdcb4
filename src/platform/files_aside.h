// Writing a whole file so that a failure never leaves half of it: the bytes
// go to a new file beside the target, which then takes the target's place.
#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>

namespace orbuno::platform {

// Hands the bytes of a file to be written, piece by piece.
using FileWriter = std::function<void(std::string_view)>;

// Throws IoError when `path` is no target for WriteFileAside: something
// other than a regular file stands there (a folder, a device, a pipe, a
// socket, or a link to one), or a file the user could not open for
// writing, or it is the same file as one of `inputs` (whatever the names:
// another path, a hard link), or its folder is missing or takes no new file
// (told by making one there and removing it). A tool that reads its inputs
// and works long before it writes asks this first.
void CheckTarget(std::u16string_view path, std::initializer_list<std::u16string_view> inputs = {});

// Replaces (or creates) the file at `path` with what `produce` hands to its
// writer while it runs, so that a large file need not be held whole. A link
// to a regular file is written through on POSIX: the file it leads to is
// replaced, keeping its owner, group and permissions as far as the system
// allows; on Windows the link itself is replaced.
// What CheckTarget refuses is refused before `produce` runs. On failure (a
// write, or an error `produce` raises, which passes on) the target is as it
// was, nothing is left beside it, and IoError tells why.
void WriteFileAside(std::u16string_view path, const std::function<void(const FileWriter&)>& produce);

// The same with the file's bytes at hand.
inline void WriteFileAside(std::u16string_view path, std::string_view bytes) {
  WriteFileAside(path, [bytes](const FileWriter& write) { write(bytes); });
}

}  // namespace orbuno::platform
