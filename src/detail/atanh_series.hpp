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

// Σ_(j≥1) u^j/(2j + 1) for 0 ≤ u ≤ 1/9 (the same sum as atanh_tail(u, 1)):
// as many terms as u needs for 2^−56 of the sum, three, seven or eighteen,
// in Estrin's scheme, whose products are independent of each other where
// the loop would wait on each term and on its test.
inline double atanh_tail_1(double u) {
  const auto& r = odd_reciprocals;
  const double u2 = u * u;
  if (u <= 0x1p-20) return u * ((r[1] + r[2] * u) + r[3] * u2);
  const double u4 = u2 * u2;
  const double a = (r[1] + r[2] * u) + (r[3] + r[4] * u) * u2;
  const double b = (r[5] + r[6] * u) + r[7] * u2;
  if (u <= 0x1p-8) return u * (a + b * u4);
  const double u8 = u4 * u4;
  const double b2 = (r[5] + r[6] * u) + (r[7] + r[8] * u) * u2;
  const double c = (r[9] + r[10] * u) + (r[11] + r[12] * u) * u2;
  const double d = (r[13] + r[14] * u) + (r[15] + r[16] * u) * u2;
  const double e = r[17] + r[18] * u;
  return u * (((a + b2 * u4) + (c + d * u4) * u8) + e * (u8 * u8));
}

}  // namespace tabulon::detail::special::internal
