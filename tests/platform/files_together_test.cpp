// New files that go into place together or not at all, and what a tool
// interrupted while it writes files aside leaves: nothing of its own. The
// first part runs under Wine too, over the Windows half of the files.
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "platform/files/interrupted.h"
#include "platform/files/new_file.h"
#include "platform/files/new_file_system.h"

namespace orbuno::platform {
namespace {

namespace fs = std::filesystem;

class FilesTogether : public ::testing::Test {
 protected:
  FilesTogether() : dir_(fs::temp_directory_path() / ("orbuno-together-" + std::to_string(std::random_device()()))) {
    fs::create_directories(dir_);
  }
  ~FilesTogether() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // Every entry below the folder, with a file's bytes.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      std::ostringstream bytes;
      if (entry.is_regular_file()) bytes << std::ifstream(entry.path(), std::ios::binary).rdbuf();
      tree[fs::relative(entry.path(), dir_).generic_string()] = entry.is_directory() ? "/" : bytes.str();
    }
    return tree;
  }
  static void Add(NewFiles& files, const std::string& path, const std::string& bytes) {
    NewFile& file = files.Add(path);
    file.Write(bytes);
    file.Close();
  }

  fs::path dir_;
};

TEST_F(FilesTogether, AllGoIntoPlaceOrNoneDoes) {
  Put("old.png", "old");
  fs::create_hard_link(dir_ / "old.png", dir_ / "same.png");  // tells the very file
  fs::create_directories(dir_ / "kept");
  const auto before = Tree();
  {
    // the last one cannot be renamed into place: a folder took its name
    NewFiles files;
    files.MakeFolder(Path("kept/new/deeper"));
    Add(files, Path("old.png"), "new");
    Add(files, Path("kept/new/deeper/picture.png"), "new");
    Add(files, Path("page.html"), "page");
    fs::create_directories(dir_ / "page.html" / "inside");
    EXPECT_THROW(files.Commit(), std::runtime_error);
  }
  fs::remove(dir_ / "page.html" / "inside");
  fs::remove(dir_ / "page.html");
  EXPECT_EQ(Tree(), before) << "what was replaced is back, nothing new is left";
  EXPECT_TRUE(SameFile(Path("old.png"), Path("same.png"))) << "the very file the user had";

  {
    NewFiles files;
    files.MakeFolder(Path("kept/new/deeper"));
    Add(files, Path("old.png"), "new");
    Add(files, Path("kept/new/deeper/picture.png"), "picture");
    Add(files, Path("page.html"), "page");
    files.Commit();
  }
  EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"kept", "/"},
                                                        {"kept/new", "/"},
                                                        {"kept/new/deeper", "/"},
                                                        {"kept/new/deeper/picture.png", "picture"},
                                                        {"old.png", "new"},
                                                        {"page.html", "page"},
                                                        {"same.png", "old"}}));
}

TEST_F(FilesTogether, DestroyedUncommittedNothingIsLeft) {
  Put("old.png", "old");
  const auto before = Tree();
  {
    NewFiles files;
    files.MakeFolder(Path("new/img"));
    files.MakeFolder(Path("new/img"));  // there already: kept as it is
    Add(files, Path("new/img/picture.png"), "new");
    Add(files, Path("old.png"), "new");
    files.Add(Path("page.html")).Write("half");
  }
  EXPECT_EQ(Tree(), before);
}

#ifndef _WIN32
// While a file's undo step is being noted, the three signals wait, and
// only they; afterwards the thread's mask is as it was.
TEST(InterruptsHeld, HoldsTheInterruptsAlone) {
  sigset_t before, during, after;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &before), 0);
  {
    const files::InterruptsHeld held;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &during);
  }
  ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
  for (int signal = 1; signal < SIGRTMIN; ++signal) {
    const bool interrupt = signal == SIGINT || signal == SIGTERM || signal == SIGHUP;
    EXPECT_EQ(sigismember(&during, signal) == 1, interrupt || sigismember(&before, signal) == 1) << signal;
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
  }
}

// A tool that installed the handler, interrupted while it writes: what it
// wrote aside goes, the folders it made for that go, what it had put in
// place stays, and it ends by the signal. A signal the tool was started to
// ignore stays ignored.
TEST_F(FilesTogether, AnInterruptedToolLeavesNothingOfItsOwn) {
  Put("old.png", "old");
  auto after = Tree();
  after["done.png"] = "done";
  after["done.html"] = "done";
  const struct {
    int signal;
    bool ignored;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGHUP, true}};
  for (const auto& c : cases) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      if (c.ignored) ::signal(c.signal, SIG_IGN);
      RemoveTemporariesOnInterrupt();
      NewFiles done;
      Add(done, Path("done.png"), "done");
      Add(done, Path("done.html"), "done");
      done.Commit();
      NewFiles files;
      files.MakeFolder(Path("new/img"));
      Add(files, Path("new/img/picture.png"), "new");
      NewFile page(Path("page.html"));
      page.Write("half");
      NewFile picture(Path("old.png"));
      ::write(ready[1], "r", 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(child, c.signal);
    if (c.ignored) {
      ::usleep(100'000);
      EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "still running";
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.ignored ? SIGKILL : c.signal);
    if (!c.ignored) {
      EXPECT_EQ(Tree(), after) << c.signal;
    }
  }
}
#endif

}  // namespace
}  // namespace orbuno::platform
