// The named resources the library carries. On Windows they are compiled into
// the DLL; the POSIX build carries the same bytes in the platform library.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace orbuno::platform {

// A named bitmap ("RELOAD") as a packed device-independent bitmap (header,
// colour table, rows); empty when the library has none of that name.
std::span<const std::uint8_t> ResourceBitmapBytes(std::string_view name);

}  // namespace orbuno::platform
