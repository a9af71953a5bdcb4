// Files written aside under a name of their own and renamed into place.
#include <algorithm>
#include <cerrno>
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
#include <unistd.h>
#endif

namespace orbuno::platform {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& path) {
  throw std::runtime_error(std::string(what) + " \"" + path + "\".");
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

// Replaces what stands at `to` (a link itself, not its target).
bool RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

NewFile::NewFile(std::string path) : path_(std::move(path)) {
  // "NAME.part", else "NAME.part1", "NAME.part2", ... whichever is free
  for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
    temporary_ = path_ + ".part" + (attempt == 0 ? std::string() : std::to_string(attempt));
    descriptor_ = CreateExclusively(temporary_);
    if (descriptor_ < 0 && errno != EEXIST) break;
  }
  if (descriptor_ < 0) Fail("Cannot create file", path_);
}

NewFile::~NewFile() {
  if (descriptor_ < 0 && temporary_.empty()) return;
  if (descriptor_ >= 0) CloseFile(descriptor_);
  std::remove(temporary_.c_str());
}

void NewFile::Write(std::string_view bytes) {
  if (descriptor_ < 0 || !WriteAll(descriptor_, bytes)) Fail("Cannot write file", path_);
}

void NewFile::Commit() {
  const int descriptor = std::exchange(descriptor_, -1);
  if (descriptor < 0 || !CloseFile(descriptor) || !RenameOver(temporary_, path_)) Fail("Cannot write file", path_);
  temporary_.clear();
}

void WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  NewFile file(path);
  file.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  file.Commit();
}

}  // namespace orbuno::platform
