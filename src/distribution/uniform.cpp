/*
 * Builds uniform distributions over an interval and computes their log density, spread and entropy
 * from the interval's width. Creation runs through one check that puts the endpoints in order; the
 * other two factories turn its empty result into a message or a raised error. The lower endpoint
 * is therefore strictly below the upper one in whatever they return, and the width is positive.
 */
#include "tabulon/distribution/uniform.hpp"

#include <cmath>    // std::log
#include <limits>   // std::numeric_limits
#include <string>   // std::string
#include <utility>  // std::move

#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::uniform {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double inv_sqrt_12 = 0.2886751345948129;

}  // namespace

void detail::raise_quantile(const char* operation, double p) {
  distribution::detail::raise_probability(std::string("Uniform.") + operation, "p", p);
}

std::optional<UniformDistribution> uniformDistrE(double a, double b) {
  if (a < b) return UniformDistribution(a, b);
  if (a > b) return UniformDistribution(b, a);
  // Equal endpoints or a NaN endpoint fail both comparisons and end here, while (5, 2) has already
  // become the interval from 2 to 5.
  return std::nullopt;
}

std::expected<UniformDistribution, std::string> detail::uniform_err(double a, double b) {
  if (auto d = uniformDistrE(a, b)) return *d;
  return std::unexpected("Tabulon.Distribution.Uniform.uniform: wrong parameters");
}

UniformDistribution uniformDistr(double a, double b) {
  auto d = detail::uniform_err(a, b);
  if (!d) raise(std::move(d.error()));
  return *d;
}

double UniformDistribution::logDensity(double x) const noexcept {
  if (x < m_uniformA || x > m_uniformB) return -inf;
  return std::log(1.0 / (m_uniformB - m_uniformA));
}

double UniformDistribution::variance() const noexcept {
  const double d = m_uniformB - m_uniformA;
  return d * d / 12.0;
}

double UniformDistribution::stdDev() const noexcept {
  return (m_uniformB - m_uniformA) * inv_sqrt_12;
}

std::optional<double> UniformDistribution::maybeVariance() const noexcept {
  const double s = stdDev();
  // Squares the rounded deviation, so the last bits can differ from variance().
  return s * s;
}

double UniformDistribution::entropy() const noexcept { return std::log(m_uniformB - m_uniformA); }

}  // namespace tabulon::distribution::uniform
