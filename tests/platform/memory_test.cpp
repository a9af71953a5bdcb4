// Large buffers: whole, aligned, writable pages; advice that changes no
// byte; containers that cross the large size keep their content.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory/large_buffers.h"

namespace orbuno::platform {
namespace {

TEST(LargeBuffers, AreAlignedWritableAndGoBack) {
  for (const std::size_t size : {LargeBufferSize, 3 * LargeBufferSize + 1, 8 * LargeBufferSize}) {
    auto* buffer = static_cast<unsigned char*>(AllocateLarge(size));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer) % alignof(std::max_align_t), 0u);
    std::memset(buffer, 0xA5, size);
    EXPECT_EQ(buffer[0], 0xA5);
    EXPECT_EQ(buffer[size - 1], 0xA5);
    FreeLarge(buffer, size);
  }
  FreeLarge(nullptr, LargeBufferSize);
}

TEST(LargeBuffers, AdviceKeepsTheBytes) {
  std::string text(5 * LargeBufferSize + 123, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7);
  AdviseLargePages(text.data(), text.size());
  AdviseLargePages(text.data() + 1, 10);  // smaller than a page: nothing to advise
  for (std::size_t i = 0; i < text.size(); i += 4093) ASSERT_EQ(text[i], static_cast<char>(i * 7)) << i;
}

TEST(LargeBuffers, ContainersGrowAcrossTheLargeSize) {
  std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> numbers;
  for (std::uint32_t i = 0; i < LargeBufferSize; ++i) numbers.push_back(i);  // 4 MB at the end
  for (std::uint32_t i = 0; i < LargeBufferSize; i += 997) ASSERT_EQ(numbers[i], i);
  numbers.resize(10);
  numbers.shrink_to_fit();
  EXPECT_EQ(numbers.back(), 9u);
}

}  // namespace
}  // namespace orbuno::platform
