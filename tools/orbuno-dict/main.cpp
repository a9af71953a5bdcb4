// orbuno-dict: tells a dictionary author whether a dictionary file is valid,
// and if not, which rule, section and key are at fault.
//
//   orbuno-dict check FILE...
//
// Prints "FILE: valid" or "FILE: not valid: REASON" for each file. Exit
// status: 0 when every file is valid, 1 when one is not, 2 on a usage error.
//
//   orbuno-dict make OUT.ini LANGUAGE=ANSWERS.txt...   (see make.cpp)

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Dictionary.h"
#include "make.h"
#include "platform/console.h"
#include "platform/files/interrupted.h"
#include "platform/text.h"

namespace {

using orbuno::platform::Print;

constexpr int kAllValid = 0;
constexpr int kSomeNotValid = 1;
constexpr int kUsageError = 2;
constexpr std::string_view kUsage =
    "usage: orbuno-dict check FILE...\n"
    "       orbuno-dict make OUT.ini LANGUAGE=ANSWERS.txt [LANGUAGE=ANSWERS.txt ...]";

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole file, or the reason it cannot be read.
std::optional<std::string> ReadFile(const char* path, std::string& error) {
#ifdef _WIN32
  const std::u16string wide = orbuno::platform::FromUtf8(path);
  const std::unique_ptr<std::FILE, FileCloser> file(_wfopen(reinterpret_cast<const wchar_t*>(wide.c_str()), L"rb"));
#else
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
#endif
  if (!file) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 * 1024];
  std::size_t read = 0;
  while ((read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, read);
  if (std::ferror(file.get())) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return bytes;
}

// Checks one file and prints its line; true when it is valid.
bool CheckFile(const char* path) {
  std::string error;
  const auto bytes = ReadFile(path, error);
  if (!bytes) {
    Print(stdout, "%s: not valid: the file cannot be read (%s)\n", path, error.c_str());
    return false;
  }
  const orbuno::engine::DictionaryCheck check = orbuno::engine::CheckDictionary(*bytes);
  if (check.valid)
    Print(stdout, "%s: valid\n", path);
  else
    Print(stdout, "%s: not valid: %s\n", path, check.Reason().c_str());
  return check.valid;
}

}  // namespace

int main(int argc, char** argv) {
  orbuno::platform::RemoveTemporariesOnInterrupt();
  // UTF-8 arguments (from the wide command line on Windows).
  std::vector<std::string> utf8 = orbuno::platform::CommandLineArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& arg : utf8) pointers.push_back(arg.data());
  const std::span<char*> args(pointers);
  if (args.size() >= 2 && std::string_view(args[1]) == "make") return orbuno::dicttool::MakeCommand(args.subspan(2));
  if (args.size() < 3 || std::string_view(args[1]) != "check") {
    std::fprintf(stderr, "%s\n", std::string(kUsage).c_str());
    return kUsageError;
  }
  bool allValid = true;
  for (const char* path : args.subspan(2)) allValid = CheckFile(path) && allValid;
  return allValid ? kAllValid : kSomeNotValid;
}
