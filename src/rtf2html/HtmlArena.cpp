#include "rtf2html/HtmlArena.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>

#include "platform/memory/large_buffers.h"

// Under AddressSanitizer the pieces given back are poisoned until they
// serve again, so that a node used after its deletion is caught as it would
// be on the heap.
#if defined(__SANITIZE_ADDRESS__)
#define ORBUNO_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORBUNO_ARENA_POISON 1
#endif
#endif
#ifdef ORBUNO_ARENA_POISON
#include <sanitizer/asan_interface.h>
#define ARENA_POISON(memory, size) ASAN_POISON_MEMORY_REGION(memory, size)
#define ARENA_UNPOISON(memory, size) ASAN_UNPOISON_MEMORY_REGION(memory, size)
#else
#define ARENA_POISON(memory, size) ((void)(memory), (void)(size))
#define ARENA_UNPOISON(memory, size) ((void)(memory), (void)(size))
#endif

namespace orbuno::rtf2html {

namespace {

thread_local THtmlArena* ThreadArena = nullptr;

// Blocks grow from the first size to the largest as the tree grows.
constexpr std::size_t FirstBlockSize = 64 * 1024;
constexpr std::size_t LargestBlockSize = 4 * 1024 * 1024;

// Everything handed out keeps the alignment operator new promises.
constexpr std::size_t Alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

std::size_t RoundUp(std::size_t size) { return (size + Alignment - 1) / Alignment * Alignment; }

// Pieces given back are kept by size class: up to SmallClassLimit in steps
// of the alignment (the nodes), then in powers of two (child lists).
constexpr std::size_t SmallClassLimit = 16 * Alignment;
constexpr std::size_t LargestClassSize = 4 * 1024 * 1024;

}  // namespace

THtmlArena::THtmlArena() : FBlockSize(FirstBlockSize) {
  if (ThreadArena == nullptr) ThreadArena = this;
}

THtmlArena::~THtmlArena() {
  if (ThreadArena == this) ThreadArena = nullptr;
  for (const Block& block : FBlocks) FreeBlock(block);
}

void* THtmlArena::Allocate(std::size_t size) {
  return ThreadArena != nullptr ? ThreadArena->Take(size) : ::operator new(size);
}

void THtmlArena::Free(void* memory, std::size_t size) noexcept {
  if (memory == nullptr) return;
  if (ThreadArena == nullptr || !ThreadArena->Holds(memory)) return ::operator delete(memory);
  ThreadArena->Give(memory, size);
}

std::size_t THtmlArena::ClassOf(std::size_t& size) {
  static_assert(SmallClassLimit / Alignment + 16 <= SizeClasses, "room for every class");
  size = RoundUp(std::max<std::size_t>(size, 1));
  if (size <= SmallClassLimit) return size / Alignment - 1;
  if (size > LargestClassSize) return SizeClasses;  // not kept
  std::size_t classSize = 2 * SmallClassLimit;
  std::size_t sizeClass = SmallClassLimit / Alignment;
  while (classSize < size) {
    classSize *= 2;
    ++sizeClass;
  }
  size = classSize;
  return sizeClass;
}

void* THtmlArena::Take(std::size_t size) {
  const std::size_t sizeClass = ClassOf(size);
  if (sizeClass < SizeClasses && FFree[sizeClass] != nullptr) {
    void* memory = FFree[sizeClass];
    ARENA_UNPOISON(memory, size);
    FFree[sizeClass] = *static_cast<void**>(memory);
    return memory;
  }
  if (static_cast<std::size_t>(FEnd - FNext) < size) AddBlock(size);
  void* memory = FNext;
  FNext += size;
  return memory;
}

void THtmlArena::Give(void* memory, std::size_t size) noexcept {
  const std::size_t sizeClass = ClassOf(size);
  if (sizeClass >= SizeClasses) return;  // stays unused until the arena goes
  *static_cast<void**>(memory) = FFree[sizeClass];
  FFree[sizeClass] = memory;
  ARENA_POISON(memory, size);
}

void THtmlArena::AddBlock(std::size_t size) {
  const std::size_t blockSize = std::max(size, FBlockSize);
  FBlocks.reserve(FBlocks.size() + 1);
  FBlockSize = std::min(FBlockSize * 2, LargestBlockSize);
  // the large blocks are filled soon after: the system may back them with
  // large pages, which fault in at a fraction of the cost
  auto* begin = static_cast<std::byte*>(blockSize >= platform::LargeBufferSize ? platform::AllocateLarge(blockSize)
                                                                                : ::operator new(blockSize));
  const Block block{begin, begin + blockSize};
  FBlocks.insert(std::upper_bound(FBlocks.begin(), FBlocks.end(), block,
                                  [](const Block& a, const Block& b) { return std::less<>()(a.Begin, b.Begin); }),
                 block);
  FNext = block.Begin;
  FEnd = block.End;
}

void THtmlArena::FreeBlock(const Block& block) noexcept {
  const auto size = static_cast<std::size_t>(block.End - block.Begin);
  ARENA_UNPOISON(block.Begin, size);
  if (size >= platform::LargeBufferSize) {
    platform::FreeLarge(block.Begin, size);
  } else {
    ::operator delete(block.Begin);
  }
}

bool THtmlArena::Holds(const void* memory) const {
  const auto* address = static_cast<const std::byte*>(memory);
  auto inside = [&](const Block& block) {
    return !std::less<>()(address, block.Begin) && std::less<>()(address, block.End);
  };
  // Trees are freed in about the order they were built: try the block of
  // the last hit first.
  if (FLastHit < FBlocks.size() && inside(FBlocks[FLastHit])) return true;
  auto after = std::upper_bound(FBlocks.begin(), FBlocks.end(), address,
                                [](const std::byte* a, const Block& block) { return std::less<>()(a, block.Begin); });
  if (after == FBlocks.begin() || !inside(*std::prev(after))) return false;
  FLastHit = static_cast<std::size_t>(std::prev(after) - FBlocks.begin());
  return true;
}

}  // namespace orbuno::rtf2html
