// The benchmarks' clock: steady nanoseconds, and milliseconds between two.
#pragma once

#include <chrono>
#include <cstdint>

inline std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

inline double Ms(std::int64_t from, std::int64_t to) {
  return static_cast<double>(to - from) / 1e6;
}
