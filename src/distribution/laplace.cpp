/*
 * Builds Laplace distributions from a location and a scale, and computes log density, entropy,
 * standard deviation and the edge cases of quantiles. One test on the scale decides whether
 * construction succeeds; the outcome of a failure is an error string, a raised error or an empty
 * optional, depending on the entry point. Estimation from a sample goes around that test and sets
 * both parameters from the data.
 */
#include "tabulon/distribution/laplace.hpp"

#include <cmath>    // std::exp, std::log, std::fabs, std::sqrt
#include <limits>   // std::numeric_limits
#include <numbers>  // std::numbers::ln2
#include <utility>  // std::move
#include <vector>   // std::vector

#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/quantile.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::laplace {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double ln2 = std::numbers::ln2;

[[noreturn]] void raise_range(double p, std::source_location where) {
  distribution::detail::raise_probability("Laplace.quantile", "p", p, where);
}

// Any location passes, NaN and infinities included; so do s = 0 and s = +∞.
bool valid(double s) { return s >= 0.0; }

}  // namespace

namespace detail {

std::expected<LaplaceDistribution, std::string> laplace_err(double mu, double s) {
  if (valid(s)) return LaplaceDistribution(mu, s);
  return std::unexpected(
      "Tabulon.Distribution.Laplace.laplace: scale parameter must be positive. Got " +
      text::showDouble(s));
}

}  // namespace detail

LaplaceDistribution laplace(double mu, double s) {
  auto d = detail::laplace_err(mu, s);
  if (!d) raise(std::move(d.error()));
  return *d;
}

std::optional<LaplaceDistribution> laplaceE(double mu, double s) noexcept {
  // The same test guards laplace, so the call cannot raise here and noexcept holds.
  if (valid(s)) return laplace(mu, s);
  return std::nullopt;
}

double LaplaceDistribution::logDensity(double x) const noexcept {
  return (-(std::fabs(x - m_ldLocation) / m_ldScale) - ln2) - std::log(m_ldScale);
}

// The complemented form measures p from the upper tail, which swaps the two infinities and leaves
// the median in place. NaN fails the three comparisons and is raised as out of range.
double LaplaceDistribution::quantile_edge(double p, bool complemented) const {
  const double lower = complemented ? inf : -inf;
  if (p == 0.0) return lower;
  if (p == 1.0) return -lower;
  if (p == 0.5) return m_ldLocation;
  raise_range(p, std::source_location::current());
}

double LaplaceDistribution::stdDev() const noexcept { return std::sqrt(variance()); }

double LaplaceDistribution::entropy() const noexcept {
  return std::log(m_ldScale + m_ldScale) + 1.0;
}

std::optional<LaplaceDistribution> LaplaceDistribution::fromSample(Sample xs) {
  if (xs.empty()) return std::nullopt;
  // The median and the mean absolute deviation from it are the maximum likelihood estimates. For
  // 1, 2, 6 the median is 2, the deviations are 1, 0, 4 and the scale is 5/3.
  const double m = tabulon::quantile::quantile(tabulon::quantile::medianUnbiased, 1, 2, xs);
  std::vector<double> deviations;
  deviations.reserve(xs.size());
  for (const double x : xs) deviations.push_back(std::fabs(x - m));
  // Built without the constructor's check: an infinite element gives an
  // infinite or NaN scale, and the record says so.
  return LaplaceDistribution(m, tabulon::sample::mean(deviations));
}

}  // namespace tabulon::distribution::laplace
