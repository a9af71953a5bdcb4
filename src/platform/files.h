// Files, modules and the user's locale.
#pragma once

#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace orbuno::platform {

// An input/output failure; its text is what the user is shown.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::u16string ModuleFileName(NativeHandle module);

bool FileExists(std::u16string_view path);          // a file, not a folder
std::string ReadFileBytes(std::u16string_view path);  // throws IoError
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
