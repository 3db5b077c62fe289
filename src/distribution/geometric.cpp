/*
 * Evaluates two geometric distributions with success probability s, one counting trials from 1 and
 * one counting failures from 0. Both keep s and log1p(−s) and share the same helpers, written for
 * trials; the failures variant shifts its argument by one before it calls them. Objects come from
 * builders that check s and report a bad one as an empty optional, an error text or a raised
 * error.
 */
#include "tabulon/distribution/geometric.hpp"

#include <cmath>   // std::exp, std::expm1, std::log, std::log1p, std::sqrt, std::isnan
#include <limits>  // std::numeric_limits

#include "distribution/discrete_common.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::geometric {
namespace {

using distribution::detail::integer_power;

constexpr double inf = std::numeric_limits<double>::infinity();

// NaN fails both comparisons. s = 1 is allowed, and there log1p(−s) is −∞, so the helpers must not
// multiply it by 0.
bool in_range(double s) { return s > 0.0 && s <= 1.0; }

// The trials variant. Counts of trials are unsigned, so the failures
// variant's n + 1 exists for every n.

// l = log1p(−s), which the records hold.
double cdf(double s, double l, double x) {
  if (x < 1.0) return 0.0;
  if (x == inf) return 1.0;
  if (std::isnan(x)) raise("Tabulon.Distribution.Geometric.cumulative: NaN input");
  const std::int64_t k = tabulon::detail::floor_to_int64(x);
  // For s in [0.5, 1] the difference 1 − s is exact, so the power starts from an unrounded base,
  // and s = 1 stays clear of the infinite l. With s = 0.5 and x = 2.7, k is 2 and the result 1 −
  // 0.25 = 0.75.
  if (s >= 0.5) return 1.0 - integer_power(1.0 - s, k);
  // expm1 keeps tiny results: for s = 1e-20 and k = 1 this gives 1e-20, where 1 − (1 − s) would
  // round to 0.
  return -std::expm1(static_cast<double>(k) * l);
}

double ccdf(double s, double l, double x) {
  if (x < 1.0) return 1.0;
  if (x == inf) return 0.0;
  if (std::isnan(x)) raise("Tabulon.Distribution.Geometric.complCumulative: NaN input");
  const std::int64_t k = tabulon::detail::floor_to_int64(x);
  // The chance that the first k trials all fail, formed directly and not as 1 − cdf, so that a
  // small tail keeps its digits.
  if (s >= 0.5) return integer_power(1.0 - s, k);
  return std::exp(static_cast<double>(k) * l);
}

double mass(double s, double l, std::uint64_t n) {  // n ≥ 1 trials
  if (s >= 0.5) {
    if (n == 1) return s;
    // The failures variant passes at most 2^63, so n − 1 still fits the signed type.
    return s * integer_power(1.0 - s, static_cast<std::int64_t>(n - 1));
  }
  return s * std::exp(l * (static_cast<double>(n) - 1.0));
}

double log_mass(double s, double l, std::uint64_t n) {  // n ≥ 1 trials
  // No failure, no factor: 0·log1p(−1) is taken as 0, so s = 1 gives 0.
  if (n == 1) return std::log(s) + 0.0;
  // For s = 1 and n > 1 the second term is −∞, which agrees with a mass of 0.
  return std::log(s) + l * (static_cast<double>(n) - 1.0);
}

double variance_of(double s) { return (1.0 - s) / (s * s); }

double entropy_of(double s) {
  // At s = 1 the formula would meet 0·(−∞) and give NaN.
  if (s == 1.0) return 0.0;
  return -(s * std::log(s) + (1.0 - s) * std::log1p(-s)) / s;
}

}  // namespace

GeometricDistribution::GeometricDistribution(double s) noexcept
    : m_gdSuccess(s), m_log1pMinus(std::log1p(-s)) {}

GeometricDistribution0::GeometricDistribution0(double s) noexcept
    : m_gdSuccess0(s), m_log1pMinus(std::log1p(-s)) {}

