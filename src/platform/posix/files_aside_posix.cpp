#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/files/new_file.h"
#include "platform/text.h"

namespace orbuno::platform {

void CheckTarget(std::u16string_view path, std::initializer_list<std::u16string_view> inputs) {
  const std::string target = ToAnsi(path);
  if (const std::optional<std::string> refused = NotAFileTarget(target))
    throw IoError("Cannot write file \"" + target + "\": " + *refused);
  // What the user could not open for writing is not replaced behind their
  // back; the system tells why, in its own words.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS))
    throw IoError("Cannot write file \"" + target + "\": " + std::strerror(errno));
  for (const std::u16string_view input : inputs)
    if (SameFile(target, ToAnsi(input)))
      throw IoError("Cannot write file \"" + target + "\": it is the input \"" + ToAnsi(input) + "\"");
  // Whether its folder is there and takes a new file is told honestly by
  // making one there, as the write will, and removing it.
  try {
    NewFile probe(target, AtLink::kWriteThrough);
  } catch (const std::runtime_error& failure) {
    throw IoError(failure.what());
  }
}

void WriteFileAside(std::u16string_view path, const std::function<void(const FileWriter&)>& produce) {
  CheckTarget(path);
  const std::string target = ToAnsi(path);
  std::optional<NewFile> file;
  std::string error;  // the first write error; later pieces are not written
  try {
    file.emplace(target, AtLink::kWriteThrough);
  } catch (const std::runtime_error& failure) {
    throw IoError(failure.what());
  }
  const FileWriter write = [&](std::string_view bytes) {
    if (!error.empty()) return;
    try {
      file->Write(bytes);
    } catch (const std::runtime_error& failure) {
      error = failure.what();
    }
  };
  produce(write);  // what it raises passes on; the file aside goes with `file`
  if (!error.empty()) throw IoError(error);
  try {
    file->Commit();
  } catch (const std::runtime_error& failure) {
    throw IoError(failure.what());
  }
}

}  // namespace orbuno::platform
