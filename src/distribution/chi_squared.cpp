/*
 * Chi-squared distribution for a whole number of degrees of freedom n, expressed through the
 * incomplete gamma function at shape n/2 and argument x/2. Construction goes through chiSquaredE,
 * which holds the n > 0 test; the other two factories turn its empty result into a message or a
 * raised error.
 */
#include "tabulon/distribution/chi_squared.hpp"

#include <cmath>    // std::exp, std::log, std::sqrt
#include <limits>   // std::numeric_limits
#include <string>   // std::to_string
#include <utility>  // std::move

#include "detail/special.hpp"
#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::chi_squared {
namespace {

namespace sf = tabulon::detail::special;

double ln2() {
  static const double value = std::log(2.0);
  return value;
}

// n/2: n converted to a double and halved.
double half(std::int64_t n) { return static_cast<double>(n) / 2.0; }

}  // namespace

// Does not check n, so callers must ensure n > 0. Both cached terms depend on n alone and are
// computed once per record.
ChiSquared::ChiSquared(std::int64_t n)
    : m_chiSquaredNDF(n), m_logGammaHalf(sf::logGamma(half(n))), m_ln2Half(ln2() * half(n)) {}

std::optional<ChiSquared> chiSquaredE(std::int64_t n) {
  if (n > 0) return ChiSquared(n);
  return std::nullopt;
}

std::expected<ChiSquared, std::string> detail::chi_squared_err(std::int64_t n) {
  if (auto d = chiSquaredE(n)) return *d;
  return std::unexpected(
      "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got " +
      std::to_string(n));
}

ChiSquared chiSquared(std::int64_t n) {
  auto d = detail::chi_squared_err(n);
  if (!d) raise(std::move(d.error()));
  return *d;
}

double ChiSquared::cumulative(double x) const {
  // The mass lies on x > 0, so zero and negative x never reach the gamma function.
  if (x <= 0.0) return 0.0;
  return sf::incompleteGamma(half(m_chiSquaredNDF), x / 2.0);
}

double ChiSquared::complCumulative(double x) const {
  if (x <= 0.0) return 1.0;
  return 1.0 - sf::incompleteGamma(half(m_chiSquaredNDF), x / 2.0);
}

double ChiSquared::quantile(double p) const {
  if (p == 0.0) return 0.0;
  if (p == 1.0) return std::numeric_limits<double>::infinity();
  if (p > 0.0 && p < 1.0) {
    const double v = sf::invIncompleteGamma(half(m_chiSquaredNDF), p);
    // Undoes the x/2 of cumulative. For n = 2 and p = 0.5, v is ln 2 and the quantile about 1.386.
    return v + v;
  }
  // Reached by p outside [0, 1] and by NaN, which fails every test above.
  distribution::detail::raise_probability("ChiSquared.quantile", "p", p);
}

double ChiSquared::complQuantile(double p) const { return quantile(1.0 - p); }

double ChiSquared::stdDev() const { return std::sqrt(variance()); }

double ChiSquared::entropy() const {
  const double k = half(m_chiSquaredNDF);
  // With k = n/2; at n = 2 the last two terms vanish, leaving 1 + ln 2.
  return ((k + ln2()) + sf::logGamma(k)) + (1.0 - k) * sf::digamma(k);
}

}  // namespace tabulon::distribution::chi_squared
