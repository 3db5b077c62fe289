#pragma once

#include <algorithm>  // std::partition, std::sort, std::partial_sort, std::min
#include <concepts>   // std::floating_point
#include <cstddef>    // std::size_t
#include <span>       // std::span

namespace tabulon::detail {

// `<` on doubles is not a strict weak order once NaN appears, and the
// standard sorts are undefined behaviour with such a comparator. Every sort
// of doubles in the library goes through here: NaN is ordered after every
// number.

/// Strict weak order on a floating type: numbers by `<`, NaN after all of
/// them.
struct NanLastLess {
  template <std::floating_point T>
  constexpr bool operator()(T a, T b) const noexcept {
    return a < b || (b != b && a == a);
  }
};

/// Moves the NaNs to the end; returns the count of the numbers before them.
inline std::size_t partition_nan_last(std::span<double> v) noexcept {
  auto mid = std::partition(v.begin(), v.end(), [](double x) { return x == x; });
  return static_cast<std::size_t>(mid - v.begin());
}

/// Sorts ascending in place, NaNs last.
inline void sort_nan_last(std::span<double> v) {
  const std::size_t m = partition_nan_last(v);
  std::sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m));
}

/// Puts the min(k, n) smallest values first, ascending; NaNs count as largest.
inline void partial_sort_nan_last(std::span<double> v, std::size_t k) {
  const std::size_t m = partition_nan_last(v);
  const auto first = v.begin();
  const auto numbers_end = first + static_cast<std::ptrdiff_t>(m);
  std::partial_sort(first, first + static_cast<std::ptrdiff_t>(std::min(k, m)), numbers_end);
}

}  // namespace tabulon::detail
