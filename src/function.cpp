#include "tabulon/function.hpp"

#include <cstddef>  // std::size_t
#include <limits>   // std::numeric_limits

#include "tabulon/detail/sort.hpp"  // detail::sort_nan_last, detail::partial_sort_nan_last

namespace tabulon::function {

std::vector<double> sort(Sample xs) {
  std::vector<double> v(xs.begin(), xs.end());
  tabulon::detail::sort_nan_last(v);
  return v;
}

std::vector<double> partialSort(std::int64_t k, Sample xs) {
  std::vector<double> v(xs.begin(), xs.end());
  const std::size_t m = k < 0 ? 0 : static_cast<std::size_t>(k);
  tabulon::detail::partial_sort_nan_last(v, m);
  return v;
}

namespace {

// The stated one-pass loop. Its exact tests fix where NaNs land (a NaN
// replaces the minimum and is replaced by the next element; the maximum
// never takes one) and which of two equal zeros wins (the first for the
// minimum, the last for the maximum); do not rewrite as std::min/max.
std::pair<double, double> min_max_in_order(Sample xs) noexcept {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  for (const double x : xs) {
    if (!(lo <= x)) lo = x;
    if (hi <= x) hi = x;
  }
  return {lo, hi};
}

}  // namespace

std::pair<double, double> minMax(Sample xs) noexcept {
  // Independent lanes over interleaved elements break the two dependent
  // chains and let the compiler use vector min/max. Without NaN the lanes
  // agree with the ordered loop except in which of −0 and +0 wins a tie, so
  // a NaN anywhere or a zero result takes the ordered loop again.
  constexpr std::size_t lanes = 8;
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::size_t n = xs.size();
  const std::size_t blocked = n - n % lanes;
  double lo[lanes];
  double hi[lanes];
  double seen_nan[lanes];
  for (std::size_t j = 0; j < lanes; ++j) {
    lo[j] = inf;
    hi[j] = -inf;
    seen_nan[j] = 0.0;
  }
  const double* p = xs.data();
  for (std::size_t i = 0; i < blocked; i += lanes) {
    for (std::size_t j = 0; j < lanes; ++j) {
      const double x = p[i + j];
      lo[j] = x < lo[j] ? x : lo[j];
      hi[j] = hi[j] < x ? x : hi[j];
      // x − x is 0 for a number and NaN for NaN or ±∞; the sum stays NaN.
      seen_nan[j] += x - x;
    }
  }
  double l = inf;
  double h = -inf;
  double nan_flag = 0.0;
  for (std::size_t j = 0; j < lanes; ++j) {
    l = lo[j] < l ? lo[j] : l;
    h = h < hi[j] ? hi[j] : h;
    nan_flag += seen_nan[j];
  }
  for (std::size_t i = blocked; i < n; ++i) {
    const double x = p[i];
    l = x < l ? x : l;
    h = h < x ? x : h;
    nan_flag += x - x;
  }
  // The flag is NaN for ±∞ too; those need no second pass but are rare.
  if (nan_flag != 0.0 || l == 0.0 || h == 0.0) return min_max_in_order(xs);
  return {l, h};
}

}  // namespace tabulon::function
