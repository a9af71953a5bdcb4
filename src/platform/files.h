// Files, modules and the user's locale.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "platform/types.h"

namespace orbuno::platform {

// An input/output failure; its text is what the user is shown. It keeps
// the wide text, so that a file's name comes out whole (see WideTextError).
class IoError : public WideTextError {
 public:
  explicit IoError(std::u16string text) : WideTextError(std::move(text)) {}
  // Text in the ANSI code page.
  explicit IoError(const std::string& text) : WideTextError(text, FromAnsi(text)) {}
};

// The failure of an operation on a file, told as `WHAT "PATH": REASON`.
IoError FileError(std::string_view what, std::u16string_view path, std::u16string_view reason);

std::u16string ModuleFileName(NativeHandle module);

bool FileExists(std::u16string_view path);          // a file, not a folder
// The whole file; throws IoError, and before reading anything when the file
// holds more than `maxBytes`.
std::string ReadFileBytes(std::u16string_view path,
                          std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// What is left of an open file, up to `maxBytes`; `size` is the file's size
// as the system gives it. A file past the limit throws IoError with the
// reason alone, before more than the limit is read.
std::string ReadOpenFile(std::FILE* file, std::uint64_t size, std::uint64_t maxBytes);

// The reason a file larger than `maxBytes` is refused: "it is larger than 4 MB".
inline std::string TooLargeReason(std::uint64_t maxBytes) {
  constexpr std::uint64_t kMegabyte = 1024 * 1024;
  return "it is larger than " + (maxBytes % kMegabyte == 0 ? std::to_string(maxBytes / kMegabyte) + " MB"
                                                            : std::to_string(maxBytes) + " bytes");
}

// What tells a file's content apart from an earlier state without reading
// it: its size, when it was last written and last changed (its permissions
// included, where the system keeps that), and which file it is.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t written = 0;  // in the system's own unit
  std::int64_t changed = 0;
  std::uint64_t id = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file; nothing when there is none or it cannot be asked.
std::optional<FileStamp> StampOfFile(std::u16string_view path);
void WriteFileBytes(std::u16string_view path, std::string_view bytes);  // throws IoError
void CreateEmptyFile(std::u16string_view path);     // throws IoError

// A file opened for appending; every operation is checked and throws IoError.
class AppendFile {
 public:
  explicit AppendFile(std::u16string_view path);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  void Write(std::string_view bytes);
  void Flush();
  void Close();

 private:
  std::u16string path_;
  std::FILE* file_ = nullptr;
};

// Local time in the user's short date and long time formats.
std::u16string FormatShortDate(const std::tm& local);
std::u16string FormatLongTime(const std::tm& local);
std::tm LocalNow();

}  // namespace orbuno::platform
