#include "tabulon/distribution/beta.hpp"

#include <cmath>   // std::exp, std::log, std::log1p, std::sqrt
#include <limits>  // std::numeric_limits

#include "detail/special.hpp"
#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::beta {
namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

bool improper(double a, double b) { return a <= 0.0 || b <= 0.0; }

// The log density inside (0, 1), for proper shapes.
double log_density_inside(double a, double b, double x) {
  return ((a - 1.0) * std::log(x) + (b - 1.0) * std::log1p(-x)) - sf::logBeta(a, b);
}

}  // namespace

std::string errMsgI(double a, double b) {
  return "Tabulon.Distribution.Beta.betaDistr: shape parameters must be non-negative. Got a = " +
         text::showDouble(a) + " b = " + text::showDouble(b);
}

std::optional<BetaDistribution> improperBetaDistrE(double a, double b) {
  // NaN fails; +∞ passes.
  if (a >= 0.0 && b >= 0.0) return BetaDistribution(a, b);
  return std::nullopt;
}

std::expected<BetaDistribution, std::string> detail::improper_beta_err(double a, double b) {
  if (auto d = improperBetaDistrE(a, b)) return *d;
  return std::unexpected(errMsgI(a, b));
}

BetaDistribution improperBetaDistr(double a, double b) {
  if (auto d = improperBetaDistrE(a, b)) return *d;
  raise(errMsgI(a, b));
}

std::optional<BetaDistribution> betaDistrE(double a, double b) {
  if (a > 0.0 && b > 0.0) return improperBetaDistrE(a, b);
  return std::nullopt;
}

BetaDistribution betaDistr(double a, double b) {
  if (auto d = betaDistrE(a, b)) return *d;
  raise("Tabulon.Distribution.Beta.betaDistr: shape parameters must be positive. Got a = " +
        text::showDouble(a) + " b = " + text::showDouble(b));
}

double BetaDistribution::cumulative(double x) const {
  if (x <= 0.0) return 0.0;
  if (x >= 1.0) return 1.0;
  const double a = m_bdAlpha;
  const double b = m_bdBeta;
  return sf::incompleteBeta(a, b, x);
}

double BetaDistribution::complCumulative(double x) const {
  if (x <= 0.0) return 1.0;
  if (x >= 1.0) return 0.0;
  const double a = m_bdAlpha;
  const double b = m_bdBeta;
  if (x < 0.5) return 1.0 - sf::incompleteBeta(a, b, x);
  // The upper half (and NaN) mirrored, so a small tail keeps its digits.
  return sf::incompleteBeta(b, a, 1.0 - x);
}

double BetaDistribution::density(double x) const {
  if (improper(m_bdAlpha, m_bdBeta)) return nan;
  if (x <= 0.0 || x >= 1.0) return 0.0;
  return std::exp(log_density_inside(m_bdAlpha, m_bdBeta, x));
}

double BetaDistribution::logDensity(double x) const {
  if (improper(m_bdAlpha, m_bdBeta)) return nan;
  if (x <= 0.0 || x >= 1.0) return -inf;
  return log_density_inside(m_bdAlpha, m_bdBeta, x);
}

double BetaDistribution::quantile(double p) const {
  if (p == 0.0) return 0.0;
  if (p == 1.0) return 1.0;
  if (p > 0.0 && p < 1.0) return sf::invIncompleteBeta(m_bdAlpha, m_bdBeta, p);
  distribution::detail::raise_probability("Beta.quantile", "p", p);
}

double BetaDistribution::complQuantile(double p) const { return quantile(1.0 - p); }

double BetaDistribution::variance() const noexcept {
  const double s = m_bdAlpha + m_bdBeta;
  return (m_bdAlpha * m_bdBeta) / ((s * s) * (s + 1.0));
}

double BetaDistribution::stdDev() const noexcept { return std::sqrt(variance()); }

double BetaDistribution::entropy() const {
  const double a = m_bdAlpha;
  const double b = m_bdBeta;
  const double lb = sf::logBeta(a, b);
  const double psi_a = sf::digamma(a);
  const double psi_b = sf::digamma(b);
  const double psi_ab = sf::digamma(a + b);
  return ((lb - (a - 1.0) * psi_a) - (b - 1.0) * psi_b) + ((a + b) - 2.0) * psi_ab;
}

}  // namespace tabulon::distribution::beta
