/*
 * Treats a lognormal variable as the exponential of a normal one and stores only that normal.
 * Arguments go through a logarithm before they reach the normal's functions, and quantiles come
 * back through an exponential. Moments and entropy are closed forms in the normal's mean and
 * standard deviation. Parameters can come from the normal's own pair, from the mean and standard
 * deviation of the lognormal itself, from JSON or from a sample.
 */
#include "tabulon/distribution/lognormal.hpp"

#include <cmath>    // std::exp, std::expm1, std::log, std::log1p, std::sqrt, std::erfc
#include <limits>   // std::numeric_limits
#include <utility>  // std::move
#include <vector>   // std::vector

#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::lognormal {
namespace {

namespace nd = tabulon::distribution::normal;

constexpr double inf = std::numeric_limits<double>::infinity();

double log_max_double() {
  static const double v = std::log(std::numeric_limits<double>::max());
  return v;
}

}  // namespace

std::expected<LognormalDistribution, std::string> lognormalDistrErr(double mu, double sigma) {
  // Keeping σ² + 2μ below the logarithm of the largest double keeps e^(2μ + σ²), a factor of the
  // variance, finite. At μ = 0 the limit is √709.78, about 26.64. Zero, negative and NaN σ are
  // left to normalDistrErr.
  const double lim = std::sqrt(log_max_double() - 2.0 * mu);
  if (sigma >= lim) {
    return std::unexpected(
        "Tabulon.Distribution.Lognormal.lognormalDistr: sigma must be > 0 && < " +
        text::showDouble(lim) + ". Got " + text::showDouble(sigma));
  }
  auto n = nd::normalDistrErr(mu, sigma);
  if (!n) return std::unexpected(std::move(n.error()));
  return LognormalDistribution(*n);
}

LognormalDistribution lognormalDistr(double mu, double sigma) {
  auto d = lognormalDistrErr(mu, sigma);
  if (!d) raise(std::move(d.error()));
  return *d;
}

// Inverts the moment formulas: σ² = ln(1 + (sd/m)²) and μ = ln m − σ²/2. With m = 1 and sd = 1, σ²
// is 0.693 and μ is −0.347, from which mean and variance both give back 1. log1p keeps the digits
// of σ² when sd is small beside m.
std::expected<LognormalDistribution, std::string> lognormalDistrMeanStddevErr(double m, double sd) {
  const double r = sd / m;
  const double sigma2 = std::log1p(r * r);
  const double sigma = std::sqrt(sigma2);
  // normalDistrErr tests σ > 0 and gives the normal's message otherwise.
  auto n = nd::normalDistrErr(std::log(m) - sigma2 / 2.0, sigma);
  if (!n) return std::unexpected(std::move(n.error()));
  return LognormalDistribution(*n);
}

json::Result<LognormalDistribution> from_json_value(const json::Json& j,
                                                    std::type_identity<LognormalDistribution>) {
  // The JSON form is that of the underlying normal, and its parse error is passed on.
  auto n = json::fromJson<nd::NormalDistribution>(j);
  if (!n) return std::unexpected(std::move(n.error()));
  return LognormalDistribution(*n);
}

const LognormalDistribution& lognormalStandard() {
  static const LognormalDistribution d(nd::standard());
  return d;
}

double LognormalDistribution::cumulative(double x) const noexcept {
  // Written as a negation so that NaN, like zero and negative x, takes this branch and never
  // reaches the logarithm.
  if (!(x > 0.0)) return 0.0;
  return m_normal.cumulative(std::log(x));
}

double LognormalDistribution::complCumulative(double x) const noexcept {
  if (!(x > 0.0)) return 1.0;
  return m_normal.complCumulative(std::log(x));
}

double LognormalDistribution::logDensity(double x) const noexcept {
  if (!(x > 0.0)) return -inf;
  const double l = std::log(x);
  const double mu = m_normal.mean();
  const double sigma = m_normal.stdDev();
  const double d = l - mu;
  // The normal log density at ln x, less ln x for the change of variable, since d(ln x)/dx = 1/x.
  return (-m_normal.ndPdfDenom() - d * d / (sigma * 2.0 * sigma)) - l;
}

double LognormalDistribution::density(double x) const noexcept {
  if (!(x > 0.0)) return 0.0;
  return std::exp(logDensity(x));
}

double LognormalDistribution::quantile(double p) const { return std::exp(m_normal.quantile(p)); }

double LognormalDistribution::complQuantile(double p) const {
  return std::exp(m_normal.complQuantile(p));
}

double LognormalDistribution::mean() const noexcept {
  const double sigma = m_normal.stdDev();
  return std::exp(m_normal.mean() + sigma * sigma / 2.0);
}

double LognormalDistribution::variance() const noexcept {
  const double s2 = m_normal.stdDev() * m_normal.stdDev();
  // expm1 keeps the digits of e^σ² − 1 for small σ, where subtracting 1 from the rounded
  // exponential would lose them.
  return std::expm1(s2) * std::exp(2.0 * m_normal.mean() + s2);
}

double LognormalDistribution::stdDev() const noexcept { return std::sqrt(variance()); }

double LognormalDistribution::entropy() const noexcept {
  // ln(σ·e^(μ+1/2)·√(2π)) without forming e^(μ+1/2), which overflows for
  // large μ; ndPdfDenom is ln(σ·√(2π)).
  return (m_normal.mean() + 0.5) + m_normal.ndPdfDenom();
}

std::optional<LognormalDistribution> LognormalDistribution::fromSample(Sample xs) {
  std::vector<double> logs;
  logs.reserve(xs.size());
  for (const double x : xs) logs.push_back(std::log(x));
  // Fits the normal to the logarithms; fewer than two values, or logarithms with zero variance,
  // give no distribution.
  auto n = nd::NormalDistribution::fromSample(logs);
  if (!n) return std::nullopt;
  return LognormalDistribution(*n);
}

}  // namespace tabulon::distribution::lognormal
