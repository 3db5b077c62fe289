#pragma once

// Summaries of one sample and of paired samples: means, the variance family,
// central moments, skewness and kurtosis, covariance and correlation.
//
// Every operation's algorithm is one function on `Sample` (or on a span of
// pairs); other storage kinds forward to it through one range template, so
// results are identical for every storage kind.

#include <concepts>     // std::convertible_to, std::same_as
#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <type_traits>  // std::remove_cv_t
#include <utility>      // std::pair
#include <vector>       // std::vector

#include "tabulon/detail/invoke.hpp"  // detail::invoke
#include "tabulon/detail/kbn.hpp"     // detail::KBNSum
#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/error.hpp"          // tabulon::raise
#include "tabulon/export.hpp"         // TABULON_API

namespace tabulon::sample {

/// @addtogroup summaries
/// @{

/// Read-only (value, weight) pairs, value first.
using WeightedValues = std::span<const std::pair<double, double>>;

/// Other storage of pairs of numbers (references to pairs, foreign
/// containers) that the paired operations also accept.
template <class R>
concept PairRange =
    std::ranges::random_access_range<R> && std::ranges::sized_range<R> &&
    std::convertible_to<std::ranges::range_reference_t<R>, std::pair<double, double>> &&
    !std::convertible_to<R, WeightedValues>;

/// A sample in any storage kind: a `Sample` or a `SampleRange`.
template <class R>
concept SampleArg = SampleRange<R> || std::convertible_to<R, Sample>;

/// @}

}  // namespace tabulon::sample

namespace tabulon::detail {

/// As `with_sample`, for sequences of pairs of doubles.
template <class R, class F>
decltype(auto) with_pairs(R&& r, F&& f) {
  using pair = std::pair<double, double>;
  using value = std::remove_cv_t<std::ranges::range_value_t<R>>;
  if constexpr (std::ranges::contiguous_range<R> && std::same_as<value, pair>) {
    return f(std::span<const pair>(std::ranges::data(r), std::ranges::size(r)));
  } else {
    std::vector<pair> copy;
    copy.reserve(std::ranges::size(r));
    for (auto&& x : r) copy.push_back(static_cast<pair>(x));
    return f(std::span<const pair>(copy));
  }
}

/// Calls f with both samples as `Sample`s.
template <class X, class Y, class F>
decltype(auto) with_samples(X&& xs, Y&& ys, F&& f) {
  return with_sample(xs,
                     [&](Sample a) { return with_sample(ys, [&](Sample b) { return f(a, b); }); });
}

}  // namespace tabulon::detail

namespace tabulon::sample {

/// @addtogroup summaries
/// @{

/// @name Means
/// @{

/// Compensated sum / n; NaN for an empty sample.
TABULON_API double mean(Sample xs) noexcept;
/// `mean` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double mean(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return mean(s); });
}

/// Running (Welford) mean m += (x − m) / (i + 1), plain arithmetic; 0 when empty.
TABULON_API double welfordMean(Sample xs) noexcept;
/// `welfordMean` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double welfordMean(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return welfordMean(s); });
}

/// Weighted mean by a running update; the mean restarts from 0 whenever the
/// running total weight returns to exactly 0. 0 when empty.
TABULON_API double meanWeighted(WeightedValues xws) noexcept;

/// `meanWeighted` of any other storage kind (a `PairRange`).
template <PairRange R>
double meanWeighted(R&& xws) {
  return tabulon::detail::with_pairs(xws, [](WeightedValues s) { return meanWeighted(s); });
}

/// n / (plain sum of 1/x); NaN when empty.
TABULON_API double harmonicMean(Sample xs) noexcept;
/// `harmonicMean` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double harmonicMean(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return harmonicMean(s); });
}

/// exp(compensated sum of ln x / n); NaN when empty, when an element is 0 or
/// negative.
TABULON_API double geometricMean(Sample xs) noexcept;
/// `geometricMean` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double geometricMean(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return geometricMean(s); });
}

/// Maximum − minimum, with the NaN rules of `function::minMax`; −∞ when empty.
TABULON_API double range(Sample xs) noexcept;
/// `range` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double range(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return range(s); });
}

/// Compensated sum of f(x) / n over a sequence of any element type; NaN when
/// empty. f is applied once to each element, in order.
template <class F, std::ranges::input_range R>
  requires std::convertible_to<std::invoke_result_t<F&, std::ranges::range_reference_t<R>>, double>
