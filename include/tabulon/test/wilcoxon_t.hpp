#pragma once

// The Wilcoxon matched-pairs signed-rank test. The differences a − b of the
// pairs are formed, zero differences dropped, the rest ranked by magnitude
// (equal magnitudes share their mean rank), and the ranks of the positive and
// of the negative differences summed. Under the null hypothesis each sign is
// positive or negative with probability 1/2; the null distribution of such a
// rank sum W is exact up to 99 non-zero differences (counted from the
// coefficients of (1 + x)(1 + x²)…(1 + xⁿ) in arbitrary precision) and normal
// from 100 on. Nothing is kept between calls.
//
// No pair with a non-zero difference (an empty sample included) cannot be
// tested: the test and the verdict then raise the error of
// `summedCoefficients` for a nonpositive size. A NaN difference is refused
// by the ranking ("Tabulon.Test.Internal.rank: value not equal to itself").
// Integer differences are formed in 128 bits, so no pair overflows.

#include <concepts>     // std::integral, std::convertible_to
#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t, std::uint64_t
#include <cstdlib>      // std::abs (of floating types too)
#include <optional>     // std::optional
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <string>       // std::string
#include <tuple>        // std::tuple
#include <type_traits>  // std::remove_cvref_t
#include <utility>      // std::pair, std::move
#include <vector>       // std::vector

#include "tabulon/detail/pooled_rank.hpp"
#include "tabulon/export.hpp"
#include "tabulon/test/types.hpp"
#include "tabulon/types.hpp"

namespace tabulon::test::wilcoxon_t {

/// @addtogroup tests
/// @{

/// The outcome of the test: p-value, statistic, and no named distribution.
using WilcoxonTest = types::Test<types::Unit>;

/// (n, T+, T−): the number of non-zero differences, the rank sum of the
/// positive ones, and minus the rank sum of the negative ones (−0.0 when
/// there is none). T+ − T− = n(n + 1)/2.
using SignedRank = std::tuple<std::int64_t, double, double>;

/// A non-negative whole number of any size, as the coefficients are: they
/// outgrow 64 bits from r = 72.
class TABULON_API Coefficient {
 public:
  /// The number of the 64-bit words, least significant first.
  explicit Coefficient(std::vector<std::uint64_t> words) : m_words(std::move(words)) {
    while (!m_words.empty() && m_words.back() == 0) m_words.pop_back();
  }

  /// The 64-bit words, least significant first, without leading zero words
  /// (zero has none).
  const std::vector<std::uint64_t>& words() const noexcept { return m_words; }

  /// The decimal digits.
  std::string toString() const;

  /// The nearest double, ties to even.
  double toDouble() const noexcept;

  /// Equal numbers.
  friend bool operator==(const Coefficient&, const Coefficient&) = default;

