#include "large_buffers.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace orbuno::platform {

#ifdef _WIN32

// Large pages need a privilege that a messenger's process does not hold:
// whole pages, committed at once and faulted in as they are touched.
void* AllocateLarge(std::size_t size) {
  void* buffer = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (buffer == nullptr) throw std::bad_alloc();
  return buffer;
}

void FreeLarge(void* buffer, std::size_t) noexcept {
  if (buffer != nullptr) VirtualFree(buffer, 0, MEM_RELEASE);
}

void AdviseLargePages(void*, std::size_t) noexcept {}

#else

namespace {

// The size of a transparent huge page on the platforms we build for.
constexpr std::size_t LargePage = 2 * 1024 * 1024;

std::size_t RoundUp(std::size_t size) { return (size + LargePage - 1) / LargePage * LargePage; }

}  // namespace

// A mapping of whole large pages, aligned to one: one more page is mapped
// and the parts before and after the aligned range are given back.
void* AllocateLarge(std::size_t size) {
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
  if (buffer != nullptr) munmap(buffer, RoundUp(size));
}

void AdviseLargePages(void* begin, std::size_t size) noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(begin);
  const std::uintptr_t first = RoundUp(address);
  if (size < LargePage || first > address + size - LargePage) return;
  const std::uintptr_t last = (address + size) / LargePage * LargePage;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

#endif

}  // namespace orbuno::platform
