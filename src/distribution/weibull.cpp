/*
 * Creates Weibull distributions from a shape and scale, from a mean and standard deviation, or
 * from a sample, and evaluates their densities, quantiles, moments and entropy. Creation passes
 * through one parameter check that returns an error value; two factories raise that error instead,
 * and the sample fit drops it for an empty result. The density is the exponential of the log
 * density, which reads two logarithmic terms computed once in the constructor. Mean and variance
 * exponentiate the logarithm of the gamma function.
 */
#include "tabulon/distribution/weibull.hpp"

#include <cmath>   // std::pow, std::exp, std::expm1, std::log, std::log1p, std::sqrt, std::isfinite
#include <limits>  // std::numeric_limits
#include <utility>  // std::move

#include "detail/constants.hpp"
#include "detail/special.hpp"
#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::weibull {
namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();
using tabulon::detail::constants::euler_gamma;

}  // namespace

std::string errMsg(double k, double lambda) {
  return "Tabulon.Distribution.Weibull.weibullDistr: both shape and lambda must be positive. "
         "Got shape " +
         text::showDouble(k) + " and lambda " + text::showDouble(lambda);
}

std::expected<WeibullDistribution, std::string> weibullDistrErr(double k, double lambda) {
  // The tests look for a failing parameter, so NaN passes, and so does +∞.
  if (k <= 0.0 || lambda <= 0.0) return std::unexpected(errMsg(k, lambda));
  return WeibullDistribution(k, lambda);
}

WeibullDistribution weibullDistr(double k, double lambda) {
  auto d = weibullDistrErr(k, lambda);
  if (!d) raise(std::move(d.error()));
  return *d;
}

WeibullDistribution weibullStandard(double k) {
  auto d = weibullDistrErr(k, 1.0);
  if (!d) raise(std::move(d.error()));
  return *d;
}

std::expected<WeibullDistribution, std::string> weibullDistrApproxMeanStddevErr(double m,
                                                                                double s) {
  const double r = s / m;
  if (r > 1.45 || r < 0.033) {
    return std::unexpected(
        "Tabulon.Distribution.Weibull.weibullDistr: stddev-mean ratio outside approximation "
        "accuracy range [0.033, 1.45]. Got stddev " +
        text::showDouble(s) + " and mean " + text::showDouble(m));
  }
  // A power law in the ratio approximates the shape, then the scale is chosen so that λ·Γ(1 + 1/k)
  // gives back m. For m = s = 2 the ratio is 1, so k = 1, Γ(2) = 1 and λ = 2.
  const double k = std::pow(r, -1.086);
  const double lambda = m / std::exp(sf::logGamma(1.0 + 1.0 / k));
  return weibullDistrErr(k, lambda);
}

WeibullDistribution::WeibullDistribution(double k, double lambda) noexcept
    : m_wdShape(k),
      m_wdLambda(lambda),
      m_logShape(std::log(k)),
      m_shapeLogLambda(k * std::log(lambda)) {}

double WeibullDistribution::logDensity(double x) const noexcept {
  const double k = m_wdShape;
  const double lambda = m_wdLambda;
  if (x < 0.0) return -inf;
  // For k > 1 the formula would meet ∞ − ∞ at x = +∞, where the density is 0.
  if (x == inf && k > 1.0 && std::isfinite(lambda)) return -inf;
  // With k = 1 the term is 0 everywhere; the formula would make it
  // 0·(−∞) = NaN at x = 0, where the density is 1/λ.
  const double power_term = k == 1.0 ? 0.0 : (k - 1.0) * std::log(x);
  // For k = 2, λ = 1 and x = 1 the result is ln 2 + 0 − 0 − 1, about −0.307.
  const double t = std::pow(x / lambda, k);
  return ((m_logShape + power_term) - m_shapeLogLambda) - t;
}

double WeibullDistribution::density(double x) const noexcept {
  if (x < 0.0) return 0.0;
  return std::exp(logDensity(x));
}

double WeibullDistribution::quantile(double p) const {
  if (p == 0.0) return 0.0;
  if (p == 1.0) return inf;
  // log1p keeps a small p: at p = 1e-20, 1 − p would round to 1 and the quantile to 0.
  if (p > 0.0 && p < 1.0) return m_wdLambda * std::pow(-std::log1p(-p), 1.0 / m_wdShape);
  distribution::detail::raise_probability("Weibull.quantile", "p", p);
}

double WeibullDistribution::complQuantile(double q) const {
  if (q == 0.0) return inf;
  if (q == 1.0) return 0.0;
  // Takes the logarithm of q directly, because going through quantile(1 − q) would round away a
  // tiny upper tail.
  if (q > 0.0 && q < 1.0) return m_wdLambda * std::pow(-std::log(q), 1.0 / m_wdShape);
  distribution::detail::raise_probability("Weibull.complQuantile", "q", q);
}

double WeibullDistribution::mean() const noexcept {
  return m_wdLambda * std::exp(sf::logGamma(1.0 + 1.0 / m_wdShape));
}

double WeibullDistribution::variance() const noexcept {
  const double u = 1.0 / m_wdShape;
  const double g2 = std::exp(sf::logGamma(2.0 * u + 1.0));
  const double g1 = std::exp(sf::logGamma(u + 1.0));
  // With k = 1 this is λ²·(2 − 1) = λ².
  return m_wdLambda * m_wdLambda * (g2 - g1 * g1);
}

double WeibullDistribution::stdDev() const noexcept { return std::sqrt(variance()); }

double WeibullDistribution::entropy() const noexcept {
  return euler_gamma * (1.0 - 1.0 / m_wdShape) + std::log(m_wdLambda / m_wdShape) + 1.0;
}

std::optional<WeibullDistribution> WeibullDistribution::fromSample(Sample xs) {
  if (xs.size() < 2) return std::nullopt;
  const auto [m, v] = tabulon::sample::meanVarianceUnb(xs);
  // A sample without spread must stop here: if its values are all 0 the ratio s/m would be 0/0 =
  // NaN, which neither range comparison catches.
  if (v == 0.0) return std::nullopt;
  auto d = weibullDistrApproxMeanStddevErr(m, std::sqrt(v));
  if (!d) return std::nullopt;
  return *d;
}

}  // namespace tabulon::distribution::weibull
