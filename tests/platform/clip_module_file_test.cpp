// The look at a shared object's file before it is loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/clip_module_file.h"

namespace orbuno::platform {
namespace {

namespace fs = std::filesystem;

std::size_t OpenDescriptors() {
  return std::size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator{}));
}

// Whole or cut, the file is looked at and closed again.
TEST(SharedObjectFile, IsLookedAtAndClosed) {
  const std::string whole = fs::read_symlink("/proc/self/exe").string();
  const fs::path cut = fs::temp_directory_path() / ("orbuno-cut-" + std::to_string(getpid()));
  {
    std::ifstream in(whole, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), std::streamsize(head.size()));
    std::ofstream(cut, std::ios::binary).write(head.data(), in.gcount());
  }
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(SharedObjectCutShort(whole), "");
    EXPECT_NE(SharedObjectCutShort(cut.string()), "");
  }
  EXPECT_EQ(OpenDescriptors(), before);
  fs::remove(cut);
}

}  // namespace
}  // namespace orbuno::platform
