#pragma once

// Association between paired values: Pearson's product-moment coefficient
// and Spearman's rank coefficient of paired samples, and the symmetric
// matrices of both between the rows of a matrix.

#include <compare>   // std::three_way_comparable
#include <concepts>  // std::equality_comparable
#include <cstddef>   // std::size_t
#include <limits>    // std::numeric_limits
#include <ranges>    // std::ranges::random_access_range, std::ranges::size
#include <span>      // std::span
#include <tuple>     // std::get
#include <utility>   // std::pair, std::forward
#include <vector>    // std::vector

#include "tabulon/error.hpp"          // tabulon::raise
#include "tabulon/export.hpp"         // TABULON_API
#include "tabulon/matrix.hpp"         // tabulon::Matrix
#include "tabulon/sample.hpp"         // sample::correlation, sample::correlation2
#include "tabulon/test/internal.hpp"  // test::internal::rankUnsorted

namespace tabulon::correlation {

/// @addtogroup correlation
/// @{

/// Pearson correlation of the pairs: `sample::correlation` (0 for no pairs).
inline double pearson(std::span<const std::pair<double, double>> xy) noexcept {
  return sample::correlation(xy);
}

/// As above, for any storage of pairs of numbers.
template <sample::PairRange R>
double pearson(R&& xy) {
  return sample::correlation(std::forward<R>(xy));
}

/// Pearson correlation of xs and ys paired by position: `sample::correlation2`,
/// which throws `Error` when the lengths differ.
template <class X, class Y>
double pearson2(X&& xs, Y&& ys) {
  return sample::correlation2(std::forward<X>(xs), std::forward<Y>(ys));
}

/// Pearson correlation of two `Sample`s paired by position: also
/// `sample::correlation2`, which throws `Error` when the lengths differ.
inline double pearson2(Sample xs, Sample ys) { return sample::correlation2(xs, ys); }

/// A value type Spearman's coefficient can rank: a three-way comparison and
/// an equality that agrees with it.
template <class T>
concept Rankable = std::three_way_comparable<T> && std::equality_comparable<T>;

namespace detail {

template <class T>
bool all_self_equal(const std::vector<T>& v) {
  for (const T& x : v) {
    if (!(x == x)) return false;
  }
  return true;
}

// Pearson correlation of two rank sequences; NaN when either coordinate
// holds a value not equal to itself (a NaN), which has no rank.
template <class A, class B>
double spearman_of(const std::vector<A>& xs, const std::vector<B>& ys) {
  if (!all_self_equal(xs) || !all_self_equal(ys)) return std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> rx = test::internal::rankUnsorted(xs);
  const std::vector<double> ry = test::internal::rankUnsorted(ys);
  return sample::correlation2(Sample(rx), Sample(ry));
}

template <class R>
std::vector<std::remove_cvref_t<std::ranges::range_reference_t<R>>> to_vector(const R& r) {
  return {std::ranges::begin(r), std::ranges::end(r)};
}

}  // namespace detail

/// Spearman's rank correlation of the pairs: the Pearson correlation of the
/// ranks of the first components with those of the second (ties share the
/// mean rank). 0 for no pairs; NaN for one pair, for a constant coordinate,
/// and when a coordinate holds a value not equal to itself (a NaN).
template <std::ranges::random_access_range R>
  requires Rankable<std::remove_cvref_t<
               decltype(std::get<0>(*std::ranges::begin(std::declval<R&>())))>> &&
           Rankable<
               std::remove_cvref_t<decltype(std::get<1>(*std::ranges::begin(std::declval<R&>())))>>
double spearman(const R& pairs) {
  using A = std::remove_cvref_t<decltype(std::get<0>(*std::ranges::begin(pairs)))>;
  using B = std::remove_cvref_t<decltype(std::get<1>(*std::ranges::begin(pairs)))>;
  std::vector<A> xs;
  std::vector<B> ys;
  xs.reserve(std::ranges::size(pairs));
  ys.reserve(std::ranges::size(pairs));
  for (auto&& p : pairs) {
    xs.push_back(std::get<0>(p));
    ys.push_back(std::get<1>(p));
  }
  return detail::spearman_of(xs, ys);
}

/// Spearman's rank correlation of xs and ys paired by position, as `spearman`.
/// Throws `Error` "Tabulon.Correlation.spearman2: samples must have same
/// length" before any ranking.
template <std::ranges::random_access_range X, std::ranges::random_access_range Y>
  requires Rankable<std::ranges::range_value_t<X>> && Rankable<std::ranges::range_value_t<Y>>
double spearman2(const X& xs, const Y& ys) {
  if (std::ranges::size(xs) != std::ranges::size(ys)) {
    raise("Tabulon.Correlation.spearman2: samples must have same length");
  }
  return detail::spearman_of(detail::to_vector(xs), detail::to_vector(ys));
}

/// The r × r symmetric matrix of the Pearson correlations between the rows of
/// m, rows read in place; element (i, j) is computed once and equals (j, i).
TABULON_API Matrix pearsonMatByRow(const Matrix& m);

/// `pearsonMatByRow` of the matrix whose rows are the ranks of the rows of m,
/// each row ranked once; an entry whose row holds a NaN is NaN.
TABULON_API Matrix spearmanMatByRow(const Matrix& m);

/// @}

}  // namespace tabulon::correlation
