#pragma once

#include <filesystem>

namespace orbuno::datatest {

// The committed data folder of the source tree.
inline std::filesystem::path DataDir() { return std::filesystem::path(ORBUNO_SOURCE_DIR) / "data"; }

}  // namespace orbuno::datatest
