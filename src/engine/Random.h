#pragma once

#include <cstdint>
#include <random>

namespace orbuno::engine {

// The one pseudo-random source of the answers: seeded once, from the clock
// or with a given seed (tests), and drawn from uniformly.
class Random {
 public:
  Random();  // seeded from the clock
  explicit Random(std::uint32_t seed);

  // A uniform integer from 0 to n - 1, without modulo bias; 0 when n is 0.
  std::uint32_t Below(std::uint32_t n);

 private:
  std::mt19937 generator_;
};

}  // namespace orbuno::engine