std::optional<GeometricDistribution> geometricE(double s) {
  if (in_range(s)) return GeometricDistribution(s);
  return std::nullopt;
}

// Runs the test of geometricE and turns its empty result into a text that ends with the rejected
// s; geometric raises that text.
std::expected<GeometricDistribution, std::string> detail::geometric_err(double s) {
  if (auto d = geometricE(s)) return *d;
  return std::unexpected(
      "Tabulon.Distribution.Geometric.geometric: probability must be in (0,1] range. Got " +
      text::showDouble(s));
}

GeometricDistribution geometric(double s) {
  auto d = detail::geometric_err(s);
  if (!d) raise(std::move(d.error()));
  return *d;
}

std::optional<GeometricDistribution0> geometric0E(double s) {
  if (in_range(s)) return GeometricDistribution0(s);
  return std::nullopt;
}

std::expected<GeometricDistribution0, std::string> detail::geometric0_err(double s) {
  if (auto d = geometric0E(s)) return *d;
  return std::unexpected(
      "Tabulon.Distribution.Geometric.geometric0: probability must be in (0,1] range. Got " +
      text::showDouble(s));
}

GeometricDistribution0 geometric0(double s) {
  auto d = detail::geometric0_err(s);
  if (!d) raise(std::move(d.error()));
  return *d;
}

double cumulative(const GeometricDistribution& d, double x) { return d.cumulative(x); }

double complCumulative(const GeometricDistribution& d, double x) { return d.complCumulative(x); }

double GeometricDistribution::cumulative(double x) const {
  return cdf(m_gdSuccess, m_log1pMinus, x);
}

double GeometricDistribution::complCumulative(double x) const {
  return ccdf(m_gdSuccess, m_log1pMinus, x);
}

double GeometricDistribution::probability(std::int64_t n) const {
  // This also keeps negative n from the unsigned cast, which would wrap them to huge counts.
  if (n < 1) return 0.0;
  return mass(m_gdSuccess, m_log1pMinus, static_cast<std::uint64_t>(n));
}

double GeometricDistribution::logProbability(std::int64_t n) const {
  if (n < 1) return -inf;
  return log_mass(m_gdSuccess, m_log1pMinus, static_cast<std::uint64_t>(n));
}

double GeometricDistribution::variance() const noexcept { return variance_of(m_gdSuccess); }

double GeometricDistribution::stdDev() const noexcept {
  return std::sqrt(variance_of(m_gdSuccess));
}

double GeometricDistribution::entropy() const { return entropy_of(m_gdSuccess); }

double GeometricDistribution0::cumulative(double x) const {
  // At most x failures means at most x + 1 trials: for s = 0.5 and x = 0 this is cdf at 1, which
  // is 0.5.
  return cdf(m_gdSuccess0, m_log1pMinus, x + 1.0);
}

double GeometricDistribution0::complCumulative(double x) const {
  return ccdf(m_gdSuccess0, m_log1pMinus, x + 1.0);
}

double GeometricDistribution0::probability(std::int64_t n) const {
  if (n < 0) return 0.0;
  // The 1 is added after the cast because the largest signed n has no signed successor.
  return mass(m_gdSuccess0, m_log1pMinus, static_cast<std::uint64_t>(n) + 1);
}

double GeometricDistribution0::logProbability(std::int64_t n) const {
  if (n < 0) return -inf;
  return log_mass(m_gdSuccess0, m_log1pMinus, static_cast<std::uint64_t>(n) + 1);
}

// Shifting the count by one moves the mean but not the spread or the entropy, so the trials
// formulas serve here unchanged.
double GeometricDistribution0::variance() const noexcept { return variance_of(m_gdSuccess0); }

double GeometricDistribution0::stdDev() const noexcept {
  return std::sqrt(variance_of(m_gdSuccess0));
}

double GeometricDistribution0::entropy() const { return entropy_of(m_gdSuccess0); }

}  // namespace tabulon::distribution::geometric
