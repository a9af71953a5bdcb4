// A 64-bit count of milliseconds grown from the system's 32-bit one, for
// systems that lack the 64-bit count (Windows XP).
#pragma once

#include <cstdint>

namespace orbuno::platform {

// The 64-bit count whose low half is `now`, given the last one handed out:
// the high half goes up by one each time the 32-bit count wraps (every 49.7
// days), so the count must be read at least that often.
constexpr std::uint64_t WidenTickCount(std::uint64_t last, std::uint32_t now) {
  std::uint64_t widened = (last & ~std::uint64_t{0xFFFFFFFF}) | now;
  if (widened < last) widened += std::uint64_t{1} << 32;
  return widened;
}

}  // namespace orbuno::platform
