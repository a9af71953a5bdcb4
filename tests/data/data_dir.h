#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace orbuno::datatest {

// The committed data folder of the source tree.
inline std::filesystem::path DataDir() { return std::filesystem::path(ORBUNO_SOURCE_DIR) / "data"; }

// A file's bytes exactly as stored.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace orbuno::datatest
