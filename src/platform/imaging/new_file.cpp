// Files written aside under a name of their own and renamed into place.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "new_file.h"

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

[[noreturn]] void Fail(const char* what, const std::string& path, const std::string& reason) {
  throw std::runtime_error(std::string(what) + " \"" + path + "\": " + reason);
}

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  Fail(what, path, std::strerror(error));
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

#ifdef _WIN32
// A path in the ANSI code page, as the other calls here take it, for the
// calls that take wide text only.
std::wstring Widen(const std::string& path) {
  const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
  return wide;
}

// The volume and index of the file at `path`, links followed; nothing where
// there is none. Opened without any access, nothing is read or written.
std::optional<BY_HANDLE_FILE_INFORMATION> Identity(const wchar_t* path) {
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return information;
}

// The file a new one replaces: the path itself (a link there is replaced).
std::string WrittenFile(const std::string& path, AtLink) { return path; }
#else
// The file a new one replaces. Written through, a link that leads to a
// regular file gives that file, by the system's rules for following links
// in shared folders (`stat` follows it); anything else at the path is
// replaced itself (NotAFileTarget refused links to anything but a file).
std::string WrittenFile(const std::string& path, AtLink link) {
  struct stat info;
  if (link == AtLink::kReplace || lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) ||
      stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return path;
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}
#endif

}  // namespace

#ifdef _WIN32
std::optional<std::string> NotAFileTarget(const wchar_t* path) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return "it is a folder";
  // Devices (NUL, CON, COM1) and pipes are told by the type of a handle
  // opened without any access.
  HANDLE file =
      CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  if (type == FILE_TYPE_CHAR) return "it is a device";
  if (type == FILE_TYPE_PIPE) return "it is a pipe";
  return std::nullopt;
}

bool SameFile(const wchar_t* first, const wchar_t* second) {
  const auto one = Identity(first), other = Identity(second);
  return one && other && one->dwVolumeSerialNumber == other->dwVolumeSerialNumber &&
         one->nFileIndexHigh == other->nFileIndexHigh && one->nFileIndexLow == other->nFileIndexLow;
}

std::optional<std::string> NotAFileTarget(const std::string& path) { return NotAFileTarget(Widen(path).c_str()); }

bool SameFile(const std::string& first, const std::string& second) {
  return SameFile(Widen(first).c_str(), Widen(second).c_str());
}
#else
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
#endif

std::string AsideName(const std::string& path) {
  // In the target's folder, and short whatever the target's own name.
  const std::size_t slash = path.find_last_of(kPathSeparators);
  char name[32];
  std::snprintf(name, sizeof name, ".orbuno-%08X.tmp", static_cast<unsigned>(Scramble()));
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + name;
}

NewFile::NewFile(std::string path, AtLink link) : path_(std::move(path)) {
  if (const std::optional<std::string> refused = NotAFileTarget(path_)) Fail("Cannot write file", path_, *refused);
  target_ = WrittenFile(path_, link);
  int error = 0;
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = AsideName(target_);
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
  if (!CloseFile(descriptor) || !RenameOver(temporary_, target_)) Fail("Cannot write file", path_, errno);
  temporary_.clear();
}

void WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  NewFile file(path);
  file.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  file.Commit();
}

}  // namespace orbuno::platform
