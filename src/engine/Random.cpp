/*
 * Holds one Mersenne Twister engine, seeded once from the wall clock or from a fixed seed, and
 * draws bounded uniform integers from it.
 */
#include "engine/Random.h"

#include <chrono>

namespace orbuno::engine {
namespace {

std::mt19937 SeededFromClock() {
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
  // Both halves of the 64-bit tick count go into the seed, so clock readings that differ only
  // above the low 32 bits still give different seeds.
  std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
  return std::mt19937(seed);
}

}  // namespace

Random::Random() : generator_(SeededFromClock()) {}

Random::Random(std::uint32_t seed) : generator_(seed) {}

std::uint32_t Random::Below(std::uint32_t n) {
  if (n == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(generator_);
}

}  // namespace orbuno::engine
