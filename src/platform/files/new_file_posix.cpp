// Writing files aside: the POSIX half.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/files/interrupted.h"
#include "platform/files/new_file_system.h"

namespace orbuno::platform {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t Interrupts() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

extern "C" void OnInterrupt(int signal) {
  const int error = errno;
  files::UndoAll();
  errno = error;
  // The action is the default again (SA_RESETHAND), and the signal, held
  // while this handler runs, ends the program as it returns.
  raise(signal);
}

// A path as its folder, opened, and its name there. Calls relative to the
// folder take any path the system takes whole, though the temporary name
// beside it would make a path longer than the system takes.
class InFolder {
 public:
  explicit InFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
      name_ = path;
      return;
    }
    name_ = path.substr(slash + 1);
    folder_ = open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  ~InFolder() {
    if (folder_ >= 0) close(folder_);
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

  // False, with errno, when the folder cannot be opened.
  bool Opened() const { return folder_ != -1; }
  int Folder() const { return folder_; }
  const char* Name() const { return name_.c_str(); }

 private:
  int folder_ = AT_FDCWD;
  std::string name_;
};

}  // namespace

void RemoveTemporariesOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_mask = Interrupts();
  action.sa_flags = SA_RESETHAND;
  for (const int signal : kInterrupts) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
      sigaction(signal, &action, nullptr);
  }
}

namespace files {

InterruptsHeld::InterruptsHeld() {
  const sigset_t held = Interrupts();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

InterruptsHeld::~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

namespace {

void RunStepAt(int folder, const char* name, int restoreFolder, const char* restore, bool isFolder) {
  if (restore != nullptr) {
    renameat(folder, name, restoreFolder, restore);
    unlinkat(folder, name, 0);  // still there when both were names of one file
  } else {
    unlinkat(folder, name, isFolder ? AT_REMOVEDIR : 0);
  }
}

}  // namespace

void RunStep(const char* path, const char* restore, bool folder) {
  RunStepAt(AT_FDCWD, path, AT_FDCWD, restore, folder);
}

void RunStepAnyLength(const char* path, const char* restore, bool folder) {
  const InFolder at(path), back(restore != nullptr ? restore : path);
  if (at.Opened() && back.Opened())
    RunStepAt(at.Folder(), at.Name(), back.Folder(), restore != nullptr ? back.Name() : nullptr, folder);
}

bool LinkFile(const std::string& from, const std::string& to) {
  return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0;
}

std::uint64_t ProcessId() { return static_cast<std::uint64_t>(getpid()); }

int CreateExclusively(const std::string& name) {
  const InFolder in(name);
  if (!in.Opened()) return -1;
  return openat(in.Folder(), in.Name(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool CloseFile(int descriptor) { return close(descriptor) == 0; }

bool KeepOwnerAndMode(int descriptor, const std::string& replaced) {
  struct stat old;
  {
    const InFolder in(replaced);
    if (!in.Opened() || fstatat(in.Folder(), in.Name(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
      return true;
  }
  mode_t mode = old.st_mode & 0777;
  // Another owner is root's to give; a group, its members'. Where the old
  // group cannot be given, the new file's group gets what others got, so
  // that the user's own group is let in no further than anyone.
  if (fchown(descriptor, old.st_uid, old.st_gid) != 0 && fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) != 0)
    mode = (mode & 0707) | ((mode & 07) << 3);
  return fchmod(descriptor, mode) == 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
  const InFolder source(from), target(to);
  return source.Opened() && target.Opened() &&
         renameat(source.Folder(), source.Name(), target.Folder(), target.Name()) == 0;
}

// Written through, a link that leads to a regular file gives that file, by
// the system's rules for following links in shared folders (`stat` follows
// it); anything else at the path is replaced itself (NotAFileTarget refused
// links to anything but a file).
std::string WrittenFile(const std::string& path, AtLink link) {
  struct stat info;
  if (link == AtLink::kReplace || lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) ||
      stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return path;
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

std::filesystem::path SystemPath(const std::string& path) { return path; }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

}  // namespace files

std::optional<std::string> NotAFileTarget(const std::string& path) {
  struct stat info;
  // Nothing there (a link to nothing included), or nothing the system tells:
  // creating the file gives the reason.
  if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
  if (S_ISDIR(info.st_mode)) return "it is a folder";
  if (S_ISFIFO(info.st_mode)) return "it is a pipe";
  if (S_ISSOCK(info.st_mode)) return "it is a socket";
  return "it is a device";
}

namespace {

bool Same(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

}  // namespace

bool SameFile(const std::string& first, const std::string& second) {
  struct stat one, other;
  return stat(first.c_str(), &one) == 0 && stat(second.c_str(), &other) == 0 && Same(one, other);
}

bool IsStandardInput(const std::string& path) {
  struct stat input, file;
  return fstat(STDIN_FILENO, &input) == 0 && S_ISREG(input.st_mode) && stat(path.c_str(), &file) == 0 &&
         Same(input, file);
}

}  // namespace orbuno::platform
