#pragma once

// The percentile interval's index rule, shared by `basicBootstrap` and
// bootstrap regression: of n values sorted ascending, with c = n·(α/2) (α
// halved first), the lower bound is the value at c rounded half to even and
// the upper bound the value at n − c truncated toward zero. The two differ
// only where an index falls outside the values, so the caller says what
// happens there.

#include <cstddef>    // std::size_t
#include <cstdint>    // std::int64_t
#include <span>       // std::span
#include <stdexcept>  // std::out_of_range
#include <string>     // std::to_string
#include <utility>    // std::pair

#include "tabulon/detail/convert.hpp"  // detail::truncate_to_int64
#include "tabulon/detail/math.hpp"     // detail::math::nearbyint, trunc

namespace tabulon::detail {

/// What a percentile index outside the sorted values does.
enum class OutsideIndex {
  Raise,  ///< throws std::out_of_range
  Clamp,  ///< reads the nearer end; without values it throws as Raise does
};

/// The lower and upper bounds of the percentile interval at significance
/// `alpha`, read in that order from `sorted` (ascending, not checked).
/// Raise: no values, or α so small that n − c is n, throw. Clamp: the bounds
/// are taken as they come, the lower one may exceed the upper one.
template <class T>
std::pair<T, T> percentile_bounds(std::span<const T> sorted, double alpha, OutsideIndex outside) {
  const double n = static_cast<double>(sorted.size());
  const double c = n * (alpha / 2.0);
  const auto last = static_cast<std::int64_t>(sorted.size()) - 1;
  const auto at = [&](double index) -> const T& {
    std::int64_t i = truncate_to_int64(index);
    if (outside == OutsideIndex::Clamp && last >= 0) i = i < 0 ? 0 : (i < last ? i : last);
    if (i < 0 || i > last) {
      throw std::out_of_range("Tabulon.Resampling.Bootstrap: percentile index " +
                              std::to_string(i) + " outside " + std::to_string(sorted.size()) +
                              " resampled values");
    }
    return sorted[static_cast<std::size_t>(i)];
  };
  T lower = at(math::nearbyint(c));
  T upper = at(math::trunc(n - c));
  return {std::move(lower), std::move(upper)};
}

}  // namespace tabulon::detail
