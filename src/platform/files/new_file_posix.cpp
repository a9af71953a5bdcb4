// Writing files aside: the POSIX half.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/files/new_file_system.h"

namespace orbuno::platform {

namespace files {

const char* const kPathSeparators = "/";

std::uint64_t ProcessId() { return static_cast<std::uint64_t>(getpid()); }

int CreateExclusively(const std::string& name) {
  return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

bool SetMode(int descriptor, unsigned mode) { return fchmod(descriptor, static_cast<mode_t>(mode)) == 0; }

bool RenameOver(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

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

bool SameFile(const std::string& first, const std::string& second) {
  struct stat one, other;
  return stat(first.c_str(), &one) == 0 && stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

}  // namespace orbuno::platform
