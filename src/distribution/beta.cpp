#include "tabulon/distribution/beta.hpp"

#include <cmath>   // std::exp, std::log, std::log1p, std::sqrt
#include <limits>  // std::numeric_limits

#include "detail/special.hpp"
#include "distribution/discrete_common.hpp"
#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::beta {
namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

bool improper(double a, double b) { return a <= 0.0 || b <= 0.0; }

// The log density inside (0, 1), for proper shapes; log_beta is ln B(a, b).
double log_density_inside(double a, double b, double log_beta, double x) {
  return ((a - 1.0) * std::log(x) + (b - 1.0) * std::log1p(-x)) - log_beta;
}

// From shapes that sum to saddle_sum on, the logarithmic form loses more
// than 1e-14 of the density (its terms grow with the shapes and cancel),
// also where one shape is small: the saddle-point form takes over, which
// holds a few ulps wherever both shapes are at least 2 (measured against
// mpmath). Below 2, a − 1 or b − 1 nears 0, where it has no advantage.
constexpr double saddle_sum = 100.0;
constexpr double saddle_min_shape = 2.0;

// ln 2^-1022, rounded up: below it e^x is subnormal.
constexpr double log_smallest_normal = -708.3964185322641;

bool saddle_shapes(double a, double b) {
  const double s = a + b;
  return a >= saddle_min_shape && b >= saddle_min_shape && s >= saddle_sum && s < inf;
}

// The density inside (0, 1) is (a + b − 1) times the binomial mass of
// k = a − 1 in n = a + b − 2 trials at x: ln of that mass in the
// saddle-point form, for shapes of saddle_shapes.
double saddle_log_mass(double a, double b, double x) {
  const double k = a - 1.0;
  const double r = b - 1.0;
  double lm = distribution::detail::binomial_saddle_log(k, r, x);
  // Beyond 2^53 a − 1 and b − 1 round: the parts they lose enter to first
  // order, through ∂/∂k ln P = ψ(n + 1) − ψ(k + 1) + ln x ≈ ln(n·x/k).
  const double k_lo = (a - k) - 1.0;
  const double r_lo = (b - r) - 1.0;
  if (k_lo != 0.0 || r_lo != 0.0) {
    const double n = k + r;
    lm += k_lo * std::log(n * x / k) + r_lo * std::log(n * (1.0 - x) / r);
  }
  return lm;
}

}  // namespace

BetaDistribution::BetaDistribution(double a, double b) noexcept
    : m_bdAlpha(a), m_bdBeta(b), m_logBeta(sf::logBeta(a, b)) {}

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
  const double a = m_bdAlpha;
  const double b = m_bdBeta;
  if (saddle_shapes(a, b)) {
    const double log_mass = saddle_log_mass(a, b, x);
    // Below the normal doubles the mass has lost digits that the factor
    // a + b − 1 would show: then the factor joins the exponent.
    if (log_mass < log_smallest_normal) return std::exp(std::log((a + b) - 1.0) + log_mass);
    return ((a + b) - 1.0) * std::exp(log_mass);
  }
  return std::exp(log_density_inside(a, b, m_logBeta, x));
}

double BetaDistribution::logDensity(double x) const {
  if (improper(m_bdAlpha, m_bdBeta)) return nan;
  if (x <= 0.0 || x >= 1.0) return -inf;
  const double a = m_bdAlpha;
  const double b = m_bdBeta;
  if (saddle_shapes(a, b)) return std::log((a + b) - 1.0) + saddle_log_mass(a, b, x);
  return log_density_inside(a, b, m_logBeta, x);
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
