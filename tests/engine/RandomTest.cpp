/*
 * Checks engine Random's Below: Below(0) and Below(1) both give 0, two generators with one seed
 * draw the same sequence, draws over six values pass a chi-square test, and draws over 3 * 2^30
 * show no modulo bias. Fixed seeds make every run draw the same numbers.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orbuno::engine {
namespace {

TEST(RandomTest, BelowZeroAndOneIsZero) {
  Random random(3);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(random.Below(0), 0u);
    EXPECT_EQ(random.Below(1), 0u);
  }
}

TEST(RandomTest, SameSeedSameDraws) {
  Random first(42);
  Random second(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(first.Below(1000), second.Below(1000));
}

TEST(RandomTest, SmallRangeIsUniform) {
  constexpr int kDraws = 60000;
  Random random(2024);
  std::array<int, 6> counts{};
  for (int i = 0; i < kDraws; ++i) {
    const std::uint32_t value = random.Below(6);
    ASSERT_LT(value, 6u);
    ++counts[value];
  }
  // Chi-square with 5 degrees of freedom; 25.7 is its 99.99% point.
  const double expected = kDraws / 6.0;
  double chiSquare = 0;
  // Sums (observed - expected)^2 / expected over the six counts, expected being 10000 each.
  for (const int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
  EXPECT_LT(chiSquare, 25.7);
}

TEST(RandomTest, LargeRangeHasNoModuloBias) {
  // A 32-bit draw taken modulo 3 * 2^30 would land below 2^30 half the time.
  constexpr std::uint32_t kRange = 3u << 30;
  constexpr int kDraws = 30000;
  Random random(99);
  int low = 0;
  for (int i = 0; i < kDraws; ++i) {
    const std::uint32_t value = random.Below(kRange);
    ASSERT_LT(value, kRange);
    // With unbiased draws a third fall below 2^30; a band of 0.02 around 1/3 allows for chance in
    // 30000 draws.
    low += value < (1u << 30) ? 1 : 0;
  }
  EXPECT_NEAR(static_cast<double>(low) / kDraws, 1.0 / 3.0, 0.02);
}

}  // namespace
}  // namespace orbuno::engine
