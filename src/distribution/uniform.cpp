#include "tabulon/distribution/uniform.hpp"

#include <cmath>    // std::log
#include <limits>   // std::numeric_limits
#include <utility>  // std::move

#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::uniform {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double inv_sqrt_12 = 0.2886751345948129;

}  // namespace

std::optional<UniformDistribution> uniformDistrE(double a, double b) {
  if (a < b) return UniformDistribution(a, b);
  if (a > b) return UniformDistribution(b, a);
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

double UniformDistribution::cumulative(double x) const noexcept {
  if (x < m_uniformA) return 0.0;
  if (x > m_uniformB) return 1.0;
  return (x - m_uniformA) / (m_uniformB - m_uniformA);
}

double UniformDistribution::complCumulative(double x) const noexcept {
  if (x < m_uniformA) return 1.0;
  if (x > m_uniformB) return 0.0;
  return 1.0 - (x - m_uniformA) / (m_uniformB - m_uniformA);
}

double UniformDistribution::density(double x) const noexcept {
  if (x < m_uniformA || x > m_uniformB) return 0.0;
  return 1.0 / (m_uniformB - m_uniformA);
}

double UniformDistribution::logDensity(double x) const noexcept {
  if (x < m_uniformA || x > m_uniformB) return -inf;
  return std::log(1.0 / (m_uniformB - m_uniformA));
}

double UniformDistribution::quantile(double p) const {
  if (p >= 0.0 && p <= 1.0) return m_uniformA + (m_uniformB - m_uniformA) * p;
  distribution::detail::raise_probability("Uniform.quantile", "p", p);
}

double UniformDistribution::complQuantile(double p) const {
  if (p >= 0.0 && p <= 1.0) return m_uniformB + (m_uniformA - m_uniformB) * p;
  distribution::detail::raise_probability("Uniform.complQuantile", "p", p);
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
  return s * s;
}

double UniformDistribution::entropy() const noexcept { return std::log(m_uniformB - m_uniformA); }

}  // namespace tabulon::distribution::uniform