double expectation(F f, R&& xs) {
  tabulon::detail::KBNSum s;
  std::int64_t n = 0;
  for (auto&& x : xs) {
    s.add(static_cast<double>(tabulon::detail::invoke(f, x)));
    ++n;
  }
  return s.total() / static_cast<double>(n);
}

/// @}
/// @name The variance family
/// Two passes (compensated mean, then compensated squared deviations) unless
/// named fast; 0 below two elements.
/// @{

/// Population variance S / n; 0 for fewer than two values.
TABULON_API double variance(Sample xs) noexcept;
/// `variance` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double variance(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return variance(s); });
}

/// Unbiased variance S / (n − 1); 0 for fewer than two values.
TABULON_API double varianceUnbiased(Sample xs) noexcept;
/// `varianceUnbiased` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double varianceUnbiased(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return varianceUnbiased(s); });
}

/// √varianceUnbiased; 0 for fewer than two values.
TABULON_API double stdDev(Sample xs) noexcept;
/// `stdDev` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double stdDev(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return stdDev(s); });
}

/// √varianceUnbiased / √n; NaN when empty, 0 for one value.
TABULON_API double stdErrMean(Sample xs) noexcept;
/// `stdErrMean` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double stdErrMean(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return stdErrMean(s); });
}

/// (mean, variance), the mean computed once; (NaN, 0) when empty, (x, 0)
/// for one value x.
TABULON_API std::pair<double, double> meanVariance(Sample xs) noexcept;
/// `meanVariance` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::pair<double, double> meanVariance(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return meanVariance(s); });
}

/// (mean, varianceUnbiased), the mean computed once; (NaN, 0) when empty,
/// (x, 0) for one value x.
TABULON_API std::pair<double, double> meanVarianceUnb(Sample xs) noexcept;

/// `meanVarianceUnb` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::pair<double, double> meanVarianceUnb(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return meanVarianceUnb(s); });
}

/// Population variance by Welford's one-pass update, plain arithmetic; 0 for
/// fewer than two values.
TABULON_API double fastVariance(Sample xs) noexcept;
/// `fastVariance` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double fastVariance(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return fastVariance(s); });
}

/// Unbiased variance by Welford's one-pass update; 0 for fewer than two
/// values.
TABULON_API double fastVarianceUnbiased(Sample xs) noexcept;
/// `fastVarianceUnbiased` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double fastVarianceUnbiased(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return fastVarianceUnbiased(s); });
}

/// √fastVariance: the population standard deviation (unlike `stdDev`); 0 for
/// fewer than two values.
TABULON_API double fastStdDev(Sample xs) noexcept;
/// `fastStdDev` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double fastStdDev(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return fastStdDev(s); });
}

/// Weighted population variance: Σ (w·d)·d / Σ w about `meanWeighted`, plain
/// sums; 0 below two pairs. A total weight of 0 divides by 0.
TABULON_API double varianceWeighted(WeightedValues xws) noexcept;

/// `varianceWeighted` of any other storage kind (a `PairRange`).
template <PairRange R>
double varianceWeighted(R&& xws) {
  return tabulon::detail::with_pairs(xws, [](WeightedValues s) { return varianceWeighted(s); });
}

/// @}
/// @name Central moments
/// About the compensated mean; orders are signed 64-bit integers.
/// @{

/// Mean of (x − m)^k (k − 1 successive multiplications), compensated sum.
/// k = 0 gives 1 and k = 1 gives 0 for every sample; k ≥ 2 gives NaN when
/// empty. Throws `Error` "Tabulon.Sample.centralMoment: negative input" for
/// k < 0. Costs k − 1 multiplications per element.
TABULON_API double centralMoment(std::int64_t k, Sample xs);

/// `centralMoment` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double centralMoment(std::int64_t k, R&& xs) {
  return tabulon::detail::with_sample(xs, [k](Sample s) { return centralMoment(k, s); });
}

/// (moment of order a, moment of order b) from one pass with plain sums, so
/// the last bits may differ from `centralMoment`. Below order 2 (a checked
/// first) both come from `centralMoment`, with its error.
TABULON_API std::pair<double, double> centralMoments(std::int64_t a, std::int64_t b, Sample xs);

