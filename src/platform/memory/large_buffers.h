// Large buffers that a task fills soon after taking them (a converter's
// element list, the blocks of its tree, its output). Where the system backs
// memory with large pages on request (Linux with transparent huge pages on
// "always" or "madvise"), they are mappings of whole huge pages, so that
// filling one costs a page fault per two megabytes instead of one per four
// kilobytes. Elsewhere (Windows, huge pages switched off) they come from
// the heap like any other memory.
#pragma once

#include <cstddef>
#include <new>

namespace orbuno::platform {

// The size from which a buffer counts as large.
inline constexpr std::size_t LargeBufferSize = 1024 * 1024;

// At least `size` bytes, aligned for any object. Raises std::bad_alloc.
void* AllocateLarge(std::size_t size);
// Gives back a buffer from AllocateLarge; `size` as asked for.
void FreeLarge(void* buffer, std::size_t size) noexcept;

// Tells the system that the memory at [begin, begin + size), which this
// process took from its heap, will be filled soon: the large pages wholly
// inside it may be backed as large pages. Nothing else changes.
void AdviseLargePages(void* begin, std::size_t size) noexcept;

// An allocator for containers that may grow large: from LargeBufferSize
// on, their storage comes from AllocateLarge, below it from the heap.
template <typename T>
struct LargeAllocator {
  using value_type = T;

  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    const std::size_t size = n * sizeof(T);
    return static_cast<T*>(size >= LargeBufferSize ? AllocateLarge(size) : ::operator new(size));
  }
  void deallocate(T* memory, std::size_t n) noexcept {
    const std::size_t size = n * sizeof(T);
    if (size >= LargeBufferSize) {
      FreeLarge(memory, size);
    } else {
      ::operator delete(memory);
    }
  }

  template <typename U>
  bool operator==(const LargeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace orbuno::platform
