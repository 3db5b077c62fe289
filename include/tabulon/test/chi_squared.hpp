#pragma once

// Pearson's chi-squared goodness-of-fit test, for counts (`chi2test`) and for
// measured values with normal errors (`chi2testCont`). Each observation is
// paired with the value the hypothesis expects; k parameters estimated from
// the same data take k further degrees of freedom off N − 1.
//
// Nothing is checked beyond k ≥ 0: zero or negative expected values and
// errors are taken as they are. A zero expected value (or error) with a
// non-zero difference gives an infinite term, the compensated sum of which is
// NaN, and the test then raises the p-value error of `mkPValue`.

#include <concepts>     // std::convertible_to
#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t
#include <optional>     // std::optional
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <string_view>  // std::string_view
#include <utility>      // std::pair

#include "tabulon/detail/kbn.hpp"
#include "tabulon/distribution/chi_squared.hpp"
#include "tabulon/export.hpp"
#include "tabulon/test/types.hpp"
#include "tabulon/types.hpp"

namespace tabulon::test::chi_squared {

/// @addtogroup tests
/// @{

/// The outcome of a chi-squared test.
using ChiSquaredTest = types::Test<distribution::chi_squared::ChiSquared>;

/// An observed count with the number expected.
using Count = std::pair<std::int64_t, double>;

/// An observed value with its normal error, and the value expected.
using Measurement = std::pair<tabulon::types::Estimate<tabulon::types::NormalErr>, double>;

namespace detail {

// The common steps once the statistic's parts are known: raises for k < 0
// (naming `operation`), gives the degrees of freedom (N − k) − 1.
TABULON_API std::int64_t degrees_of_freedom(std::string_view operation, std::int64_t k,
                                            std::size_t n);

// p = complCumulative of the chi-squared distribution with n ≥ 1 degrees of
// freedom at x, checked by mkPValue.
TABULON_API ChiSquaredTest outcome(std::int64_t n, double x);

template <class Pair, class R, class Term>
std::optional<ChiSquaredTest> run(std::string_view operation, std::int64_t k, const R& observations,
                                  Term term) {
  const std::int64_t n =
      degrees_of_freedom(operation, k, static_cast<std::size_t>(std::ranges::size(observations)));
  if (n <= 0) return std::nullopt;
  tabulon::detail::KBNSum x;
  for (auto&& element : observations) {
    const Pair& p = element;
    x.add(term(p));
  }
  return outcome(n, x.total());
}

inline double count_term(const Count& c) {
  const double d = static_cast<double>(c.first) - c.second;
  return d * d / c.second;
}

inline double measurement_term(const Measurement& m) {
  const double d = m.first.estPoint() - m.second;
  const double sigma = m.first.estError().normalError();
  return d * d / (sigma * sigma);
}

}  // namespace detail

/// The test of counts (o, e): X = Σ (o − e)²/e, compensated, with
/// N − k − 1 degrees of freedom; nothing when those are not positive.
/// Raises "Tabulon.Test.ChiSquare.chi2test: negative NDF " k for k < 0
/// (before anything else), and the p-value error of `mkPValue` when X is NaN.
TABULON_API std::optional<ChiSquaredTest> chi2test(std::int64_t k,
                                                   std::span<const Count> observations);

/// `chi2test` over other storage (references to pairs and the like), read in
/// place.
template <std::ranges::random_access_range R>
  requires std::ranges::sized_range<R> &&
           std::convertible_to<std::ranges::range_reference_t<const R&>, const Count&> &&
           (!std::convertible_to<const R&, std::span<const Count>>)
std::optional<ChiSquaredTest> chi2test(std::int64_t k, const R& observations) {
  return detail::run<Count>("chi2test", k, observations, detail::count_term);
}

/// The test of measured values (o ± σ, e): X = Σ (o − e)²/σ², compensated,
/// with N − k − 1 degrees of freedom; nothing when those are not positive.
/// Raises "Tabulon.Test.ChiSquare.chi2testCont: negative NDF " k for k < 0,
/// and the p-value error of `mkPValue` when X is NaN.
TABULON_API std::optional<ChiSquaredTest> chi2testCont(std::int64_t k,
                                                       std::span<const Measurement> observations);

/// `chi2testCont` over other storage, read in place.
template <std::ranges::random_access_range R>
  requires std::ranges::sized_range<R> &&
           std::convertible_to<std::ranges::range_reference_t<const R&>, const Measurement&> &&
           (!std::convertible_to<const R&, std::span<const Measurement>>)
std::optional<ChiSquaredTest> chi2testCont(std::int64_t k, const R& observations) {
  return detail::run<Measurement>("chi2testCont", k, observations, detail::measurement_term);
}

/// @}

}  // namespace tabulon::test::chi_squared
