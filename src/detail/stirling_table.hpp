#pragma once

// stirlingError at the whole numbers below 2^14, looked up with the bits
// it gives: the Poisson term and the saddle-point masses take one or more a
// call, and from 16 on each costs a chain of seven divisions. The table is
// filled in blocks of 256, each the first time a number in it is asked for;
// two threads that fill a block wait for one another.

#include <atomic>   // std::atomic
#include <cstdint>  // std::int64_t
#include <mutex>    // std::mutex, std::lock_guard

namespace tabulon::detail::special::internal {

// stirlingError(n) as computed, not looked up (special_saddle_point.cpp).
double stirling_error_computed(double n);

inline constexpr std::int64_t stirling_table_size = std::int64_t{1} << 14;

// stirlingError(c) for 0 ≤ c < stirling_table_size.
inline double stirling_error_whole(std::int64_t c) {
  constexpr std::int64_t block = 256;
  constexpr std::int64_t blocks = stirling_table_size / block;
  struct Table {
    double v[stirling_table_size];
    std::atomic<bool> ready[blocks] = {};
    std::mutex fill;
  };
  static Table table;
  const std::int64_t b = c / block;
  if (!table.ready[b].load(std::memory_order_acquire)) {
    const std::lock_guard lock(table.fill);
    if (!table.ready[b].load(std::memory_order_relaxed)) {
      for (std::int64_t i = b * block; i < (b + 1) * block; ++i) {
        table.v[i] = stirling_error_computed(static_cast<double>(i));
      }
      table.ready[b].store(true, std::memory_order_release);
    }
  }
  return table.v[c];
}

}  // namespace tabulon::detail::special::internal
