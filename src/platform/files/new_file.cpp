// Files written aside under a name of their own and renamed into place: what
// both systems share.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/files/interrupted.h"
#include "platform/files/new_file.h"
#include "platform/files/new_file_system.h"

namespace orbuno::platform {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path, const std::string& reason) {
  throw std::runtime_error(std::string(what) + " \"" + path + "\": " + reason);
}

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
  Fail(what, path, std::strerror(error));
}

// A name no one guesses: the clock, the process and a count, mixed.
std::uint32_t Scramble() {
  static std::atomic<std::uint64_t> count{0};
  std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (files::ProcessId() << 40) ^ (++count * 0x9E3779B97F4A7C15ull);
  // splitmix64's finaliser
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return static_cast<std::uint32_t>(x ^ (x >> 31));
}

}  // namespace

namespace files {

std::string AsideName(const std::string& path) {
  // In the target's folder, and short whatever the target's own name.
  const std::size_t slash = path.find_last_of(files::kPathSeparators);
  char name[32];
  std::snprintf(name, sizeof name, ".orbuno-%08X.tmp", static_cast<unsigned>(Scramble()));
  return path.substr(0, slash == std::string::npos ? 0 : slash + 1) + name;
}

}  // namespace files

NewFile::NewFile(std::string path, AtLink link) : path_(std::move(path)) {
  if (const std::optional<std::string> refused = NotAFileTarget(path_)) Fail("Cannot write file", path_, *refused);
  target_ = files::WrittenFile(path_, link);
  int error = 0;
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = files::AsideName(target_);
    files::MadeAndRemembered(temporary_.c_str(), [&] {
      descriptor_ = files::CreateExclusively(temporary_);
      error = errno;
      return descriptor_ >= 0;
    });
    if (descriptor_ < 0 && error != EEXIST) break;
  }
  // A constructor that throws runs no destructor: what it made it undoes.
  if (descriptor_ < 0) Fail("Cannot create file", path_, error);
  // Before a byte is written, so that no one reads what the file it
  // replaces would not let them.
  if (!files::KeepOwnerAndMode(descriptor_, target_)) {
    error = errno;
    files::CloseFile(descriptor_);
    files::Undo(temporary_.c_str());
    Fail("Cannot create file", path_, error);
  }
}

NewFile::~NewFile() {
  if (temporary_.empty()) return;
  if (descriptor_ >= 0) files::CloseFile(descriptor_);
  files::Undo(temporary_.c_str());
}

void NewFile::Write(std::string_view bytes) {
  if (descriptor_ < 0) Fail("Cannot write file", path_, EBADF);
  if (!files::WriteAll(descriptor_, bytes)) Fail("Cannot write file", path_, errno);
}

void NewFile::Close() {
  if (temporary_.empty()) Fail("Cannot write file", path_, EBADF);
  const int descriptor = std::exchange(descriptor_, -1);
  if (descriptor >= 0 && !files::CloseFile(descriptor)) Fail("Cannot write file", path_, errno);
}

void NewFile::Place() {
  if (!files::RenameOver(temporary_, target_)) Fail("Cannot write file", path_, errno);
  files::Forget(temporary_.c_str());
  temporary_.clear();
}

void NewFile::Commit() {
  Close();
  Place();
}

}  // namespace orbuno::platform
