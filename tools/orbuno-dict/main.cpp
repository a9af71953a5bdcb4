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
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/Dictionary.h"
#include "make.h"

namespace {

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
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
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
    std::cout << path << ": not valid: the file cannot be read (" << error << ")\n";
    return false;
  }
  const orbuno::engine::DictionaryCheck check = orbuno::engine::CheckDictionary(*bytes);
  if (check.valid) {
    std::cout << path << ": valid\n";
  } else {
    std::cout << path << ": not valid: " << check.Reason() << '\n';
  }
  return check.valid;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  if (args.size() >= 2 && std::string_view(args[1]) == "make") return orbuno::dicttool::MakeCommand(args.subspan(2));
  if (args.size() < 3 || std::string_view(args[1]) != "check") {
    std::cerr << kUsage << '\n';
    return kUsageError;
  }
  bool allValid = true;
  for (const char* path : args.subspan(2)) allValid = CheckFile(path) && allValid;
  return allValid ? kAllValid : kSomeNotValid;
}
