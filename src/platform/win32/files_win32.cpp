/*
 * Wraps file reading, writing and appending, plus locale date and time formatting, over C runtime
 * and Win32 calls, turning failures into FileError with the path and a reason text. Before each
 * checked call both the system and the C error states are cleared, so the reason read afterwards
 * belongs to that call: the system's message when it set a code, else strerror of errno. Open,
 * Close and Fail are shared by ReadFileBytes, WriteFileBytes and AppendFile. AppendFile holds an
 * open FILE from construction until Close or destruction.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/win32/win32.h"

namespace orbuno::platform {

using win32::Wide;

namespace {

// Clears the error state before a checked operation, so that a failure reads
// its own error and not an earlier one.
void ClearErrors() {
  SetLastError(0);
  errno = 0;
}

// The failed operation's error: the system's where it set one, else the
// C library's.
std::u16string LastError() {
  const DWORD code = GetLastError();
  const int error = errno;
  return code ? win32::SystemErrorWideText(code) : FromAnsi(std::strerror(error));
}

[[noreturn]] void Fail(const char* what, std::u16string_view path, const std::u16string& reason) {
  throw FileError(what, path, reason);
}

// _wfopen takes wide paths and modes; a null result throws with the caller's `what` and the
// current error.
std::FILE* Open(std::u16string_view path, const wchar_t* mode, const char* what) {
  ClearErrors();
  std::FILE* file = _wfopen(Wide(std::u16string(path)), mode);
  if (!file) Fail(what, path, LastError());
  return file;
}

// Closes the file; returns the reason of the first failure, written or closing.
std::u16string Close(std::FILE* file, bool written) {
  // When not all data was written, the reason is read now, before fclose can change the error
  // state, so a write failure wins over a close failure.
  std::u16string reason = written ? std::u16string() : LastError();
  ClearErrors();
  if (std::fclose(file) != 0 && reason.empty()) reason = LastError();
  return reason;
}

using FormatFunction = int(WINAPI*)(LCID, DWORD, const SYSTEMTIME*, LPCWSTR, LPWSTR, int);

// Copies the tm fields into a SYSTEMTIME (tm years count from 1900, months from 0) and formats
// them in the user's locale. The returned length includes the terminating null, hence length - 1;
// a failure returns 0 and gives an empty string.
std::u16string FormatWith(FormatFunction format, DWORD flags, const std::tm& local) {
  SYSTEMTIME time{};
  time.wYear = WORD(local.tm_year + 1900);
  time.wMonth = WORD(local.tm_mon + 1);
  time.wDayOfWeek = WORD(local.tm_wday);
  time.wDay = WORD(local.tm_mday);
  time.wHour = WORD(local.tm_hour);
  time.wMinute = WORD(local.tm_min);
  time.wSecond = WORD(local.tm_sec);
  wchar_t buffer[128];
  const int length = format(LOCALE_USER_DEFAULT, flags, &time, nullptr, buffer, int(std::size(buffer)));
  return length > 0 ? win32::FromWide(buffer, size_t(length - 1)) : std::u16string();
}

}  // namespace

std::u16string ModuleFileName(NativeHandle module) {
  wchar_t buffer[MAX_PATH + 1] = {};
  GetModuleFileNameW(reinterpret_cast<HMODULE>(module), buffer, DWORD(std::size(buffer)));
  buffer[MAX_PATH] = 0;  // a cut name is not terminated on older systems
  return win32::FromWide(buffer, wcslen(buffer));
}

bool FileExists(std::u16string_view path) {
  const DWORD attributes = GetFileAttributesW(Wide(std::u16string(path)));
  // Directories do not count as files.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ReadFileBytes(std::u16string_view path, std::uint64_t maxBytes) {
  std::FILE* file = Open(path, L"rb", "Cannot open file");
  struct _stat64 info;
  // When _fstat64 fails, 0 is passed to ReadOpenFile as the size.
  const std::uint64_t size = _fstat64(_fileno(file), &info) == 0 ? std::uint64_t(info.st_size) : 0;
  std::string bytes;
  try {
    ClearErrors();
    bytes = ReadOpenFile(file, size, maxBytes);
  } catch (const std::exception& error) {
    // The stream is closed here because Fail throws and nothing else would close it.
    std::fclose(file);
    Fail("Cannot read file", path, FromAnsi(error.what()));
  }
  // A stream error left by reading makes Close report the current error state instead of
  // succeeding.
  const std::u16string reason = Close(file, !std::ferror(file));
  if (!reason.empty()) Fail("Cannot read file", path, reason);
  return bytes;
}

std::optional<FileStamp> StampOfFile(std::u16string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(std::u16string(path)), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  // Joins two 32-bit halves into one 64-bit value, e.g. high 1 and low 2 give 4294967298.
  const auto word = [](DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; };
  // Built from size, last write time, creation time and attributes in that order; the times are
  // raw FILETIME counts of 100-nanosecond ticks.
  return FileStamp{word(data.nFileSizeHigh, data.nFileSizeLow),
                   std::int64_t(word(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime)),
                   std::int64_t(word(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime)),
                   data.dwFileAttributes};
}

void WriteFileBytes(std::u16string_view path, std::string_view bytes) {
  // Mode wb creates the file or truncates an existing one.
  std::FILE* file = Open(path, L"wb", "Cannot create file");
  ClearErrors();
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const std::u16string reason = Close(file, written);
  if (!reason.empty()) Fail("Cannot write file", path, reason);
}

// Writing zero bytes leaves an existing file empty.
void CreateEmptyFile(std::u16string_view path) { WriteFileBytes(path, {}); }

AppendFile::AppendFile(std::u16string_view path) : path_(path) {
  // Appending to an existing file only: a missing file is an error, not created.
  file_ = Open(path, L"r+b", "Cannot open file");
  ClearErrors();
  // On a seek failure the file is closed and file_ nulled before throwing, since a throwing
  // constructor runs no destructor.
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    const std::u16string reason = LastError();
    std::fclose(file_);
    file_ = nullptr;
    Fail("Cannot seek in file", path, reason);
  }
}

AppendFile::~AppendFile() {
  if (file_) std::fclose(file_);
}

void AppendFile::Write(std::string_view bytes) {
  // Write and Flush after Close throw rather than use a null stream.
  if (!file_) Fail("Cannot write file", path_, u"the file is not open");
  ClearErrors();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    Fail("Cannot write file", path_, LastError());
}

void AppendFile::Flush() {
  if (!file_) Fail("Cannot write file", path_, u"the file is not open");
  ClearErrors();
  if (std::fflush(file_) != 0) Fail("Cannot write file", path_, LastError());
}

void AppendFile::Close() {
  if (!file_) return;
  // file_ is cleared before closing, so a close that throws is not followed by a second fclose in
  // the destructor.
  std::FILE* file = file_;
  file_ = nullptr;
  // Qualified to reach the namespace helper rather than this member function.
  const std::u16string reason = platform::Close(file, true);
  if (!reason.empty()) Fail("Cannot write file", path_, reason);
}

std::u16string FormatShortDate(const std::tm& local) {
  return FormatWith(GetDateFormatW, DATE_SHORTDATE, local);
}

std::u16string FormatLongTime(const std::tm& local) { return FormatWith(GetTimeFormatW, 0, local); }

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_s fills a caller-owned tm instead of a shared static buffer.
  localtime_s(&local, &now);
  return local;
}

}  // namespace orbuno::platform
