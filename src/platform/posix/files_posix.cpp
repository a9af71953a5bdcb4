/*
 * Reads, writes and appends files, tells module paths, lists file stamps and formats local time on
 * POSIX; every failure is thrown as IoError, naming the action and the native path. UTF-16 paths
 * go to the system through ToAnsi. Each open goes through OpenRegular, which refuses anything but
 * a regular file and never blocks while opening. ReadFileBytes and WriteFileBytes open, work and
 * close in one call, while AppendFile keeps its stream open across Write and Flush until Close or
 * its destructor. Dates and times are formatted by strftime in the environment's locale, which is
 * set once on first use.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/text.h"

namespace orbuno::platform {

namespace {

std::string Native(std::u16string_view path) { return ToAnsi(path); }

// Messages read as the action, the quoted native path, a colon and the reason, for example Cannot
// open file "/tmp/a": followed by the system's words.
[[noreturn]] void Fail(const char* what, std::u16string_view path, const char* reason) {
  throw IoError(std::string(what) + " \"" + Native(path) + "\": " + reason);
}

[[noreturn]] void Fail(const char* what, std::u16string_view path, int error) {
  Fail(what, path, std::strerror(error));
}

// Opens a regular file as a stream. Anything else (a FIFO, a device, a
// folder) is an error, and opening never blocks on it: a FIFO without a
// reader would hold the caller for good.
std::FILE* OpenRegular(std::u16string_view path, int flags, const char* mode, const char* what) {
  const std::string name = Native(path);
  struct stat info;
  // This first check stops a FIFO before open can touch it. A missing path passes here and fails
  // at open with its own errno.
  if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) Fail(what, path, "not a regular file");
  const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) Fail(what, path, errno);
  // Checked again on what was opened, in case the path changed meanwhile.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    Fail(what, path, "not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Blocking mode has already been restored for the stream. fdopen owns fd only when it succeeds,
  // so on failure fd is closed by hand, and the errno saved before close is the one reported.
  std::FILE* file = ::fdopen(fd, mode);
  if (!file) {
    const int error = errno;
    ::close(fd);
    Fail(what, path, error);
  }
  return file;
}

std::u16string FormatTime(const std::tm& local, const char* format) {
  // The user's locale, as the environment sets it.
  static const bool initialised = std::setlocale(LC_TIME, "") != nullptr;
  (void)initialised;
  char buffer[128];
  // strftime returns 0 when the text would not fit in 128 bytes, and the result is then an empty
  // string.
  const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return FromAnsi(std::string_view(buffer, length));
}

}  // namespace

std::u16string ModuleFileName(NativeHandle module) {
  link_map* map = nullptr;
  // A null handle, a failed dlinfo, or a missing or empty name all give an empty string.
  if (!module || dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name ||
      !*map->l_name)
    return u"";
  // The loader keeps the name it was given; a relative one is made absolute,
  // as every path built on it must stay valid from any current folder.
  std::filesystem::path name(map->l_name);
  std::error_code error;
  // If absolute fails, the relative name is returned as it stands.
  if (name.is_relative()) {
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    if (!error) name = absolute.lexically_normal();
  }
  return FromAnsi(name.string());
}

bool FileExists(std::u16string_view path) {
  struct stat info;
  // Only regular files count: a folder or FIFO of that name gives false.
  return ::stat(Native(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ReadFileBytes(std::u16string_view path, std::uint64_t maxBytes) {
  std::FILE* file = OpenRegular(path, O_RDONLY, "rb", "Cannot open file");
  struct stat info;
  // A failed fstat gives size 0.
  const std::uint64_t size = ::fstat(::fileno(file), &info) == 0 ? std::uint64_t(info.st_size) : 0;
  std::string bytes;
  try {
    bytes = ReadOpenFile(file, size, maxBytes);
  } catch (const std::exception& error) {
    std::fclose(file);
    // The stream is closed before Fail throws, since nothing else would close it.
    Fail("Cannot read file", path, error.what());
  }
  // errno is taken before fclose, which may overwrite it.
  const bool failed = std::ferror(file);
  const int error = errno;
  std::fclose(file);
  if (failed) Fail("Cannot read file", path, error);
  return bytes;
}

std::optional<FileStamp> StampOfFile(std::u16string_view path) {
  struct stat info;
  if (::stat(Native(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  constexpr std::int64_t kNano = 1000000000;
  // Both times are in nanoseconds since the epoch. The last field XORs the inode with the device
  // shifted up 32 bits.
  return FileStamp{std::uint64_t(info.st_size), info.st_mtim.tv_sec * kNano + info.st_mtim.tv_nsec,
                   info.st_ctim.tv_sec * kNano + info.st_ctim.tv_nsec,
                   std::uint64_t(info.st_ino) ^ (std::uint64_t(info.st_dev) << 32)};
}

void WriteFileBytes(std::u16string_view path, std::string_view bytes) {
  std::FILE* file = OpenRegular(path, O_WRONLY | O_CREAT | O_TRUNC, "wb", "Cannot create file");
  // An empty write skips fwrite, so CreateEmptyFile only creates or truncates. A short write
  // reports the errno saved here; when only fclose fails, it reports fclose's own errno.
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) Fail("Cannot write file", path, written ? errno : error);
}

void CreateEmptyFile(std::u16string_view path) { WriteFileBytes(path, {}); }

AppendFile::AppendFile(std::u16string_view path) : path_(path) {
  // Appending to an existing file only: a missing file is an error, not created.
  file_ = OpenRegular(path, O_WRONLY, "wb", "Cannot open file");
  // On a failed seek the stream is closed and file_ is nulled before throwing. Because the
  // constructor throws, the destructor never runs.
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    const int error = errno;
    std::fclose(file_);
    file_ = nullptr;
    Fail("Cannot seek in file", path, error);
  }
}

AppendFile::~AppendFile() {
  if (file_) std::fclose(file_);
}

void AppendFile::Write(std::string_view bytes) {
  // After Close, file_ is null, so every further Write or Flush throws with EBADF.
  if (!file_) Fail("File not open", path_, EBADF);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    Fail("Cannot write file", path_, errno);
}

void AppendFile::Flush() {
  if (!file_) Fail("File not open", path_, EBADF);
  if (std::fflush(file_) != 0) Fail("Cannot write file", path_, errno);
}

void AppendFile::Close() {
  if (!file_) return;
  // file_ is cleared before fclose, so a close that fails and throws leaves nothing for the
  // destructor to close a second time.
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) Fail("Cannot write file", path_, errno);
}

std::u16string FormatShortDate(const std::tm& local) { return FormatTime(local, "%x"); }
std::u16string FormatLongTime(const std::tm& local) { return FormatTime(local, "%X"); }

// localtime_r fills a local tm rather than a shared static buffer.
std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace orbuno::platform
