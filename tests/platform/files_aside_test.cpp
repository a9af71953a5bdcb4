// Files written aside and renamed into place, as the log viewer's export
// and the tools write them: what they may replace (regular files only, no
// input), the permissions they get, links, and names as long as the folder
// allows. And whole files read under a size limit.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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

  // A link to a regular file is written through: the file it leads to gets
  // the bytes and keeps its permissions; the link stays.
  Put("real.html", "old", perms::owner_read | perms::owner_write);
  fs::create_directories(dir_ / "links");
  fs::create_symlink("../real.html", dir_ / "links" / "link.html");
  WriteFileAside(Path("links/link.html"), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "links" / "link.html"));
  EXPECT_EQ(ReadFileBytes(Path("real.html")), "new");
  EXPECT_EQ(Mode("real.html"), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "links"), {}), 1) << "nothing left beside the link";
  fs::remove_all(dir_ / "links");

  // A link that leads nowhere is replaced by the file.
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling.html");
  WriteFileAside(Path("dangling.html"), "new");
  EXPECT_FALSE(fs::is_symlink(dir_ / "dangling.html"));
  EXPECT_EQ(Mode("dangling.html"), 0644u);
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  WriteFileAside(Path("fresh.html"), "new");
  EXPECT_EQ(Mode("fresh.html"), 0644u);
}

// A path as long as the system takes is written, though the temporary name
// beside the target would make a longer one.
TEST_F(FilesAside, APathAsLongAsTheSystemTakesIsWritten) {
  fs::path folder = dir_;
  while (folder.string().size() < PATH_MAX - 220) folder /= std::string(200, 'd');
  folder /= std::string(PATH_MAX - 17 - folder.string().size(), 'e');  // 4080 characters
  fs::create_directories(folder);
  const std::string target = (folder / "out.html").string();
  ASSERT_LT(target.size(), std::size_t(PATH_MAX));
  ASSERT_GT(folder.string().size() + std::string("/.orbuno-XXXXXXXX.tmp").size(), std::size_t(PATH_MAX - 1));
  CheckTarget(FromUtf8(target));
  WriteFileAside(FromUtf8(target), "first");
  WriteFileAside(FromUtf8(target), "second");
  EXPECT_EQ(ReadFileBytes(FromUtf8(target)), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "nothing left beside it";
}

// Writing, replacing and trying targets, refused ones included, leaves no
// descriptor open.
// A program started with its standard input closed gets descriptor 0 for
// the file it writes aside: that file is still undone when the write fails.
TEST_F(FilesAside, AFailedWriteOnDescriptorZeroLeavesNothing) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_);  // a bare name: no folder is opened first
  const int input = ::dup(0);
  ASSERT_GE(input, 0);
  ::close(0);
  EXPECT_THROW(WriteFileAside(u"out.html", [](const FileWriter&) { throw IoError("stopped"); }), IoError);
  ::dup2(input, 0);
  ::close(input);
  fs::current_path(before);
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(FilesAside, NoDescriptorIsLeftOpen) {
  const auto open = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
  const auto before = open();
  CheckTarget(Path("out.html"));
  WriteFileAside(Path("out.html"), "first");
  WriteFileAside(Path("out.html"), "second");
  EXPECT_THROW(CheckTarget(Path("nodir/out.html")), IoError);
  EXPECT_EQ(open(), before);
}

