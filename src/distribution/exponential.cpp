#include "tabulon/distribution/exponential.hpp"

#include <cmath>    // std::exp, std::expm1, std::log, std::log1p, std::sqrt
#include <limits>   // std::numeric_limits
#include <string>   // std::string
#include <utility>  // std::move

#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::exponential {
void detail::raise_quantile(double p) {
  // Both quantiles report under the name `quantile`.
  distribution::detail::raise_probability("Exponential.quantile", "p", p);
}

std::optional<ExponentialDistribution> exponentialE(double lambda) {
  // +∞ passes: a point mass at 0, whose formulas give what they give.
  if (lambda > 0.0) return ExponentialDistribution(lambda);
  return std::nullopt;
}

std::expected<ExponentialDistribution, std::string> detail::exponential_err(double lambda) {
  if (auto d = exponentialE(lambda)) return *d;
  return std::unexpected(
      "Tabulon.Distribution.Exponential.exponential: scale parameter must be positive. Got " +
      text::showDouble(lambda));
}

ExponentialDistribution exponential(double lambda) {
  auto d = detail::exponential_err(lambda);
  if (!d) raise(std::move(d.error()));
  return *d;
}

double ExponentialDistribution::logDensity(double x) const {
  if (x < 0.0) return -std::numeric_limits<double>::infinity();
  return std::log(m_edLambda) - m_edLambda * x;
}

double ExponentialDistribution::stdDev() const { return std::sqrt(variance()); }

double ExponentialDistribution::entropy() const { return 1.0 - std::log(m_edLambda); }

std::optional<ExponentialDistribution> ExponentialDistribution::fromSample(Sample xs) {
  const double m = sample::mean(xs);
  if (!(m > 0.0)) return std::nullopt;
  // Built directly from 1/m: +∞ for a mean below about 5.6e-309, and it
  // would be 0 for a mean of +∞ (the compensated mean is NaN instead).
  return ExponentialDistribution(1.0 / m);
}

}  // namespace tabulon::distribution::exponential
