#include "large_buffers.h"

#include <cstdint>

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#endif

namespace orbuno::platform {

#ifdef __linux__

namespace {

// The size of a transparent huge page on the platforms we build for.
constexpr std::size_t LargePage = 2 * 1024 * 1024;

std::size_t RoundUp(std::size_t size) { return (size + LargePage - 1) / LargePage * LargePage; }

// Whether the system backs memory with huge pages on request: not where
// they are switched off for the system or for this process. Without them,
// the heap serves large buffers too, as it keeps freed memory for the next
// ones, while a mapping of our own would have to be faulted in anew.
bool HugePagesOnRequest() {
  static const bool available = [] {
    if (prctl(PR_GET_THP_DISABLE, 0, 0, 0, 0) == 1) return false;
    const int file = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    char mode[128] = {};
    const ssize_t length = read(file, mode, sizeof mode - 1);
    close(file);
    if (length <= 0) return false;
    return std::strstr(mode, "[always]") != nullptr || std::strstr(mode, "[madvise]") != nullptr;
  }();
  return available;
}

}  // namespace

// A mapping of whole large pages, aligned to one: one more page is mapped
// and the parts before and after the aligned range are given back.
void* AllocateLarge(std::size_t size) {
  if (!HugePagesOnRequest()) return ::operator new(size);
  if (size > SIZE_MAX - 2 * LargePage) throw std::bad_alloc();
  const std::size_t length = RoundUp(size);
  void* mapped = mmap(nullptr, length + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<std::byte*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  std::byte* aligned = start + (RoundUp(address) - address);
  if (aligned != start) munmap(start, static_cast<std::size_t>(aligned - start));
  std::byte* end = start + length + LargePage;
  if (aligned + length != end) munmap(aligned + length, static_cast<std::size_t>(end - (aligned + length)));
  madvise(aligned, length, MADV_HUGEPAGE);  // a hint: where refused, small pages serve
  return aligned;
}

void FreeLarge(void* buffer, std::size_t size) noexcept {
  if (!HugePagesOnRequest()) return ::operator delete(buffer);
  if (buffer != nullptr) munmap(buffer, RoundUp(size));
}

void AdviseLargePages(void* begin, std::size_t size) noexcept {
  if (!HugePagesOnRequest()) return;
  const auto address = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t first = RoundUp(address);
  if (size < LargePage || first > address + size - LargePage) return;
  const std::uintptr_t last = (address + size) / LargePage * LargePage;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#else

// Large pages need a privilege that a messenger's process does not hold
// (Windows), or the system gives none on request: the heap serves, as for
// any buffer.
void* AllocateLarge(std::size_t size) { return ::operator new(size); }

void FreeLarge(void* buffer, std::size_t) noexcept { ::operator delete(buffer); }

void AdviseLargePages(void*, std::size_t) noexcept {}

#endif

}  // namespace orbuno::platform
