// The clip module's file against its own program headers.
#include "platform/posix/clip_module_file.h"

#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orbuno::platform {

namespace {

constexpr unsigned char kNativeClass = __ELF_NATIVE_CLASS == 64 ? ELFCLASS64 : ELFCLASS32;

// Reads exactly `size` bytes at `offset`.
bool ReadAt(int fd, std::uint64_t offset, void* out, std::size_t size) {
  auto* bytes = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, off_t(offset));
    if (got <= 0) return false;
    bytes += got, offset += std::uint64_t(got), size -= std::size_t(got);
  }
  return true;
}

std::string CutShort(const std::string& path, std::uint64_t size, std::uint64_t needed) {
  return path + " is cut short: " + std::to_string(size) + " bytes, its loadable segments need " +
         std::to_string(needed);
}

}  // namespace

std::string SharedObjectUnfit(const std::string& path) {
  // Opened without waiting: a pipe would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return path + " is not a regular file";
  }
  std::string why;
  ElfW(Ehdr) header{};
  if (ReadAt(fd, 0, &header, sizeof header) &&
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == kNativeClass &&
      header.e_phentsize == sizeof(ElfW(Phdr))) {
    const std::uint64_t size = std::uint64_t(status.st_size);
    // At most 65535 headers of a few dozen bytes: read only once they are
    // known to lie inside the file.
    const std::uint64_t tableEnd = std::uint64_t(header.e_phoff) + std::uint64_t(header.e_phnum) * sizeof(ElfW(Phdr));
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (tableEnd > size) {
      why = CutShort(path, size, tableEnd);
    } else if (ReadAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(ElfW(Phdr)))) {
      std::uint64_t needed = 0;
      for (const ElfW(Phdr)& segment : segments)
        if (segment.p_type == PT_LOAD) needed = std::max<std::uint64_t>(needed, segment.p_offset + segment.p_filesz);
      if (needed > size) why = CutShort(path, size, needed);
    }
  }
  ::close(fd);
  return why;
}

}  // namespace orbuno::platform
