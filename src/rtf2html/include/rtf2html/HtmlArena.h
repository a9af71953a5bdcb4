// Memory for HTML trees. While a THtmlArena lives, the nodes, attributes
// and child lists made or grown on its thread take their memory from it, a
// large block at a time, and giving it back costs nothing: the arena frees
// it all at once. Everything made or grown while it lives must therefore be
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
  // Gives memory from Allocate back; memory of the arena stays until the
  // arena goes.
  static void Free(void* memory) noexcept;

 private:
  struct Block {
    std::byte* Begin;
    std::byte* End;
  };

  void* Take(std::size_t size);
  void AddBlock(std::size_t size);
  static void FreeBlock(const Block& block) noexcept;
  bool Holds(const void* memory) const;

  std::vector<Block> FBlocks;  // in address order
  mutable std::size_t FLastHit = 0;
  std::byte* FNext = nullptr;  // the free part of the newest block
  std::byte* FEnd = nullptr;
  std::size_t FBlockSize;
};

// An allocator for the containers of tree nodes, backed by THtmlArena.
template <typename T>
struct TArenaAllocator {
  using value_type = T;

  TArenaAllocator() = default;
  template <typename U>
  TArenaAllocator(const TArenaAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(THtmlArena::Allocate(n * sizeof(T))); }
  void deallocate(T* memory, std::size_t) noexcept { THtmlArena::Free(memory); }

  template <typename U>
  bool operator==(const TArenaAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace orbuno::rtf2html
