#include "tabulon/function.hpp"

#include <limits>  // std::numeric_limits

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

std::pair<double, double> minMax(Sample xs) noexcept {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  // The exact tests fix where NaNs land; do not rewrite as std::min/max.
  for (const double x : xs) {
    if (!(lo <= x)) lo = x;
    if (hi <= x) hi = x;
  }
  return {lo, hi};
}

}  // namespace tabulon::function
