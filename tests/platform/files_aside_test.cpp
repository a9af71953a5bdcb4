// Files written aside and renamed into place, as the log viewer's export
// writes them: what they may replace, the permissions they get, and names
// as long as the folder allows. And whole files read under a size limit.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/text.h"

namespace orbuno::platform {
namespace {

namespace fs = std::filesystem;

class FilesAside : public ::testing::Test {
 protected:
  FilesAside() : dir_(fs::temp_directory_path() / ("orbuno-aside-" + std::to_string(std::random_device()()))) {
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::all);  // others may write here too
    previousMask_ = ::umask(022);
  }
  ~FilesAside() override {
    ::umask(previousMask_);
    fs::remove_all(dir_);
  }
  std::u16string Path(const std::string& name) const { return FromUtf8((dir_ / name).string()); }
  void Put(const std::string& name, const std::string& bytes, fs::perms mode) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    fs::permissions(dir_ / name, mode);
  }
  unsigned Mode(const std::string& name) const { return unsigned(fs::status(dir_ / name).permissions()); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  mode_t previousMask_;
};

TEST_F(FilesAside, ANameAsLongAsTheFolderAllowsIsWritten) {
  const std::string name = std::string(250, 'n') + ".html";  // 255 bytes
  WriteFileAside(Path(name), "first");
  WriteFileAside(Path(name), "second");
  EXPECT_EQ(ReadFileBytes(Path(name)), "second");
  EXPECT_EQ(Entries(), std::vector<std::string>{name});
}

TEST_F(FilesAside, AReplacedRegularFileLendsItsPermissionsAnythingElseGivesTheDefault) {
  using fs::perms;
  Put("private.html", "old", perms::owner_read | perms::owner_write | perms::group_read);
  WriteFileAside(Path("private.html"), "new");
  EXPECT_EQ(Mode("private.html"), 0640u);

  Put("tool", "old", perms::owner_all | perms::group_read | perms::group_exec | perms::set_uid);
  WriteFileAside(Path("tool"), "new");
  EXPECT_EQ(Mode("tool"), 0750u) << "no set-id bit is carried over";

  fs::create_symlink("/dev/null", dir_ / "to-null.html");
  WriteFileAside(Path("to-null.html"), "new");
  EXPECT_FALSE(fs::is_symlink(dir_ / "to-null.html")) << "the link is replaced, not written through";
  EXPECT_EQ(Mode("to-null.html"), 0644u) << "not the device's 0666";
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  WriteFileAside(Path("fresh.html"), "new");
  EXPECT_EQ(Mode("fresh.html"), 0644u);
}

// As an ordinary user (root acts as nobody in a child process): a file they
// could not open for writing is refused and stays as it was.
TEST_F(FilesAside, WhatTheUserCouldNotOpenForWritingIsRefused) {
  using fs::perms;
  Put("mine-read-only.html", "kept", perms::owner_read | perms::group_read | perms::others_read);
  std::vector<std::string> refused = {"mine-read-only.html"};
  if (::geteuid() == 0) {
    Put("someone-elses.html", "kept", perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    fs::permissions(dir_ / "mine-read-only.html", perms::owner_read | perms::owner_write | perms::group_read |
                                                      perms::others_read);
    refused.push_back("someone-elses.html");
    // The read-only one belongs to nobody, as their own would.
    ASSERT_EQ(::chown((dir_ / "mine-read-only.html").c_str(), 65534, 65534), 0);
    fs::permissions(dir_ / "mine-read-only.html", perms::owner_read | perms::group_read | perms::others_read);
  }
  for (const std::string& name : refused) {
    EXPECT_EXIT(
        {
          if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
          try {
            WriteFileAside(Path(name), "replaced");
          } catch (const IoError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            std::_Exit(3);
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "is read-only")
        << name;
    EXPECT_EQ(ReadFileBytes(Path(name)), "kept") << name;
  }
  EXPECT_EQ(Entries().size(), refused.size()) << "nothing left beside them";
}

TEST(ReadFileBytes, AFileLargerThanAllowedIsRefusedUnread) {
  const fs::path path = fs::temp_directory_path() / ("orbuno-sparse-" + std::to_string(std::random_device()()));
  std::ofstream(path) << "x";
  fs::resize_file(path, std::uintmax_t(8) << 30);  // sparse: reading it whole would take a long time
  try {
    ReadFileBytes(FromUtf8(path.string()), 4 << 20);
    ADD_FAILURE() << "read";
  } catch (const IoError& error) {
    EXPECT_NE(std::string(error.what()).find("it is larger than 4 MB"), std::string::npos) << error.what();
  }
  const std::optional<FileStamp> stamp = StampOfFile(FromUtf8(path.string()));
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->size, std::uint64_t(8) << 30);
  EXPECT_FALSE(StampOfFile(FromUtf8(fs::temp_directory_path().string())).has_value()) << "a folder has none";
  fs::remove(path);
}

}  // namespace
}  // namespace orbuno::platform
