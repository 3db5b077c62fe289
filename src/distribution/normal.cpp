/*
 * Builds normal distributions and computes their quantiles and entropy. Construction runs through
 * a single check on σ, whose failure is reported as an error string, a raised error or an empty
 * optional. The constructor itself checks nothing, and it caches two values derived from σ, so
 * they must stay in step with it. Quantiles use the cached σ·√2, while the lognormal distribution
 * reads the cached ln(σ·√(2π)).
 */
#include "tabulon/distribution/normal.hpp"

#include <cmath>    // std::exp, std::log, std::sqrt
#include <limits>   // std::numeric_limits
#include <utility>  // std::move

#include "detail/constants.hpp"
#include "detail/special.hpp"
#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::normal {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// The doubles nearest to √(2π) and √2 (√ of the double 2π would be one unit
// lower).
using tabulon::detail::constants::sqrt_2;
using tabulon::detail::constants::sqrt_2pi;
using tabulon::detail::constants::two_pi;

std::string sigma_message(double sigma) {
  return "Tabulon.Distribution.Normal.normalDistr: standard deviation must be positive. Got " +
         text::showDouble(sigma);
}

}  // namespace

NormalDistribution::NormalDistribution(double mu, double sigma)
    : m_mean(mu),
      m_stdDev(sigma),
      m_ndPdfDenom(std::log(sigma * sqrt_2pi)),
      m_ndCdfDenom(sigma * sqrt_2) {}

std::expected<NormalDistribution, std::string> normalDistrErr(double mu, double sigma) {
  // Every μ passes, NaN and infinities included, and so does σ = +∞: the
  // operations then give what their formulas give.
  if (sigma > 0.0) return NormalDistribution(mu, sigma);
  return std::unexpected(sigma_message(sigma));
}

NormalDistribution normalDistr(double mu, double sigma) {
  auto d = normalDistrErr(mu, sigma);
  if (!d) raise(std::move(d.error()));
  return *d;
}

std::optional<NormalDistribution> normalDistrE(double mu, double sigma) {
  auto d = normalDistrErr(mu, sigma);
  if (!d) return std::nullopt;
  return *d;
}

const NormalDistribution& standard() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid.
  static const NormalDistribution d = normalDistr(0.0, 1.0);
  return d;
}

double NormalDistribution::quantile(double p) const {
  if (p == 0.0) return -inf;
  if (p == 1.0) return inf;
  if (p == 0.5) return m_mean;
  if (p > 0.0 && p < 1.0) {
    // Solves p = erfc(z)/2 with z = (μ − x)/(σ·√2), hence the minus sign below. For the standard
    // normal, p = 0.975 gives z of about −1.386 and a quantile of about 1.96.
    const double z = tabulon::detail::special::invErfc(p + p);
    return (-z) * m_ndCdfDenom + m_mean;
  }
  distribution::detail::raise_probability("Normal.quantile", "p", p);
}

double NormalDistribution::complQuantile(double p) const {
  if (p == 0.0) return inf;
  if (p == 1.0) return -inf;
  if (p == 0.5) return m_mean;
  if (p > 0.0 && p < 1.0) {
    // Takes the upper tail p as it stands instead of going through 1 − p, which would round to 1
    // at p = 1e-20 and lose the tail.
    const double z = tabulon::detail::special::invErfc(p + p);
    return z * m_ndCdfDenom + m_mean;
  }
  distribution::detail::raise_probability("Normal.complQuantile", "p", p);
}

double NormalDistribution::entropy() const {
  return 0.5 * std::log((std::exp(1.0) * two_pi) * (m_stdDev * m_stdDev));
}

std::optional<NormalDistribution> NormalDistribution::fromSample(Sample xs) {
  if (xs.size() < 2) return std::nullopt;
  const auto [m, v] = sample::meanVariance(xs);
  // Equal values have no spread, and normalDistr would raise on σ = 0.
  if (v == 0.0) return std::nullopt;
  return normalDistr(m, std::sqrt(v));
}

}  // namespace tabulon::distribution::normal
