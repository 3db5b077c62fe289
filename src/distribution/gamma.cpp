/*
 * Builds gamma distributions from a shape k and a scale θ and evaluates their tails, density,
 * quantiles and entropy. The strict builders demand parameters above 0 and then go through the
 * improper ones, which also admit 0, so the evaluators have to cope with k = 0 or θ = 0. Tails and
 * quantiles rest on the incomplete gamma function, while the density borrows Poisson masses.
 */
#include "tabulon/distribution/gamma.hpp"

#include <cmath>    // std::exp, std::log, std::sqrt
#include <limits>   // std::numeric_limits
#include <utility>  // std::move

#include "detail/special.hpp"
#include "distribution/probability.hpp"
#include "tabulon/detail/kbn.hpp"
#include "tabulon/distribution/poisson/internal.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::gamma {
namespace {

namespace sf = tabulon::detail::special;
using poisson::internal::probability;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

std::string message(double k, double theta, const char* reason) {
  // Nothing between k and "theta=".
  return "Tabulon.Distribution.Gamma.gammaDistr: k=" + text::showDouble(k) +
         "theta=" + text::showDouble(theta) + reason;
}

constexpr double smallest_normal = std::numeric_limits<double>::min();

}  // namespace

// The two terms of the log density that do not depend on x are formed once here. Nothing is
// checked: the builders below test k and θ first.
GammaDistribution::GammaDistribution(double k, double theta)
    : m_gdShape(k),
      m_gdScale(theta),
      m_logGamma(sf::logGamma(k)),
      m_shapeLogScale(k * std::log(theta)) {}

std::string errMsgI(double k, double theta) {
  return message(k, theta, " but must be non-negative");
}

std::optional<GammaDistribution> improperGammaDistrE(double k, double theta) {
  // NaN fails; +∞ passes.
  if (k >= 0.0 && theta >= 0.0) return GammaDistribution(k, theta);
  return std::nullopt;
}

std::expected<GammaDistribution, std::string> detail::improper_gamma_err(double k, double theta) {
  if (auto d = improperGammaDistrE(k, theta)) return *d;
  return std::unexpected(errMsgI(k, theta));
}

GammaDistribution improperGammaDistr(double k, double theta) {
  auto d = detail::improper_gamma_err(k, theta);
  if (!d) raise(std::move(d.error()));
  return *d;
}

std::optional<GammaDistribution> gammaDistrE(double k, double theta) {
  if (k > 0.0 && theta > 0.0) return improperGammaDistrE(k, theta);
  return std::nullopt;
}

GammaDistribution gammaDistr(double k, double theta) {
  if (auto d = gammaDistrE(k, theta)) return *d;
  raise(message(k, theta, " but must be positive"));
}

double GammaDistribution::cumulative(double x) const {
  if (x <= 0.0) return 0.0;
  return sf::incompleteGamma(m_gdShape, x / m_gdScale);
}

double GammaDistribution::complCumulative(double x) const {
  if (x <= 0.0) return 1.0;
  return 1.0 - sf::incompleteGamma(m_gdShape, x / m_gdScale);
}

double GammaDistribution::density(double x) const {
  const double k = m_gdShape;
  const double theta = m_gdScale;
  // θ = 0 can arrive through the improper builders and gives NaN before x / theta is formed.
  if (k < 0.0 || theta <= 0.0) return nan;
  if (x <= 0.0) return 0.0;
  if (k == 0.0) return 0.0;
  const double lambda = x / theta;
  // The Poisson mass at 0 is e^(−λ) itself.
  if (k == 1.0) return std::exp(-lambda) / theta;
  // Where x/θ falls below the normal doubles it has lost its digits (or is
  // 0, and the mass with it) while the density itself may be huge: take the
  // logarithm's value. For k = 1 the mass is exactly e^(−x/θ) ≈ 1 there.
  if (lambda < smallest_normal) return std::exp(logDensity(x));
  // The mass at k carries 1/Γ(k + 1), and k/Γ(k + 1) = 1/Γ(k), which avoids the negative index k −
  // 1.
  if (k < 1.0) return (probability(lambda, k) * k) / x;
  // For k = 3, θ = 2, x = 4: λ = 2, the Poisson mass at 2 is 2·e^(−2) ≈ 0.271, and the density is
  // half of it, 0.135.
  return probability(lambda, k - 1.0) / theta;
}

double GammaDistribution::logDensity(double x) const {
  // At +∞ the terms meet ∞ − ∞ (or ∞·0 for k = 1); the density is 0.
  if (x <= 0.0 || (x == inf && m_gdScale > 0.0 && m_gdScale < inf)) return -inf;
  const double k = m_gdShape;
  const double theta = m_gdScale;
  // Large terms of opposite sign can nearly cancel, hence the compensated sum.
  tabulon::detail::KBNSum s;
  s.add((k - 1.0) * std::log(x));
  s.add(-(x / theta));
  s.add(-m_logGamma);
  s.add(-m_shapeLogScale);
  return s.total();
}

double GammaDistribution::quantile(double p) const {
  if (p == 0.0) return 0.0;
  if (p == 1.0) return inf;
  if (p > 0.0 && p < 1.0) return m_gdScale * sf::invIncompleteGamma(m_gdShape, p);
  // NaN fails the three tests above and ends here, as does a p outside [0, 1].
  distribution::detail::raise_probability("Gamma.quantile", "p", p);
}

double GammaDistribution::complQuantile(double p) const { return quantile(1.0 - p); }

double GammaDistribution::stdDev() const { return std::sqrt(variance()); }

std::optional<double> GammaDistribution::maybeEntropy() const {
  const double k = m_gdShape;
  const double theta = m_gdScale;
  if (!(k > 0.0 && theta > 0.0)) return std::nullopt;
  // At k = 1 the last two terms vanish and leave 1 + ln θ, the entropy of the exponential
  // distribution in nats.
  return ((k + std::log(theta)) + sf::logGamma(k)) + (1.0 - k) * sf::digamma(k);
}

}  // namespace tabulon::distribution::gamma
