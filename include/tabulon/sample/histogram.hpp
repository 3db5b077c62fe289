#pragma once

// Equal-width histograms of a sample: the covering interval, counts per bin,
// and both together with the lower bound of each bin.

#include <algorithm>    // std::max
#include <cmath>        // std::isfinite
#include <concepts>     // std::floating_point, std::integral, std::same_as
#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t, INT64_MAX, INT64_MIN
#include <limits>       // std::numeric_limits
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <type_traits>  // std::conditional_t, std::remove_cv_t
#include <utility>      // std::pair
#include <vector>       // std::vector

#include "tabulon/detail/convert.hpp"  // detail::truncate_to_int64
#include "tabulon/detail/sample.hpp"   // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/export.hpp"          // TABULON_API

namespace tabulon::sample::histogram {

/// @addtogroup summaries
/// @{

/// A counter of a histogram: an integer or a floating type.
template <class C>
concept Counter = std::integral<C> || std::floating_point<C>;

/// @}

}  // namespace tabulon::sample::histogram

namespace tabulon::detail {

// Throw std::out_of_range "index I out of range for length N"; a non-finite
// quotient stands in place of the index.
[[noreturn]] TABULON_API void throw_histogram_index(std::int64_t index, std::size_t length);
[[noreturn]] TABULON_API void throw_histogram_quotient(double quotient, std::size_t length);

/// The lower bounds lo + w·i, w = (hi − lo) / numBins, i = 0 … numBins − 1.
TABULON_API std::vector<double> histogram_bounds(std::int64_t numBins, double lo, double hi);

template <std::floating_point T>
[[noreturn]] void histogram_bin_error(T q, std::size_t length) {
  // inf, −inf and NaN convert to double exactly.
  if (!std::isfinite(q)) throw_histogram_quotient(static_cast<double>(q), length);
  if constexpr (sizeof(T) <= sizeof(double)) {
    throw_histogram_index(truncate_to_int64(static_cast<double>(q)), length);
  } else {
    // Wider types would round on the way to double: saturate in T itself.
    const T limit = 9223372036854775808.0;  // 2^63, exact
    const std::int64_t index = q >= limit   ? INT64_MAX
                               : q < -limit ? INT64_MIN
                                            : static_cast<std::int64_t>(q);
    throw_histogram_index(index, length);
  }
}

/// Counts per bin. The bin index is tested as a quotient before any
/// conversion: −1 < q < number of counters is exactly the range in which its
/// truncation toward zero is a valid index, and NaN fails the test.
template <class C, std::floating_point T>
std::vector<C> histogram_counts(std::int64_t numBins, T lo, T hi, std::span<const T> xs) {
  const std::size_t length = numBins > 0 ? static_cast<std::size_t>(numBins) : 0;
  std::vector<C> counts(length, C(0));
  // Widened by 1 + 2^−52, so that hi lands in the last bin; in a type too
  // coarse to hold that factor (float), by 1 + its own epsilon instead.
  constexpr T widen = T(1) + std::max(T(0x1p-52), std::numeric_limits<T>::epsilon());
  const T d = ((hi - lo) / static_cast<T>(numBins)) * widen;
  const T end = static_cast<T>(length);
  for (const T x : xs) {
    const T q = (x - lo) / d;
    if (!(q > T(-1) && q < end)) histogram_bin_error(q, length);
    counts[static_cast<std::size_t>(q)] += C(1);
  }
  return counts;
}

template <class R>
using histogram_element_t =
    std::conditional_t<std::floating_point<std::remove_cv_t<std::ranges::range_value_t<R>>>,
                       std::remove_cv_t<std::ranges::range_value_t<R>>, double>;

}  // namespace tabulon::detail

namespace tabulon::sample::histogram {

/// @addtogroup summaries
/// @{

/// The interval (lo, hi) for numBins bins: the minimum and the maximum at the
/// centres of the first and the last bin; a single bin gets no margin; a
/// one-valued sample x gets (x − |x|/10, x + |x|/10), or (−1, 1) when |x|/10
/// is below the smallest normal double. Throws `Error`
/// "Tabulon.Histogram.range: invalid bin count" when numBins < 1, then
/// "Tabulon.Histogram.range: empty sample".
TABULON_API std::pair<double, double> range(std::int64_t numBins, Sample xs);

/// `range` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::pair<double, double> range(std::int64_t numBins, R&& xs) {
  return tabulon::detail::with_sample(xs, [numBins](Sample s) { return range(numBins, s); });
}

/// Counts per bin of max(numBins, 0) bins of width ((hi − lo) / numBins) ·
/// (1 + 2^−52), or 1 + epsilon where the element type's epsilon is larger
/// (float), in the element type (doubles, or the floating
/// type of the elements, in which lo, hi and the arithmetic then are). A
/// value whose bin lies outside the counters (below lo by a bin width or
/// more, above hi, NaN, infinite, or any value when numBins ≤ 0) throws
/// std::out_of_range naming the index and the length. The interval is not
/// checked: pass one that contains the sample, as `range` gives.
template <Counter C = std::int64_t, std::ranges::random_access_range R>
  requires std::ranges::sized_range<R> &&
           (std::floating_point<std::remove_cv_t<std::ranges::range_value_t<R>>> || SampleRange<R>)
std::vector<C> histogram_(std::int64_t numBins, tabulon::detail::histogram_element_t<R> lo,
                          tabulon::detail::histogram_element_t<R> hi, R&& xs) {
  using T = tabulon::detail::histogram_element_t<R>;
  if constexpr (std::same_as<T, double>) {
    return tabulon::detail::with_sample(xs, [&](Sample s) {
      return tabulon::detail::histogram_counts<C, double>(numBins, lo, hi, s);
    });
  } else if constexpr (std::ranges::contiguous_range<R>) {
    return tabulon::detail::histogram_counts<C, T>(
        numBins, lo, hi, std::span<const T>(std::ranges::data(xs), std::ranges::size(xs)));
  } else {
    const std::vector<T> copy(std::ranges::begin(xs), std::ranges::end(xs));
    return tabulon::detail::histogram_counts<C, T>(numBins, lo, hi, copy);
  }
}

/// (lower bound of each bin, counts per bin) over `range`(numBins, xs), with
/// its errors. The bounds use the plain width while the counts use the
/// widened one, so a value on an inner edge may count in the bin below it.
template <Counter C = std::int64_t, class R>
  requires SampleRange<R> || std::convertible_to<R, Sample>
std::pair<std::vector<double>, std::vector<C>> histogram(std::int64_t numBins, R&& xs) {
  return tabulon::detail::with_sample(xs, [numBins](Sample s) {
    const auto [lo, hi] = range(numBins, s);
    return std::pair{tabulon::detail::histogram_bounds(numBins, lo, hi),
                     tabulon::detail::histogram_counts<C, double>(numBins, lo, hi, s)};
  });
}

/// @}

}  // namespace tabulon::sample::histogram
