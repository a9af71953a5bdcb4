// Memory for HTML trees. While a THtmlArena lives, the nodes, attributes
// and child lists made or grown on its thread take their memory from it, a
// large block at a time. Memory given back serves the next request of its
// size class, so a tree that is written out and freed piece by piece (a log
// line by line) keeps reusing the same memory; the arena frees its blocks
// all at once. Everything made or grown while it lives must therefore be
// destroyed before it. Without an arena the ordinary heap serves.
#pragma once

#include <cstddef>
#include <vector>

namespace orbuno::rtf2html {

class THtmlArena {
 public:
  // Becomes the arena of this thread until it is destroyed. Where the
  // thread has one already, this one stands aside and that one serves.
  THtmlArena();
  ~THtmlArena();
  THtmlArena(const THtmlArena&) = delete;
  THtmlArena& operator=(const THtmlArena&) = delete;

  // Memory from the thread's arena, or from the heap when it has none.
  static void* Allocate(std::size_t size);
  // Gives memory from Allocate back, with the size asked for there. Memory
  // of the arena serves its later requests of that size class.
  static void Free(void* memory, std::size_t size) noexcept;

 private:
  struct Block {
    std::byte* Begin;
    std::byte* End;
  };

  // The size class of a request, whose size it rounds up to the class's:
  // small sizes in steps of the alignment, larger ones in powers of two up
  // to the largest block; SizeClasses for a size past them, which is not
  // kept when given back.
  static constexpr std::size_t SizeClasses = 32;
  static std::size_t ClassOf(std::size_t& size);

  void* Take(std::size_t size);
  void Give(void* memory, std::size_t size) noexcept;
  void AddBlock(std::size_t size);
  static void FreeBlock(const Block& block) noexcept;
  bool Holds(const void* memory) const;

  std::vector<Block> FBlocks;  // in address order
  mutable std::size_t FLastHit = 0;
  std::byte* FNext = nullptr;  // the free part of the newest block
  std::byte* FEnd = nullptr;
  std::size_t FBlockSize;
  void* FFree[SizeClasses] = {};  // per size class, the pieces given back, linked through their first word
};

// An allocator for the containers of tree nodes, backed by THtmlArena.
template <typename T>
struct TArenaAllocator {
  using value_type = T;

  TArenaAllocator() = default;
  template <typename U>
  TArenaAllocator(const TArenaAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(THtmlArena::Allocate(n * sizeof(T))); }
  void deallocate(T* memory, std::size_t n) noexcept { THtmlArena::Free(memory, n * sizeof(T)); }

  template <typename U>
  bool operator==(const TArenaAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace orbuno::rtf2html
