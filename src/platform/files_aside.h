// Writing a whole file so that a failure never leaves half of it: the bytes
// go to a new file beside the target, which then takes the target's place.
#pragma once

#include <string_view>

namespace orbuno::platform {

// Replaces (or creates) the file at `path` with `bytes`. On failure the
// target is as it was, nothing is left beside it, and IoError tells why.
void WriteFileAside(std::u16string_view path, std::string_view bytes);

}  // namespace orbuno::platform
