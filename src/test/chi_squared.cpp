/*
 * Computes the degrees of freedom and the final result for chi-squared tests, the p-value being
 * the upper tail beyond the statistic. Both exported tests run the same template and differ in
 * observation type, term function and the name passed along.
 */
#include "tabulon/test/chi_squared.hpp"

#include <limits>  // std::numeric_limits
#include <string>  // std::string, std::to_string

#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"

namespace tabulon::test::chi_squared {

std::int64_t detail::degrees_of_freedom(std::string_view operation, std::int64_t k, std::size_t n) {
  if (k < 0) {
    raise("Tabulon.Test.ChiSquare." + std::string(operation) + ": negative NDF " +
          std::to_string(k));
  }
  constexpr auto most = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  // Clamped before the cast, so a huge n cannot turn negative. Five observations with k = 1 leave
  // 3 degrees; two with k = 3 give −2, returned as it is.
  const auto count = static_cast<std::int64_t>(n < most ? n : most);
  // (N − k) − 1 cannot overflow for N ≥ 0 and k ≥ 0, whatever k is.
  return (count - k) - 1;
}

ChiSquaredTest detail::outcome(std::int64_t n, double x) {
  const auto d = distribution::chi_squared::chiSquared(n);
  const double p = distribution::complCumulative(d, x);
  return ChiSquaredTest(tabulon::types::mkPValue(p), x, d);
}

std::optional<ChiSquaredTest> chi2test(std::int64_t k, std::span<const Count> observations) {
  return detail::run<Count>("chi2test", k, observations, detail::count_term);
}

std::optional<ChiSquaredTest> chi2testCont(std::int64_t k,
                                           std::span<const Measurement> observations) {
  return detail::run<Measurement>("chi2testCont", k, observations, detail::measurement_term);
}

}  // namespace tabulon::test::chi_squared
