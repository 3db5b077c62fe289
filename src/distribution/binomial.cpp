#include "tabulon/distribution/binomial.hpp"

#include <cmath>   // std::exp, std::fma, std::log, std::log1p, std::sqrt, std::isnan
#include <limits>  // std::numeric_limits

#include "detail/constants.hpp"
#include "detail/special.hpp"
#include "distribution/discrete_common.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::binomial {
namespace {

namespace sf = tabulon::detail::special;
using distribution::detail::integer_power;

constexpr double inf = std::numeric_limits<double>::infinity();
using tabulon::detail::constants::smallest_normal;

// log·count, where a zero count gives 0 even when the logarithm is −∞.
double times(double log, std::int64_t count) {
  return count == 0 ? 0.0 : log * static_cast<double>(count);
}

// From this many trials on, the logarithmic form below loses more than
// 1e-14 of the mass (its terms grow with n and cancel): the saddle-point
// form takes over. Measured against mpmath.
constexpr std::int64_t saddle_trials = 100;

__extension__ typedef __int128 i128;

// v as the nearest double and the integer that this rounds off (0 up to
// 2^53).
struct Split {
  double hi, lo;
};
Split split(std::int64_t v) {
  const double hi = static_cast<double>(v);
  return {hi, static_cast<double>(static_cast<i128>(v) - static_cast<i128>(hi))};
}

// ln P(k) for 0 < k < n and 0 < p < 1 in the saddle-point form. The
// deviation k − n·p decides the deviance terms; it is formed from the exact
// product n·p, not from n·p rounded, whose error would be |k − n·p|·ε. Up
// to 2^53 this is binomial_saddle_log of the counts k and n − k; beyond,
// the counts as doubles round, and the split keeps the deviation exact.
double saddle_log_mass(std::int64_t n, double p, double q, std::int64_t k) {
  const Split ns = split(n);
  const Split ks = split(k);
  const double h = ns.hi * p;
  const double e = std::fma(ns.hi, p, -h);
  const double d = ((ks.hi - h) + (ks.lo - ns.lo * p)) - e;
  const double np = h + (e + ns.lo * p);
  const auto r = static_cast<double>(n - k);
  using distribution::detail::deviance;
  using distribution::detail::stirling_error;
  return distribution::detail::saddle_log(
      ks.hi, ns.hi, r, {stirling_error(n), stirling_error(k), stirling_error(n - k)},
      deviance(ks.hi, np, d), deviance(r, ns.hi * q, -d));
}

// ln P(k) for 0 ≤ k ≤ n, n > 0.
double log_mass(std::int64_t n, double p, std::int64_t k) {
  if (n < saddle_trials || k == 0 || k == n || p == 0.0 || p == 1.0) {
    return (sf::logChoose(n, k) + times(std::log(p), k)) + times(std::log1p(-p), n - k);
  }
  return saddle_log_mass(n, p, 1.0 - p, k);
}

}  // namespace

std::string errMsg(std::int64_t n, double p) {
  return "Tabulon.Distribution.Binomial.binomial: n=" + std::to_string(n) +
         " p=" + text::showDouble(p) + "but n>=0 and p in [0,1]";
}

std::optional<BinomialDistribution> binomialE(std::int64_t n, double p) {
  if (n >= 0 && p >= 0.0 && p <= 1.0) return BinomialDistribution(n, p);
  return std::nullopt;
}

std::expected<BinomialDistribution, std::string> detail::binomial_err(std::int64_t n, double p) {
  if (auto d = binomialE(n, p)) return *d;
  return std::unexpected(errMsg(n, p));
}

BinomialDistribution binomial(std::int64_t n, double p) {
  if (auto d = binomialE(n, p)) return *d;
  raise(errMsg(n, p));
}

double probability(const BinomialDistribution& d, std::int64_t k) {
  const std::int64_t n = d.bdTrials();
  const double p = d.bdProbability();
  if (k < 0 || k > n) return 0.0;
  if (n == 0) return 1.0;
  if (n < 1000) {
    const double p1 = k == 0 ? 1.0 : integer_power(p, k);
    if (p1 >= smallest_normal) {
      const double p2 = k == n ? 1.0 : integer_power(1.0 - p, n - k);
      if (p2 >= smallest_normal) return (sf::choose(n, k) * p1) * p2;
    }
  }
  return std::exp(log_mass(n, p, k));
}

double BinomialDistribution::probability(std::int64_t k) const {
  return binomial::probability(*this, k);
}

double BinomialDistribution::logProbability(std::int64_t k) const {
  if (k < 0 || k > m_bdTrials) return -inf;
  if (m_bdTrials == 0) return 0.0;
  return log_mass(m_bdTrials, m_bdProbability, k);
}

double BinomialDistribution::cumulative(double x) const {
  if (std::isnan(x)) raise("Tabulon.Distribution.Binomial.cumulative: NaN input");
  if (x == inf) return 1.0;
  if (x == -inf) return 0.0;
  const std::int64_t k = tabulon::detail::floor_to_int64(x);
  if (k < 0) return 0.0;
  if (k >= m_bdTrials) return 1.0;
  const auto a = static_cast<double>(m_bdTrials - k);
  const auto b = static_cast<double>(k) + 1.0;
  return sf::incompleteBeta(a, b, 1.0 - m_bdProbability);
}

double BinomialDistribution::complCumulative(double x) const {
  if (std::isnan(x)) raise("Tabulon.Distribution.Binomial.complCumulative: NaN input");
  if (x == inf) return 0.0;
  if (x == -inf) return 1.0;
  const std::int64_t k = tabulon::detail::floor_to_int64(x);
  if (k < 0) return 1.0;
  if (k >= m_bdTrials) return 0.0;
  const auto a = static_cast<double>(k) + 1.0;
  const auto b = static_cast<double>(m_bdTrials - k);
  return sf::incompleteBeta(a, b, m_bdProbability);
}

double BinomialDistribution::mean() const noexcept {
  return static_cast<double>(m_bdTrials) * m_bdProbability;
}

double BinomialDistribution::variance() const noexcept {
  return (static_cast<double>(m_bdTrials) * m_bdProbability) * (1.0 - m_bdProbability);
}

double BinomialDistribution::stdDev() const noexcept { return std::sqrt(variance()); }

double BinomialDistribution::entropy() const {
  const std::int64_t n = m_bdTrials;
  const double p = m_bdProbability;
  if (n == 0) return 0.0;
  if (n <= 100) {
    return distribution::detail::threshold_entropy(0, n, [this](std::int64_t k) {
      const double pk = probability(k);
      return pk * std::log(pk);  // NaN where the mass is 0
    });
  }
  if (p == 0.0 || p == 1.0) return 0.0;
  const double q = 1.0 - p;
  const double v = variance();
  if (v >= 1e4) {
    // Skewness² (q − p)²/v and excess kurtosis (1 − 6pq)/v.
    const double pq = p * q;
    return distribution::detail::edgeworth_entropy(std::log(v), (q - p) * (q - p) / v,
                                                   (1.0 - 6.0 * pq) / v);
  }
  // Below that the mass lies within a few hundred terms of the mode.
  std::int64_t mode = tabulon::detail::floor_to_int64((static_cast<double>(n) + 1.0) * p);
  if (mode > n) mode = n;
  const double odds = p / q;
  return distribution::detail::entropy_from_mode(
      0, n, mode, [&](std::int64_t k) { return log_mass(n, p, k); },
      [&](std::int64_t k) {
        return static_cast<double>(n - k) / (static_cast<double>(k) + 1.0) * odds;
      },
      0.0);
}

}  // namespace tabulon::distribution::binomial
