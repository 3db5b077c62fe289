#pragma once

// The series of atanh, ln((1 + v)/(1 − v)) = 2v·Σ_j v^(2j)/(2j + 1), on
// which the deviances of the gamma ratio and of the saddle-point masses
// rest: by products with the reciprocals of the odd numbers, which need
// no division a term.

#include <array>    // std::array
#include <cstddef>  // std::size_t

namespace tabulon::detail::special::internal {

// 1/(2j + 1) for j = 0, 1, …
inline constexpr auto odd_reciprocals = [] {
  std::array<double, 64> r{};
  for (std::size_t j = 0; j < r.size(); ++j) r[j] = 1.0 / static_cast<double>(2 * j + 1);
  return r;
}();

// Σ_(j≥first) u^(j−first+1)/(2j + 1), a tail of the series of atanh(√u)/√u,
// for 0 ≤ u ≤ 1/9: its terms shrink by u at least, and it stops at the
// first below 2^−56 of the sum.
inline double atanh_tail(double u, std::size_t first) {
  double sum = 0.0;
  double power = 1.0;
  for (std::size_t j = first; j < odd_reciprocals.size(); ++j) {
    power *= u;
    const double term = power * odd_reciprocals[j];
    sum += term;
    if (term <= 0x1p-56 * sum) break;
  }
  return sum;
}

}  // namespace tabulon::detail::special::internal
