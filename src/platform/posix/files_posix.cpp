#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"

namespace orbuno::platform {

namespace {

std::string Native(std::u16string_view path) { return ToAnsi(path); }

[[noreturn]] void Fail(const char* what, std::u16string_view path, int error) {
  throw IoError(std::string(what) + " \"" + Native(path) + "\": " + std::strerror(error));
}

std::u16string FormatTime(const std::tm& local, const char* format) {
  // The user's locale, as the environment sets it.
  static const bool initialised = std::setlocale(LC_TIME, "") != nullptr;
  (void)initialised;
  char buffer[128];
  const size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return FromAnsi(std::string_view(buffer, length));
}

}  // namespace

std::u16string ModuleFileName(NativeHandle module) {
  link_map* map = nullptr;
  if (module && dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) == 0 && map &&
      map->l_name)
    return FromAnsi(map->l_name);
  return u"";
}

bool FileExists(std::u16string_view path) {
  struct stat info;
  return ::stat(Native(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ReadFileBytes(std::u16string_view path) {
  std::FILE* file = std::fopen(Native(path).c_str(), "rb");
  if (!file) Fail("Cannot open file", path, errno);
  std::string bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file);
  const int error = errno;
  std::fclose(file);
  if (failed) Fail("Cannot read file", path, error);
  return bytes;
}

void WriteFileBytes(std::u16string_view path, std::string_view bytes) {
  std::FILE* file = std::fopen(Native(path).c_str(), "wb");
  if (!file) Fail("Cannot create file", path, errno);
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int error = errno;
  if (std::fclose(file) != 0 || !written) Fail("Cannot write file", path, written ? errno : error);
}

void CreateEmptyFile(std::u16string_view path) { WriteFileBytes(path, {}); }

AppendFile::AppendFile(std::u16string_view path) : path_(path) {
  // Appending to an existing file only: a missing file is an error, not created.
  file_ = std::fopen(Native(path).c_str(), "r+b");
  if (!file_) Fail("Cannot open file", path, errno);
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
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) Fail("Cannot write file", path_, errno);
}

std::u16string FormatShortDate(const std::tm& local) { return FormatTime(local, "%x"); }
std::u16string FormatLongTime(const std::tm& local) { return FormatTime(local, "%X"); }

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace orbuno::platform
