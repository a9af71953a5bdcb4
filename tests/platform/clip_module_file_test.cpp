// The look at a shared object's file before it is loaded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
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
    EXPECT_EQ(SharedObjectUnfit(whole), "");
    EXPECT_NE(SharedObjectUnfit(cut.string()), "");
  }
  EXPECT_EQ(OpenDescriptors(), before);
  fs::remove(cut);
}

// What is no regular file is refused with a reason before the loader opens
// it; a pipe without a writer is not waited for.
TEST(SharedObjectFile, RefusesWhatIsNoRegularFile) {
  const fs::path pipe = fs::temp_directory_path() / ("orbuno-pipe-" + std::to_string(getpid()));
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::size_t before = OpenDescriptors();
  for (const std::string& path : {pipe.string(), fs::temp_directory_path().string(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    auto look = std::async(std::launch::async, [path] { return SharedObjectUnfit(path); });
    if (look.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
      ADD_FAILURE() << "still waiting";
      ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));  // a writer comes and goes: the look ends
    }
    EXPECT_EQ(look.get(), path + " is not a regular file");
  }
  EXPECT_EQ(OpenDescriptors(), before) << "each is closed again";
  fs::remove(pipe);
}

}  // namespace
}  // namespace orbuno::platform
