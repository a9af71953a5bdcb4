#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/files_aside.h"
#include "platform/text.h"

namespace orbuno::platform {

void WriteFileAside(std::u16string_view path, const std::function<void(const FileWriter&)>& produce) {
  const std::string target = ToAnsi(path);
  std::string aside = target + ".XXXXXX";
  const int fd = ::mkstemp(aside.data());
  if (fd < 0) throw IoError("Cannot create file \"" + target + "\": " + std::strerror(errno));
  int error = 0;  // the first write error; later pieces are not written
  const FileWriter write = [&](std::string_view bytes) {
    for (size_t done = 0; done < bytes.size() && !error;) {
      const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (wrote < 0 && errno != EINTR) error = errno;
      if (wrote > 0) done += size_t(wrote);
    }
  };
  try {
    produce(write);
  } catch (...) {
    ::close(fd);
    ::unlink(aside.c_str());
    throw;
  }
  if (::close(fd) != 0 && !error) error = errno;
  // The file keeps the permissions it had; a new one gets those a plain create gives.
  struct stat existing;
  mode_t mode;
  if (::stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (!error && ::chmod(aside.c_str(), mode) != 0) error = errno;
  if (!error && ::rename(aside.c_str(), target.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(aside.c_str());
    throw IoError("Cannot write file \"" + target + "\": " + std::strerror(error));
  }
}

}  // namespace orbuno::platform
