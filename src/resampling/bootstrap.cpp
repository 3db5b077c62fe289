/*
 * Computes bias-corrected and accelerated (BCa) bootstrap confidence intervals and provides the
 * sorting helpers behind its templates. bootstrapBCA derives one normal quantile from the
 * confidence level and runs bca for each estimator and bootstrap pair through parallel_map. bca
 * takes the bias from the share of resamples below the full-sample estimate and the acceleration
 * from the jackknife, then turns both into ranks in the resamples, which must already be sorted.
 */
#include "tabulon/resampling/bootstrap.hpp"

#include <algorithm>  // std::sort, std::min, std::max
#include <cmath>      // std::pow, std::isinf, std::nearbyint
#include <cstddef>    // std::size_t
#include <numeric>    // std::iota

#include "detail/parallel.hpp"              // detail::parallel_map
#include "tabulon/detail/convert.hpp"       // detail::truncate_to_int64
#include "tabulon/detail/sort.hpp"          // detail::NanLastLess
#include "tabulon/distribution/normal.hpp"  // distribution::normal::standard
#include "tabulon/sample.hpp"               // sample::mean

namespace tabulon::resampling::bootstrap {

namespace {

using Interval = types::Estimate<types::ConfInt>;

// The bounds are distances from pt, not absolute limits, so two zeros put both limits at pt.
Interval zero_width(double pt, const types::CL<double>& cl) {
  return Interval(pt, types::ConfInt<double>(0.0, 0.0, cl));
}

// Index n·Φ(a), rounded half to even; a NaN position gives 0.
std::int64_t position(double n, double a) {
  const double p = distribution::normal::standard().cumulative(a);
  // With n = 1000, p = 0.025 gives 25. The result can equal n, one past the last index, so bca
  // clamps it.
  return tabulon::detail::truncate_to_int64(std::nearbyint(n * p));
}

Interval bca(const types::CL<double>& cl, Sample x, const Estimator& e, const Bootstrap<double>& b,
             double z) {
  const double pt = b.fullSample();
  // Returns before the jackknife, which raises on a single element.
  if (x.size() == 1) return zero_width(pt, cl);
  const std::vector<double>& r = b.resamples();
  std::size_t k = 0;
  // The comparison is strict: ties and NaN are not counted, though they remain in the divisor
  // below.
  for (const double v : r) k += v < pt ? 1 : 0;
  const auto& normal = distribution::normal::standard();
  const double z0 = normal.quantile(static_cast<double>(k) / static_cast<double>(r.size()));
  // Infinite when none or all of the resamples lie below pt.
  if (std::isinf(z0)) return zero_width(pt, cl);

  const std::vector<double> j = jackknife(e, x);
  double s2 = 0.0;
  double s3 = 0.0;
  if (!j.empty()) {
    const double m = sample::mean(j);
    for (const double v : j) {
      const double d = m - v;
      s2 = s2 + d * d;
      s3 = s3 + (d * d) * d;
    }
  }
  // Equal jackknife values leave S3/S2^1.5 at 0/0; the acceleration's limit
  // there is 0, the bias-corrected percentile interval.
  const double a = s2 == 0.0 ? 0.0 : s3 / (6.0 * std::pow(s2, 1.5));

  const double n = static_cast<double>(r.size());
  const auto last = static_cast<std::int64_t>(r.size()) - 1;
  // z is at most 0, so b1 leads to the lower rank and b2 to the upper. With z0 = a = 0, 1000
  // resamples and a 95% level, the ranks are 25 and 975.
  const double b1 = z0 + z;
  const std::int64_t i1 = position(n, z0 + b1 / (1.0 - a * b1));
  const double b2 = z0 - z;
  const std::int64_t i2 = position(n, z0 + b2 / (1.0 - a * b2));
  const std::int64_t lo = std::min(std::max(i1, std::int64_t{0}), last);
  const std::int64_t hi = std::max(std::min(i2, last), std::int64_t{0});
  return Interval(pt, types::ConfInt<double>(pt - r[static_cast<std::size_t>(lo)],
                                             r[static_cast<std::size_t>(hi)] - pt, cl));
}

}  // namespace

namespace detail {

template <LibrarySorted T>
void sort_values(std::span<T> values) {
  // NaN breaks the strict weak ordering that std::sort requires of plain <, hence the separate
  // comparator.
  if constexpr (std::floating_point<T>) {
    std::sort(values.begin(), values.end(), tabulon::detail::NanLastLess{});
  } else {
    std::sort(values.begin(), values.end());
  }
}

// The template body is defined in this source file, so other translation units can link only to
// the element types instantiated here.
template void sort_values(std::span<float>);
template void sort_values(std::span<double>);
template void sort_values(std::span<long double>);
template void sort_values(std::span<signed char>);
template void sort_values(std::span<unsigned char>);
template void sort_values(std::span<char>);
template void sort_values(std::span<short>);
template void sort_values(std::span<unsigned short>);
template void sort_values(std::span<int>);
template void sort_values(std::span<unsigned>);
template void sort_values(std::span<long>);
template void sort_values(std::span<unsigned long>);
template void sort_values(std::span<long long>);
template void sort_values(std::span<unsigned long long>);

// Returns indices instead of moving values: 30, 10, 20 under an ascending less gives {1, 2, 0}.
// The sort is not stable, so indices that less treats as equal come in no fixed order.
std::vector<std::size_t> sorted_order(std::size_t n, IndexLess less, const void* values) {
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(),
            [&](std::size_t i, std::size_t j) { return less(values, i, j); });
  return order;
}

}  // namespace detail

// x must be the sample the bootstraps were drawn from, because the jackknife is recomputed from it
// while the point estimate comes from the pair.
std::vector<Outcome<Interval>> bootstrapBCA(
    const types::CL<double>& cl, Sample x,
    std::span<const std::pair<Estimator, Bootstrap<double>>> pairs) {
  // α lies in [0, 1], so this quantile cannot fail; it is shared by all tasks.
  const double z = distribution::normal::standard().quantile(cl.significanceLevel() / 2.0);
  return tabulon::detail::parallel_map<Interval>(
      tabulon::detail::configured_workers(), pairs.size(),
      [&](std::size_t i) { return bca(cl, x, pairs[i].first, pairs[i].second, z); });
}

}  // namespace tabulon::resampling::bootstrap
