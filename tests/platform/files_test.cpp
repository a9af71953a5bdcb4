// Files on POSIX: only regular files are opened, and opening never blocks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>

#include "platform/files.h"
#include "platform/text.h"

namespace orbuno::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the system temporary folder, holding a subfolder and a named
// pipe, so every operation can be tried on things that are not regular files.
class Files : public ::testing::Test {
 protected:
  Files() {
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("orbuno-files-" + std::to_string(random()));
    fs::create_directories(dir_ / "folder");
    ::mkfifo((dir_ / "pipe").c_str(), 0600);  // nobody reads it
  }
  ~Files() override {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing when removal fails.
    fs::remove_all(dir_, ignored);
  }
  std::u16string Path(const char* name) const { return FromUtf8((dir_ / name).string()); }
  fs::path dir_;
};

TEST_F(Files, WhatIsNotARegularFileIsAnErrorAndNeverBlocks) {
  const std::function<void(std::u16string_view)> operations[] = {
      [](std::u16string_view path) { ReadFileBytes(path); },
      [](std::u16string_view path) { WriteFileBytes(path, "x"); },
      [](std::u16string_view path) { CreateEmptyFile(path); },
      [](std::u16string_view path) { AppendFile file(path); },
  };
  // Three kinds of target: a pipe with no reader, where a plain open would wait, a folder, and a
  // character device.
  for (const std::u16string& path : {Path("pipe"), Path("folder"), std::u16string(u"/dev/null")}) {
    for (const auto& operation : operations) {
      try {
        operation(path);
        ADD_FAILURE() << "opened " << ToUtf8(path);
      } catch (const IoError& error) {
        // Only the quoted path and the words "not a regular file" are checked, so each operation
        // may word the rest of its message its own way.
        EXPECT_NE(std::string(error.what()).find("\"" + ToUtf8(path) + "\": not a regular file"), std::string::npos)
            << error.what();
      }
    }
  }
}

TEST_F(Files, RegularFilesAreWrittenAppendedAndRead) {
  const std::u16string path = Path("log.txt");
  CreateEmptyFile(path);
  AppendFile log(path);
  log.Write("one ");
  log.Flush();
  log.Write("two");
  log.Close();
  // The temporary AppendFile adds after "one two", so the file ends with "\r\n".
  AppendFile(path).Write("\r\n");
  EXPECT_EQ(ReadFileBytes(path), "one two\r\n");
  // WriteFileBytes replaces the whole content rather than appending.
  WriteFileBytes(path, "new");
  EXPECT_EQ(ReadFileBytes(path), "new");
  EXPECT_THROW(AppendFile(Path("missing.txt")), IoError) << "appending never creates";
}

}  // namespace
}  // namespace orbuno::platform
