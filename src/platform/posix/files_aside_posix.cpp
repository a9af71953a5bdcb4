#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/imaging/imaging.h"
#include "platform/text.h"

namespace orbuno::platform {

void WriteFileAside(std::u16string_view path, const std::function<void(const FileWriter&)>& produce) {
  const std::string target = ToAnsi(path);
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  // What the user could not open for writing is not replaced behind their back.
  if (exists && !S_ISDIR(existing.st_mode) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS))
    throw IoError("\"" + target + "\" is read-only");
  std::optional<NewFile> file;
  std::string error;  // the first write error; later pieces are not written
  try {
    file.emplace(target);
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
    // A file it replaces lends its permissions (without set-id bits); a
    // device, a pipe or nothing at all leaves those of a new file.
    if (exists && S_ISREG(existing.st_mode)) file->SetPermissions(existing.st_mode & 0777);
    file->Commit();
  } catch (const std::runtime_error& failure) {
    throw IoError(failure.what());
  }
}

}  // namespace orbuno::platform
