#pragma once

#include <cstdint>  // std::int64_t

#include "tabulon/detail/math.hpp"

namespace tabulon::detail {

// A plain cast of a double outside the int64 range is undefined behaviour;
// these saturate instead, and NaN gives 0.

/// Truncates toward zero, saturating at the int64 limits; NaN gives 0.
constexpr std::int64_t truncate_to_int64(double x) noexcept {
  if (x != x) return 0;
  // 2^63 is exactly representable; every double below it converts.
  if (x >= 9223372036854775808.0) return INT64_MAX;
  if (x < -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(x);
}

/// Rounds toward −∞, saturating at the int64 limits; NaN gives 0.
inline std::int64_t floor_to_int64(double x) noexcept { return truncate_to_int64(math::floor(x)); }

}  // namespace tabulon::detail
