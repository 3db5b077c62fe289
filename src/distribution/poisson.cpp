/*
 * Builds Poisson distributions from a rate and computes cumulative and log probabilities, leaving
 * the mass and the entropy to the internal helpers. The rate is tested in one place, which accepts
 * zero and infinity and rejects NaN; the error-returning and raising constructors are layered on
 * it.
 */
#include "tabulon/distribution/poisson.hpp"

#include <cmath>   // std::floor, std::isinf, std::isnan, std::log
#include <limits>  // std::numeric_limits

#include "detail/special.hpp"
#include "tabulon/distribution/poisson/internal.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::poisson {
namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace

std::optional<PoissonDistribution> poissonE(double lambda) {
  if (lambda >= 0.0) return PoissonDistribution(lambda);
  return std::nullopt;
}

std::expected<PoissonDistribution, std::string> detail::poisson_err(double lambda) {
  if (auto d = poissonE(lambda)) return *d;
  return std::unexpected("Tabulon.Distribution.Poisson.poisson: lambda must be non-negative. Got " +
                         text::showDouble(lambda));
}

PoissonDistribution poisson(double lambda) {
  auto d = detail::poisson_err(lambda);
  if (!d) raise(std::move(d.error()));
  return *d;
}

double PoissonDistribution::cumulative(double x) const {
  // This test also takes −∞, so the infinity test after it sees only +∞. NaN fails both and is
  // raised.
  if (x < 0.0) return 0.0;
  if (std::isinf(x)) return 1.0;
  if (std::isnan(x)) raise("Tabulon.Distribution.Poisson.cumulative: NaN input");
  // The shape is formed in doubles: no 64-bit limit on ⌊x⌋.
  return 1.0 - sf::incompleteGamma(std::floor(x) + 1.0, m_poissonLambda);
}

double PoissonDistribution::complCumulative(double x) const { return 1.0 - cumulative(x); }

double PoissonDistribution::probability(std::int64_t k) const {
  return internal::probability(m_poissonLambda, static_cast<double>(k));
}

double PoissonDistribution::logProbability(std::int64_t k) const {
  // An infinite rate is answered here because k·ln λ − λ would be ∞ − ∞, a NaN, for positive k.
  if (k < 0 || std::isinf(m_poissonLambda)) return -inf;
  // 0·ln 0 counts as 0, so a zero rate has log mass 0 at k = 0.
  const double kl = k == 0 ? 0.0 : static_cast<double>(k) * std::log(m_poissonLambda);
  return (kl - sf::logFactorial(k)) - m_poissonLambda;
}

double PoissonDistribution::entropy() const { return internal::poissonEntropy(m_poissonLambda); }

}  // namespace tabulon::distribution::poisson
