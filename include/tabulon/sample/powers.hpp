#pragma once

// A sample summarised in one pass as its power sums S0 … Sk (Sj = Σ x^j, so
// S0 is the count and S1 the sum), from which the count, mean, central
// moments up to order k, variances, skewness and kurtosis follow without the
// sample. The record is stored and read back in three forms: text
// "Powers [3.0,6.0,14.0]", JSON the bare array, binary the vector of doubles.
//
// Records read from a form may have any length (even 0); operations that read
// a sum the record lacks fail with std::out_of_range.

#include <cstdint>      // std::int64_t
#include <type_traits>  // std::type_identity
#include <utility>      // std::move
#include <vector>       // std::vector

#include "tabulon/detail/sample.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"

namespace tabulon::sample::powers {

/// @addtogroup summaries
/// @{

/// The power sums S0 … Sk, element j being Sj.
class Powers {
 public:
  /// Wraps the sums as given; nothing is checked.
  explicit Powers(std::vector<double> sums) noexcept : m_sums(std::move(sums)) {}

  /// The power sums S0 … Sk.
  const std::vector<double>& sums() const noexcept { return m_sums; }

  /// Same length and equal elements as doubles (NaN unequal, 0.0 == −0.0).
  friend bool operator==(const Powers&, const Powers&) = default;

 private:
  std::vector<double> m_sums;
};

constexpr auto tabulon_forms(std::type_identity<Powers>) {
  return forms::wrapper<Powers>(
      "Powers", [](std::vector<double> v) { return Powers(std::move(v)); },
      forms::field("sums", &Powers::sums));
}

/// The sums of order k of a sample: one pass, each Sj a plain running sum,
/// x^j by repeated multiplication. Raises "Tabulon.Sample.powers: too few
/// powers" for k < 2 (before looking at the sample), std::length_error when
/// k + 1 sums cannot be held.
TABULON_API Powers powers(std::int64_t k, Sample xs);

/// The length of the record minus 1 (−1 when empty).
TABULON_API std::int64_t order(const Powers& p) noexcept;
/// S0 rounded down to an integer (saturating).
TABULON_API std::int64_t count(const Powers& p);
/// S1.
TABULON_API double sum(const Powers& p);
/// S1 / S0, or 0.0 when S0 is 0 (S1 is then not read).
TABULON_API double mean(const Powers& p);
/// The k-th central moment from the binomial expansion of the sums, with a
/// compensated sum of the terms. Raises "Tabulon.Sample.Powers.centralMoment:
/// invalid argument" for k < 0 or k > order.
TABULON_API double centralMoment(std::int64_t k, const Powers& p);
/// centralMoment 2 (divisor n).
TABULON_API double variance(const Powers& p);
/// The square root of `variance`.
TABULON_API double stdDev(const Powers& p);
/// variance · n / (n − 1), or 0.0 when n <= 1 (or NaN).
TABULON_API double varianceUnbiased(const Powers& p);
/// c3 · c2^−1.5 (c3 computed first).
TABULON_API double skewness(const Powers& p);
/// c4 / (c2 · c2) − 3 (c4 computed first).
TABULON_API double kurtosis(const Powers& p);

/// `powers` over any random-access range of numbers.
template <SampleRange R>
Powers powers(std::int64_t k, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample s) { return powers(k, s); });
}

/// @}

}  // namespace tabulon::sample::powers
