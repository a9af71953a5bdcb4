// Files written aside under a name of their own and renamed into place.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "imaging.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orbuno::platform {

namespace {

#ifdef _WIN32
constexpr const char* kPathSeparators = "\\/:";
#else
constexpr const char* kPathSeparators = "/";
#endif

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  throw std::runtime_error(std::string(what) + " \"" + path + "\": " + std::strerror(error));
}

// A name no one guesses: the clock, the process and a count, mixed.
std::uint32_t Scramble() {
  static std::atomic<std::uint64_t> count{0};
#ifdef _WIN32
  const std::uint64_t process = GetCurrentProcessId();
#else
  const std::uint64_t process = static_cast<std::uint64_t>(getpid());
#endif
  std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (process << 40) ^ (++count * 0x9E3779B97F4A7C15ull);
  // splitmix64's finaliser
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(x ^ (x >> 31));
}

// Creates the file only where nothing stands: an existing file or link of
// that name is never opened.
int CreateExclusively(const std::string& name) {
#ifdef _WIN32
  return _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
}

bool WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
#ifdef _WIN32
    const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 30));
    const int written = _write(descriptor, bytes.data(), static_cast<unsigned>(chunk));
#else
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
#endif
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool CloseFile(int descriptor) {
#ifdef _WIN32
  return _close(descriptor) == 0;
#else
  return close(descriptor) == 0;
#endif
}

// Replaces what stands at `to` (a link itself, not its target); errno tells
// why it failed.
bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  return false;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

std::string AsideName(const std::string& path) {
  // In the target's folder, and short whatever the target's own name.
  const std::size_t slash = path.find_last_of(kPathSeparators);
  char name[32];
  std::snprintf(name, sizeof name, ".orbuno-%08X.tmp", static_cast<unsigned>(Scramble()));
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + name;
}

NewFile::NewFile(std::string path) : path_(std::move(path)) {
  int error = 0;
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = AsideName(path_);
    descriptor_ = CreateExclusively(temporary_);
    error = errno;
    if (descriptor_ < 0 && error != EEXIST) break;
  }
  if (descriptor_ < 0) {
    temporary_.clear();
    Fail("Cannot create file", path_, error);
  }
}

NewFile::~NewFile() {
  if (temporary_.empty()) return;
  if (descriptor_ >= 0) CloseFile(descriptor_);
  std::remove(temporary_.c_str());
}

void NewFile::Write(std::string_view bytes) {
  if (descriptor_ < 0) Fail("Cannot write file", path_, EBADF);
  if (!WriteAll(descriptor_, bytes)) Fail("Cannot write file", path_, errno);
}

void NewFile::SetPermissions(unsigned mode) {
#ifdef _WIN32
  (void)mode;
#else
  if (descriptor_ < 0) Fail("Cannot write file", path_, EBADF);
  if (fchmod(descriptor_, static_cast<mode_t>(mode)) != 0) Fail("Cannot write file", path_, errno);
#endif
}

void NewFile::Commit() {
  const int descriptor = std::exchange(descriptor_, -1);
  if (descriptor < 0) Fail("Cannot write file", path_, EBADF);
  if (!CloseFile(descriptor) || !RenameOver(temporary_, path_)) Fail("Cannot write file", path_, errno);
  temporary_.clear();
}

void WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  NewFile file(path);
  file.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  file.Commit();
}

}  // namespace orbuno::platform
