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

// ---------------------------------------------------------------------------
// Entropy of large populations

__extension__ typedef unsigned __int128 u128;

// ln(C(n, x)·p^x·q^(n − x)) for integers 0 ≤ x ≤ n and p ≤ 1/2.
double binomial_log(std::int64_t x, std::int64_t n, double p, double q) {
  if (x == 0) return n == 0 ? 0.0 : static_cast<double>(n) * std::log1p(-p);
  if (x == n) return static_cast<double>(n) * std::log(p);
  return distribution::detail::binomial_saddle_log(static_cast<double>(x), static_cast<double>(n),
                                                   p, q);
}

// The entropy for m, k ≤ l/2 (support 0 … min(m, k)) and l ≥ 4.
double large_entropy(std::int64_t m, std::int64_t l, std::int64_t k) {
  const double ll = static_cast<double>(l);
  const double a = static_cast<double>(m) / ll;
  const double ac = static_cast<double>(l - m) / ll;
  const double b = static_cast<double>(k) / ll;
  const double bc = static_cast<double>(l - k) / ll;
  const double v = ((static_cast<double>(k) * a) * ac) * (static_cast<double>(l - k) / (ll - 1.0));
  if (v >= 1e4) {
    // Skewness² and excess kurtosis in forms that neither overflow nor
    // cancel: 1 − 2m/l and 1 − 2k/l come from exact integer differences.
    const double r = ll / (ll - 2.0);
    const double s =
        (static_cast<double>((l - m) - m) / ll) * (static_cast<double>((l - k) - k) / ll);
    const double g1sq = (s * s / v) * (r * r);
    const double d = (ll - 2.0) * (ll - 3.0);
    const double g2 = (1.0 + 1.0 / ll - 6.0 * (a * ac) - 6.0 * (b * bc)) * (ll / v) * (ll / d) +
                      6.0 * (5.0 * ll - 6.0) / d;
    return distribution::detail::edgeworth_entropy(std::log(v), g1sq, g2);
  }
  // C(m, x)·C(l − m, k − x)/C(l, k) as a quotient of binomial masses with
  // p = k/l, each by the saddle-point form: the logarithms of the
  // coefficients alone cancel in their leading digits.
  const double q = bc;
  const double lk = binomial_log(k, l, b, q);
  const auto lmass = [&](std::int64_t x) {
    return (binomial_log(x, m, b, q) + binomial_log(k - x, l - m, b, q)) - lk;
  };
  // m + k ≤ l: the last factor of P(x + 1)/P(x) stays nonnegative.
  const auto up = [&](std::int64_t x) {
    const double num = static_cast<double>(m - x) * static_cast<double>(k - x);
    return num / ((static_cast<double>(x) + 1.0) * (static_cast<double>((l - m) - (k - x)) + 1.0));
  };
  const std::int64_t hi = m < k ? m : k;
  const auto mode = static_cast<std::int64_t>(
      (static_cast<u128>(m + 1) * static_cast<u128>(k + 1)) / (static_cast<u128>(l) + 2));
  double lm = lmass(mode);
  if (lm > -0.1) {
    // A mass near 1 takes its logarithm from the other masses, which the
    // ratios give to their last digits: a rounded logarithm would be off by
    // more than a small entropy itself. Past the mode the ratios are below
    // 1/9 and only fall, so a handful of terms settles the sum.
    const double pm = std::exp(lm);
    double rest = 0.0;
    double p = pm;
    for (std::int64_t x = mode; x < hi; ++x) {
      p *= up(x);
      if (!(p > 0x1p-60 * rest)) break;
      rest += p;
    }
    p = pm;
    for (std::int64_t x = mode; x > 0; --x) {
      p /= up(x - 1);
      if (!(p > 0x1p-60 * rest)) break;
      rest += p;
    }
    lm = std::log1p(-rest);
  }
  return distribution::detail::entropy_from_mode(
      0, hi, mode, [&](std::int64_t x) { return x == mode ? lm : lmass(x); }, up, 0.0);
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
  if (m_hdL <= 10000 || lo() == hi()) {
    // Masses below lo are 0 and their terms would only be skipped: start at lo.
    return distribution::detail::threshold_entropy(lo(), hi(), [this](std::int64_t x) {
      const double p = probability(x);
      return p * std::log(p);
    });
  }
  // Beyond, the plain sum walks from lo to the mass (a hang for large
  // populations) and its logarithms of coefficients lose their last digits.
  // Marked and unmarked, drawn and left, swap without changing the entropy.
  const std::int64_t m = m_hdM < m_hdL - m_hdM ? m_hdM : m_hdL - m_hdM;
  const std::int64_t k = m_hdK < m_hdL - m_hdK ? m_hdK : m_hdL - m_hdK;
  return large_entropy(m, m_hdL, k);
}

}  // namespace tabulon::distribution::hypergeometric