/// `centralMoments` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::pair<double, double> centralMoments(std::int64_t a, std::int64_t b, R&& xs) {
  return tabulon::detail::with_sample(xs, [a, b](Sample s) { return centralMoments(a, b, s); });
}

/// c3 · c2^(−1.5) from `centralMoments`(3, 2); NaN below two distinct values.
TABULON_API double skewness(Sample xs) noexcept;

/// `skewness` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double skewness(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return skewness(s); });
}

/// Excess kurtosis c4 / (c2 · c2) − 3 from `centralMoments`(4, 2). NaN when
/// empty, when the values are all equal (c2 = 0 makes 0/0), and when they
/// spread so little (below about 1e-81) that c2 · c2 underflows to 0.
TABULON_API double kurtosis(Sample xs) noexcept;

/// `kurtosis` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double kurtosis(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return kurtosis(s); });
}

/// @}
/// @name Covariance and correlation
/// Population quantities (divisor n) about the compensated means; 0 for empty
/// input. The correlation is not clamped to [−1, 1]. A paired sample is a
/// span of (x, y) pairs; two samples of equal length pair up by position and
/// give the same bits as their pairs.
/// @{

/// Population covariance of the x and y coordinates; 0 for no pairs and for
/// one pair.
TABULON_API double covariance(std::span<const std::pair<double, double>> xy) noexcept;

/// `covariance` of any other storage kind (a `PairRange`).
template <PairRange R>
double covariance(R&& xy) {
  return tabulon::detail::with_pairs(
      xy, [](std::span<const std::pair<double, double>> s) { return covariance(s); });
}

/// Pearson correlation coefficient of the x and y coordinates: 0 for no
/// pairs; NaN when either coordinate is constant, one pair included (the
/// covariance over the product of the deviations is then 0/0).
TABULON_API double correlation(std::span<const std::pair<double, double>> xy) noexcept;

/// `correlation` of any other storage kind (a `PairRange`).
template <PairRange R>
double correlation(R&& xy) {
  return tabulon::detail::with_pairs(
      xy, [](std::span<const std::pair<double, double>> s) { return correlation(s); });
}

/// Population covariance of xs and ys paired by position, with the values of
/// `covariance` (0 for empty samples and for one value each). Throws `Error`
/// "Tabulon.Sample.covariance2: both samples must have same length".
TABULON_API double covariance2(Sample xs, Sample ys);

/// `covariance2` where either sample is of another storage kind (a `SampleRange`).
template <SampleArg X, SampleArg Y>
  requires SampleRange<X> || SampleRange<Y>
double covariance2(X&& xs, Y&& ys) {
  return tabulon::detail::with_samples(xs, ys,
                                       [](Sample a, Sample b) { return covariance2(a, b); });
}

/// Pearson correlation of xs and ys paired by position, with the values of
/// `correlation` (0 for empty samples, NaN when either is constant). Throws
/// `Error` "Tabulon.Sample.correlation2: both samples must have same length".
TABULON_API double correlation2(Sample xs, Sample ys);

/// `correlation2` where either sample is of another storage kind (a `SampleRange`).
template <SampleArg X, SampleArg Y>
  requires SampleRange<X> || SampleRange<Y>
double correlation2(X&& xs, Y&& ys) {
  return tabulon::detail::with_samples(xs, ys,
                                       [](Sample a, Sample b) { return correlation2(a, b); });
}

/// The pairs (xs[i], ys[i]) of two sequences of any element types. Throws
/// `Error` "Tabulon.Sample.pair: vector must have same length".
template <std::ranges::random_access_range X, std::ranges::random_access_range Y>
  requires std::ranges::sized_range<X> && std::ranges::sized_range<Y>
auto pair(X&& xs, Y&& ys)
    -> std::vector<std::pair<std::ranges::range_value_t<X>, std::ranges::range_value_t<Y>>> {
  const auto n = static_cast<std::size_t>(std::ranges::size(xs));
  if (n != static_cast<std::size_t>(std::ranges::size(ys))) {
    raise("Tabulon.Sample.pair: vector must have same length");
  }
  std::vector<std::pair<std::ranges::range_value_t<X>, std::ranges::range_value_t<Y>>> v;
  v.reserve(n);
  auto y = std::ranges::begin(ys);
  for (auto&& x : xs) v.emplace_back(x, *y++);
  return v;
}

/// @}

/// @}

}  // namespace tabulon::sample
