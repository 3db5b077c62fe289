#include "tabulon/distribution/hypergeometric.hpp"

#include <cmath>   // std::exp, std::log, std::sqrt, std::isnan
#include <limits>  // std::numeric_limits

#include "detail/special.hpp"
#include "distribution/discrete_common.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"

namespace tabulon::distribution::hypergeometric {
namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();

double log_mass(std::int64_t m, std::int64_t l, std::int64_t k, std::int64_t x) {
  return (sf::logChoose(m, x) + sf::logChoose(l - m, k - x)) - sf::logChoose(l, k);
}

}  // namespace

std::string errMsg(std::int64_t m, std::int64_t l, std::int64_t k) {
  return "Tabulon.Distribution.Hypergeometric.hypergeometric: m=" + std::to_string(m) +
         " l=" + std::to_string(l) + " k=" + std::to_string(k) +
         " should hold: l>0 & m in [0,l] & k in (0,l]";
}

std::optional<HypergeometricDistribution> hypergeometricE(std::int64_t m, std::int64_t l,
                                                          std::int64_t k) {
  if (l > 0 && m >= 0 && m <= l && k > 0 && k <= l) return HypergeometricDistribution(m, l, k);
  return std::nullopt;
}

std::expected<HypergeometricDistribution, std::string> detail::hypergeometric_err(std::int64_t m,
                                                                                  std::int64_t l,
                                                                                  std::int64_t k) {
  if (auto d = hypergeometricE(m, l, k)) return *d;
  return std::unexpected(errMsg(m, l, k));
}

HypergeometricDistribution hypergeometric(std::int64_t m, std::int64_t l, std::int64_t k) {
  if (auto d = hypergeometricE(m, l, k)) return *d;
  raise(errMsg(m, l, k));
}

// k − l first: with 0 ≤ m, k ≤ l no intermediate leaves the 64-bit range.
std::int64_t HypergeometricDistribution::lo() const noexcept {
  const std::int64_t v = m_hdM + (m_hdK - m_hdL);
  return v > 0 ? v : 0;
}

std::int64_t HypergeometricDistribution::hi() const noexcept {
  return m_hdM < m_hdK ? m_hdM : m_hdK;
}

double probability(const HypergeometricDistribution& d, std::int64_t x) {
  const std::int64_t m = d.hdM();
  const std::int64_t l = d.hdL();
  const std::int64_t k = d.hdK();
  const std::int64_t lo = m + (k - l) > 0 ? m + (k - l) : 0;
  const std::int64_t hi = m < k ? m : k;
  if (x < lo || x > hi) return 0.0;
  if (l < 1000) return (sf::choose(m, x) * sf::choose(l - m, k - x)) / sf::choose(l, k);
  return std::exp(log_mass(m, l, k, x));
}

double HypergeometricDistribution::probability(std::int64_t x) const {
  return hypergeometric::probability(*this, x);
}

double HypergeometricDistribution::logProbability(std::int64_t x) const {
  if (x < lo() || x > hi()) return -inf;
  return log_mass(m_hdM, m_hdL, m_hdK, x);
}

double HypergeometricDistribution::cumulative(double x) const {
  if (std::isnan(x)) raise("Tabulon.Distribution.Hypergeometric.cumulative: NaN argument");
  if (x == inf) return 1.0;
  if (x == -inf) return 0.0;
  // Saturation keeps the order: below −2^63 lies below the support, from
  // 2^63 on at or above its end.
  const std::int64_t n = tabulon::detail::floor_to_int64(x);
  if (n < lo()) return 0.0;
  if (n < hi()) return sumProbabilities(*this, lo(), n);
  return 1.0;
}

double HypergeometricDistribution::complCumulative(double x) const {
  if (std::isnan(x)) {
    raise("Tabulon.Distribution.Hypergeometric.complCumulative: NaN argument");
  }
  if (x == inf) return 0.0;
  if (x == -inf) return 1.0;
  const std::int64_t n = tabulon::detail::floor_to_int64(x);
  if (n < lo()) return 1.0;
  if (n < hi()) return sumProbabilities(*this, n + 1, hi());
  return 0.0;
}

double HypergeometricDistribution::mean() const noexcept {
  return (static_cast<double>(m_hdK) * static_cast<double>(m_hdM)) / static_cast<double>(m_hdL);
}

double HypergeometricDistribution::variance() const noexcept {
  // A population of one leaves nothing to vary (the formula would be 0/0).
  if (m_hdL == 1) return 0.0;
  const double kk = static_cast<double>(m_hdK);
  const double mm = static_cast<double>(m_hdM);
  const double ll = static_cast<double>(m_hdL);
  const double p = mm / ll;
  return (((kk * p) * (1.0 - p)) * (ll - kk)) / (ll - 1.0);
}

double HypergeometricDistribution::stdDev() const noexcept { return std::sqrt(variance()); }

double HypergeometricDistribution::entropy() const {
  // Masses below lo are 0 and their terms would only be skipped: start at lo.
  return distribution::detail::threshold_entropy(lo(), hi(), [this](std::int64_t x) {
    const double p = probability(x);
    return p * std::log(p);
  });
}

}  // namespace tabulon::distribution::hypergeometric
