/*
 * Cauchy distribution with median m and scale s, computed in closed form. One test, s > 0, guards
 * the constructors here: the error-returning one builds the message that cauchyDistribution
 * raises, while cauchyDistributionE gives an empty optional instead. The two quantiles mirror each
 * other about the median.
 */
#include "tabulon/distribution/cauchy_lorentz.hpp"

#include <cmath>    // std::atan, std::tan, std::log
#include <limits>   // std::numeric_limits
#include <utility>  // std::move

#include "detail/constants.hpp"
#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::cauchy_lorentz {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
using tabulon::detail::constants::pi;

double log_4pi() {
  static const double v = std::log(4.0 * pi);
  return v;
}

// The caller passes its own location, so the error points at the quantile that rejected p rather
// than at this helper.
[[noreturn]] void raise_range(double p, std::source_location where) {
  distribution::detail::raise_probability("CauchyLorentz.quantile", "p", p, where);
}

// Any median passes, NaN and infinities included, and so does s = +∞.
bool valid(double s) { return s > 0.0; }

}  // namespace

namespace detail {

std::expected<CauchyDistribution, std::string> cauchy_distribution_err(double m, double s) {
  if (valid(s)) return CauchyDistribution(m, s);
  return std::unexpected(
      "Tabulon.Distribution.CauchyLorentz.cauchyDistribution: FWHM must be positive. Got " +
      text::showDouble(s));
}

}  // namespace detail

CauchyDistribution cauchyDistribution(double m, double s) {
  auto d = detail::cauchy_distribution_err(m, s);
  if (!d) raise(std::move(d.error()));
  return *d;
}

std::optional<CauchyDistribution> cauchyDistributionE(double m, double s) noexcept {
  // The test comes first, so the raising constructor cannot raise inside this noexcept function.
  if (valid(s)) return cauchyDistribution(m, s);
  return std::nullopt;
}

const CauchyDistribution& standardCauchy() noexcept {
  static constexpr CauchyDistribution d(0.0, 1.0);
  return d;
}

double CauchyDistribution::logDensity(double x) const noexcept { return std::log(density(x)); }

double CauchyDistribution::quantile(double p) const {
  const double m = m_cauchyDistribMedian;
  const double s = m_cauchyDistribScale;
  if (p == 0.0) return -inf;
  if (p == 1.0) return inf;
  if (p == 0.5) return m;
  if (p < 0.0) raise_range(p, std::source_location::current());
  // At p = 0.25 the tangent is 1 and the result is m − s, the lower quartile.
  if (p < 0.5) return m - s / std::tan(pi * p);
  // The upper half works from 1 − p, which is exact for p in [0.5, 1].
  if (p < 1.0) return m + s / std::tan(pi * (1.0 - p));
  // NaN fails every comparison above and ends here, as does p > 1.
  raise_range(p, std::source_location::current());
}

double CauchyDistribution::complQuantile(double p) const {
  const double m = m_cauchyDistribMedian;
  const double s = m_cauchyDistribScale;
  if (p == 0.0) return inf;
  if (p == 1.0) return -inf;
  if (p == 0.5) return m;
  if (p < 0.0) raise_range(p, std::source_location::current());
  // Taken from p itself, since forming 1 − p first would round away a tiny p. At p = 0.25 this
  // gives m + s.
  if (p < 0.5) return m + s / std::tan(pi * p);
  if (p < 1.0) return m - s / std::tan(pi * (1.0 - p));
  raise_range(p, std::source_location::current());
}

double CauchyDistribution::entropy() const noexcept {
  // ln(4πs), split so that the constant part is computed once.
  return std::log(m_cauchyDistribScale) + log_4pi();
}

}  // namespace tabulon::distribution::cauchy_lorentz
