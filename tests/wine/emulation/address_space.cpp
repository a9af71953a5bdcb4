// How much address space a 32-bit process gets, without the plug-in: commits
// blocks of 4 MB (the size in which Wine's heap grows) until the system
// refuses one or 1536 MB are held, and prints "MB N" (what it got). A 32-bit
// process on Windows, or under Wine where it runs natively, gets all 1536 MB.
// Exit status: 0.
#include <windows.h>

#include <cstdio>

int main() {
  constexpr SIZE_T kBlock = 4u << 20;
  constexpr int kMostBlocks = 1536 / 4;
  int blocks = 0;
  while (blocks < kMostBlocks && VirtualAlloc(nullptr, kBlock, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)) ++blocks;
  std::printf("MB %d\n", blocks * 4);
  return 0;
}