 private:
  std::vector<std::uint64_t> m_words;
};

namespace detail {

__extension__ typedef __int128 i128;

// Integers are subtracted in 128 bits: a 64-bit difference (and its
// magnitude) can overflow.
template <class T>
auto difference(const T& a, const T& b) {
  if constexpr (std::integral<T> && sizeof(T) <= 8) {
    return static_cast<i128>(a) - static_cast<i128>(b);
  } else {
    return a - b;
  }
}

template <class D>
D magnitude(const D& d) {
  if constexpr (std::is_same_v<D, i128>) {
    return d < 0 ? -d : d;
  } else {
    using std::abs;
    return abs(d);
  }
}

template <class T>
SignedRank signed_rank(std::span<const std::pair<T, T>> pairs) {
  using D = decltype(difference(pairs[0].first, pairs[0].second));
  const D zero = D(0);
  std::vector<tabulon::detail::Tagged<D, bool>> pool;
  pool.reserve(pairs.size());
  for (const auto& [a, b] : pairs) {
    const D d = difference(a, b);
    if (d == zero) continue;
    pool.push_back({magnitude(d), d > zero});
  }
  const auto [plus, minus] = tabulon::detail::rank_sums_by_flag(pool);
  return {static_cast<std::int64_t>(pool.size()), plus, -minus};
}

// The test from the signed-rank triple.
TABULON_API WilcoxonTest test_of(types::PositionTest test, const SignedRank& ranks);

}  // namespace detail

/// (n, T+, T−) of pairs (a, b) through d = a − b: zero differences dropped,
/// the others ranked by |d| with ties sharing their mean rank, T+ the
/// compensated sum of the ranks of d > 0, T− minus that of the others.
TABULON_API SignedRank
wilcoxonMatchedPairSignedRank(std::span<const std::pair<double, double>> pairs);

/// `wilcoxonMatchedPairSignedRank` of 64-bit integer pairs (differences in
/// 128 bits).
TABULON_API SignedRank
wilcoxonMatchedPairSignedRank(std::span<const std::pair<std::int64_t, std::int64_t>> pairs);

/// `wilcoxonMatchedPairSignedRank` of pairs of any numeric type with `<`,
/// `==`, `>`, subtraction, `abs` and a zero from 0.
template <class T>
SignedRank wilcoxonMatchedPairSignedRank(std::span<const std::pair<T, T>> pairs) {
  return detail::signed_rank<T>(pairs);
}

/// `wilcoxonMatchedPairSignedRank` of any contiguous sequence of pairs.
template <std::ranges::contiguous_range R>
  requires std::ranges::sized_range<R>
SignedRank wilcoxonMatchedPairSignedRank(const R& pairs) {
  using P = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  return wilcoxonMatchedPairSignedRank(
      std::span<const P>(std::ranges::data(pairs), std::ranges::size(pairs)));
}

/// The coefficients of (1 + x)(1 + x²)…(1 + x^r): entry k (of 1 + r(r + 1)/2)
/// counts the subsets of {1, …, r} that add up to k. Raises
/// "Tabulon.Test.WilcoxonT.coefficients: nonpositive sample size" for r < 1,
/// and `std::length_error` for a table too large to hold.
TABULON_API std::vector<Coefficient> coefficients(std::int64_t r);

/// The running sums of `coefficients`(n), each formed exactly and then
/// rounded to the nearest double (ties to even); the last is 2ⁿ. Raises
/// "Tabulon.Test.WilcoxonT.summedCoefficients: nonpositive sample size" for
/// n ≤ 0 and "Tabulon.Test.WilcoxonT.summedCoefficients: sample is too large
/// (see bug #18)" for n ≥ 1024.
TABULON_API std::vector<double> summedCoefficients(std::int64_t n);

/// P(W ≤ t) for n non-zero differences: exact for n ≤ 99 (at ⌊t⌋; raises
/// `std::out_of_range` unless 0 ≤ t < n(n + 1)/2 + 1, NaN and ±∞ included),
/// normal without continuity correction from 100 (mean n(n + 1)/4, variance
/// n(n + 1)(2n + 1)/24). Raises the error of `summedCoefficients` for n ≤ 0
/// and that of `mkPValue` for a NaN statistic on the normal branch.
TABULON_API tabulon::types::PValue<double> wilcoxonMatchedPairSignificance(std::int64_t n,
                                                                           double t);

/// The largest c with P(W ≤ c) ≤ p: exact for n ≤ 99, the normal quantile at
/// p rounded half to even from 100. Nothing when even c = 0 is too likely
/// (the normal quantile below 0); n(n + 1)/2 at p = 1. Raises the error of
/// `summedCoefficients` for n ≤ 0, and `std::length_error`
/// ("Tabulon.Test.WilcoxonT.wilcoxonMatchedPairCriticalValue: sample size too
/// large") when the critical value passes the 64-bit range (n beyond about
/// 6.07e9 at p = 0.05, from 2^32 at p = 1).
TABULON_API std::optional<std::int64_t> wilcoxonMatchedPairCriticalValue(
    std::int64_t n, tabulon::types::PValue<double> p);

/// The verdict at threshold p: `SamplesDiffer` compares min(|T+|, |T−|) with
/// the critical value at p/2, `AGreater` |T−| and `BGreater` |T+| with that
/// at p; a statistic at or below it is `Significant`. Nothing when there is
/// no critical value.
TABULON_API std::optional<types::TestResult> wilcoxonMatchedPairSignificant(
    types::PositionTest test, tabulon::types::PValue<double> p, const SignedRank& ranks);

/// The test of pairs: statistic min(|T+|, |T−|) with twice its lower tail
/// (capped at 1) for `SamplesDiffer`, |T−| with its lower tail for
/// `AGreater`, |T+| with its lower tail for `BGreater`.
TABULON_API WilcoxonTest wilcoxonMatchedPairTest(types::PositionTest test,
                                                 std::span<const std::pair<double, double>> pairs);

/// `wilcoxonMatchedPairTest` of 64-bit integer pairs.
TABULON_API WilcoxonTest wilcoxonMatchedPairTest(
    types::PositionTest test, std::span<const std::pair<std::int64_t, std::int64_t>> pairs);

/// `wilcoxonMatchedPairTest` of pairs of any numeric type (see
/// `wilcoxonMatchedPairSignedRank`).
template <class T>
WilcoxonTest wilcoxonMatchedPairTest(types::PositionTest test,
                                     std::span<const std::pair<T, T>> pairs) {
  return detail::test_of(test, detail::signed_rank<T>(pairs));
}

/// `wilcoxonMatchedPairTest` of any contiguous sequence of pairs.
template <std::ranges::contiguous_range R>
  requires std::ranges::sized_range<R>
WilcoxonTest wilcoxonMatchedPairTest(types::PositionTest test, const R& pairs) {
  using P = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  return wilcoxonMatchedPairTest(
      test, std::span<const P>(std::ranges::data(pairs), std::ranges::size(pairs)));
}

/// @}

}  // namespace tabulon::test::wilcoxon_t