// A replaced file keeps its owner and group where the writer may give them:
// root gives any (the settings of a user root edits stay theirs); an
// ordinary user gives their own, and where they cannot give the group, the
// group gets what others got. Root acts as nobody in a child process.
TEST_F(FilesAside, AReplacedFileKeepsItsOwnerAndGroupWhereTheWriterMayGiveThem) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other owners need root";
  struct Case {
    std::string name;
    uid_t writer;
    uid_t owner;
    mode_t mode;
    uid_t keptOwner;
    mode_t keptMode;
  };
  const Case cases[] = {
      {"users-settings.ini", 0, 65534, 0600, 65534, 0600},
      {"roots-group-writes.ini", 65534, 0, 0462, 65534, 0422},
  };
  for (const Case& c : cases) {
    Put(c.name, "old", fs::perms(c.mode));
    ASSERT_EQ(::chown((dir_ / c.name).c_str(), c.owner, c.owner), 0);
    EXPECT_EXIT(
        {
          if (c.writer != 0 && (::setgid(c.writer) != 0 || ::setuid(c.writer) != 0)) std::_Exit(2);
          try {
            WriteFileAside(Path(c.name), "new");
          } catch (const IoError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            std::_Exit(3);
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
    struct stat info;
    ASSERT_EQ(::stat((dir_ / c.name).c_str(), &info), 0);
    EXPECT_EQ(ReadFileBytes(Path(c.name)), "new") << c.name;
    EXPECT_EQ(info.st_uid, c.keptOwner) << c.name;
    EXPECT_EQ(info.st_gid, c.keptOwner) << c.name;
    EXPECT_EQ(info.st_mode & 07777, c.keptMode) << c.name;
  }
}

// Before any work, a target whose folder is missing or takes no new file is
// refused with the system's reason, and nothing is left there.
TEST_F(FilesAside, AFolderThatTakesNoNewFileIsRefusedBeforeAnyWork) {
  Put("file", "kept", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(dir_ / "closed");
  fs::permissions(dir_ / "closed", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"nodir/out.html", "No such file or directory"},
      {"file/out.html", "Not a directory"},
      {"closed/out.html", "Permission denied"},
  };
  const std::vector<std::string> before = Entries();
  for (const auto& c : cases) {
    // As an ordinary user: root writes in any folder.
    EXPECT_EXIT(
        {
          if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
          try {
            CheckTarget(Path(c.name));
          } catch (const IoError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            std::_Exit(3);
          }
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(3), "Cannot create file \"" + (dir_ / c.name).string() + "\": " + c.reason)
        << c.name;
  }
  EXPECT_EQ(Entries(), before);
  EXPECT_TRUE(fs::is_empty(dir_ / "closed"));
  CheckTarget(Path("new.html"));
  EXPECT_EQ(Entries(), before) << "the file made to try the folder is gone";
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
        ::testing::ExitedWithCode(3), "Cannot write file .*: (Permission denied|Read-only file system)")
        << name;
    EXPECT_EQ(ReadFileBytes(Path(name)), "kept") << name;
  }
  EXPECT_EQ(Entries().size(), refused.size()) << "nothing left beside them";
}

// A refused export leaves errno at EACCES; a writable file written aside
// after it is still replaced.
TEST_F(FilesAside, AnErrorLeftFromBeforeRefusesNothing) {
  Put("export.html", "old", fs::perms::owner_read | fs::perms::owner_write);
  errno = EACCES;
  WriteFileAside(Path("export.html"), "new");
  EXPECT_EQ(ReadFileBytes(Path("export.html")), "new");
}

// Only a regular file (or nothing) is replaced: a folder, a pipe, a socket,
// a device or a link to one stays as it is, told with its reason, before
// anything is made. Nothing opens the pipe, which would block without a reader.
TEST_F(FilesAside, WhatIsNoRegularFileIsRefusedAndKept) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string reason;
    fs::file_type type;
  };
  const auto node = [](mode_t mode) {
    return [mode](const fs::path& path) { ASSERT_EQ(::mknod(path.c_str(), mode, ::makedev(1, 3)), 0) << path; };
  };
  const auto linkTo = [this](const std::string& name) {
    return [this, name](const fs::path& path) { fs::create_symlink(dir_ / name, path); };
  };
  std::vector<Case> cases = {
      {"folder", [](const fs::path& path) { fs::create_directory(path); }, "it is a folder", fs::file_type::directory},
      {"pipe", node(S_IFIFO | 0666), "it is a pipe", fs::file_type::fifo},
      {"socket", node(S_IFSOCK | 0666), "it is a socket", fs::file_type::socket},
      {"link-to-pipe", linkTo("pipe"), "it is a pipe", fs::file_type::symlink},
      {"link-to-folder", linkTo("folder"), "it is a folder", fs::file_type::symlink},
  };
  if (::geteuid() == 0) {  // as CI runs: a device node of our own, like /dev/null
    cases.push_back({"null", node(S_IFCHR | 0666), "it is a device", fs::file_type::character});
    cases.push_back({"link-to-null", linkTo("null"), "it is a device", fs::file_type::symlink});
  } else {
    std::printf("device nodes need root: the device cases are not run\n");
  }
  for (const Case& c : cases) c.make(dir_ / c.name);
  const std::vector<std::string> before = Entries();
  for (const Case& c : cases) {
    for (const bool early : {true, false}) {
      bool produced = false;
      try {
        if (early)
          CheckTarget(Path(c.name));
        else
          WriteFileAside(Path(c.name), [&](const FileWriter& write) {
            produced = true;
            write("replaced");
          });
        ADD_FAILURE() << c.name << " taken";
      } catch (const IoError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + (dir_ / c.name).string() + "\": " + c.reason);
      }
      EXPECT_FALSE(produced) << c.name;
      EXPECT_EQ(fs::symlink_status(dir_ / c.name).type(), c.type) << c.name;
    }
  }
  EXPECT_EQ(Entries(), before) << "nothing left beside them";
  if (::geteuid() == 0) {
    EXPECT_TRUE(fs::is_character_file(fs::status(dir_ / "null")));
  }
}

// An output that is one of the inputs, under any name, is refused; another
// file, or one not there yet, is not.
TEST_F(FilesAside, AnOutputThatIsAnInputIsRefused) {
  Put("list.txt", "answers", fs::perms::owner_read | fs::perms::owner_write);
  Put("other.txt", "answers", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_hard_link(dir_ / "list.txt", dir_ / "hard.ini");
  fs::create_symlink(dir_ / "list.txt", dir_ / "soft.ini");
  fs::create_directories(dir_ / "sub");
  const std::u16string input = Path("list.txt");
  for (const std::string same : {"list.txt", "sub/../list.txt", "hard.ini", "soft.ini"}) {
    try {
      CheckTarget(Path(same), {Path("other.txt"), input});
      ADD_FAILURE() << same << " taken";
    } catch (const IoError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + (dir_ / same).string() + "\": it is the input \"" +
                                               (dir_ / "list.txt").string() + "\"");
    }
  }
  EXPECT_NO_THROW(CheckTarget(Path("other.txt"), {input, u""}));
  EXPECT_NO_THROW(CheckTarget(Path("new.ini"), {input}));
  EXPECT_EQ(ReadFileBytes(input), "answers");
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
