#include "tabulon/distribution/negative_binomial.hpp"

#include <algorithm>  // std::min, std::max
#include <boost/math/quadrature/gauss.hpp>
#include <cmath>   // std::exp, std::floor, std::log, std::log1p, std::pow, std::sqrt
#include <limits>  // std::numeric_limits

#include "detail/constants.hpp"
#include "detail/special.hpp"
#include "distribution/discrete_common.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/detail/kbn.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::negative_binomial {
namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();
using tabulon::detail::constants::smallest_normal;

// The exponent of the logarithmic form: ln C(n, k) + k·ln(1 − p) + r·ln p
// with n = k + r − 1.
double log_form(double r, double p, double kd) {
  const double n = (kd + r) - 1.0;
  return ((-std::log(n + 1.0) - sf::logBeta((n - kd) + 1.0, kd + 1.0)) + kd * std::log1p(-p)) +
         r * std::log(p);
}

// ln P(k) in the saddle-point form, r/(r + k) times the binomial mass of r
// successes in r + k trials: it keeps its digits where the logarithms of the
// logarithmic form, of the size of r and k, cancel.
double saddle_log_mass(double r, double p, std::int64_t k) {
  if (k == 0) return r * std::log(p);
  return distribution::detail::binomial_saddle_log(r, static_cast<double>(k), p, true);
}

// The logarithmic form holds its digits only at r ≥ 1 and r + k below
// saddle_count: beyond, its logarithms, of the size of r and k, cancel, and
// at r < 1 the shape (n − k) + 1 of its beta function loses the digits of r
// to n = k + r − 1 (to all of them at r = 1e-12). The saddle-point form
// holds a few ulps everywhere (measured against mpmath).
constexpr double saddle_count = 100.0;

double log_mass_at(double r, double p, std::int64_t k) {
  const auto kd = static_cast<double>(k);
  if (p == 1.0 || (r >= 1.0 && r + kd < saddle_count)) return log_form(r, p, kd);
  return saddle_log_mass(r, p, k);
}

// ---------------------------------------------------------------------------
// Entropy

double sum_from_mode(double r, double p, double q) {
  const std::int64_t mode = r <= 1.0 ? 0 : tabulon::detail::floor_to_int64((r - 1.0) * q / p);
  return distribution::detail::entropy_from_mode(
      0, INT64_MAX, mode, [&](std::int64_t k) { return saddle_log_mass(r, p, k); },
      [&](std::int64_t k) {
        const double kd = static_cast<double>(k);
        return (kd + r) / (kd + 1.0) * q;
      },
      q);
}

// The masses spread over millions of terms: the first `head` terms summed,
// the rest as the integral of the continued mass from head − 1/2 on (the
// midpoint form of Euler–Maclaurin, with its first correction). Here
// r·(1 − p) < 10^4 and p < 1e-2, so r stays below about 10^4.
double sum_and_integral(double r, double p, double q) {
  constexpr std::int64_t head = 4096;
  const double lq = std::log1p(-p);
  const double lp = std::log(p);
  tabulon::detail::KBNSum sum;
  double pk = 0.0;
  for (std::int64_t k = 0; k < head; ++k) {
    const double kd = static_cast<double>(k);
    double lk = 0.0;
    if (k % 128 == 0) {
      lk = saddle_log_mass(r, p, k);
      pk = std::exp(lk);
    } else {
      pk = pk * ((kd - 1.0 + r) / kd * q);
      lk = std::log(pk);
    }
    if (pk > 0.0) sum.add(-(pk * lk));
  }
  // ln P(x) for real x ≥ head − 1/2, given z = p·x; far out, where x would
  // overflow or Γ(x + r)/Γ(x + 1) is x^(r − 1) to the last bit, by that.
  const double lgr = sf::logGamma(r);
  const double lq_over_p = lq / p;
  const auto log_mass = [&](double z) {
    const double x = z / p;
    if (x <= 1e200) return (-std::log(x + r) - sf::logBeta(r, x + 1.0)) + r * lp + x * lq;
    return (r - 1.0) * (std::log(z) - lp) - lgr + r * lp + z * lq_over_p;
  };
  // −P ln P per unit of z (dx = dz/p).
  const auto integrand = [&](double z) {
    const double l = log_mass(z);
    const double v = std::exp(l - lp);
    return v == 0.0 ? 0.0 : -(v * l);
  };
  // Panels no wider than the scale on which the continued mass changes: z
  // itself near 0, √r (the width of the peak) or 1/2 further out. Beyond
  // r + 15√r + 60 the tail is below the last bit.
  const double a = static_cast<double>(head) - 0.5;
  const double step = std::max(std::sqrt(r), 1.0) / 2.0;
  const double z_end = r + 15.0 * std::sqrt(r) + 60.0;
  for (double z = a * p; z < z_end;) {
    const double z1 = std::min(z + std::min(z, step), z_end);
    sum.add(boost::math::quadrature::gauss<double, 20>::integrate(integrand, z, z1));
    z = z1;
  }
  // Σ_{k ≥ head} f(k) = ∫_a f + f'(a)/24 + …, f = −P ln P, f' = −P·ℓ'·(ℓ + 1)
  // with ℓ' = ψ(x + r) − ψ(x + 1) + ln(1 − p).
  const double la = log_mass(a * p);
  const double dl = sf::digamma(a + r) - sf::digamma(a + 1.0) + lq;
  sum.add(-std::exp(la) * dl * (la + 1.0) / 24.0);
  return sum.total();
}

}  // namespace

std::string errMsg(double r, double p) {
  return "Tabulon.Distribution.NegativeBinomial.negativeBinomial: r=" + text::showDouble(r) +
         " p=" + text::showDouble(p) + ", but need r>0 and p in (0,1]";
}

std::optional<NegativeBinomialDistribution> negativeBinomialE(double r, double p) {
  if (r > 0.0 && 0.0 < p && p <= 1.0) return NegativeBinomialDistribution(r, p);
  return std::nullopt;
}

std::expected<NegativeBinomialDistribution, std::string> detail::negative_binomial_err(double r,
                                                                                       double p) {
  if (auto d = negativeBinomialE(r, p)) return *d;
  return std::unexpected(errMsg(r, p));
}

NegativeBinomialDistribution negativeBinomial(double r, double p) {
  if (auto d = negativeBinomialE(r, p)) return *d;
  raise(errMsg(r, p));
}

double probability(const NegativeBinomialDistribution& d, std::int64_t k) {
  const double r = d.nbdSuccesses();
  const double p = d.nbdProbability();
  if (k < 0) return 0.0;
  // p = 1 is the unit mass at 0; the forms below would give 0·∞ there.
  if (p == 1.0 && k == 0) return 1.0;
  const auto kd = static_cast<double>(k);
  // The product, whose coefficient also forms (n − k) + 1, at r ≥ 1 only.
  // From k = 50 on that coefficient is a logarithmic form: the saddle-point
  // form replaces it from r + k = saddle_count on.
  if (r >= 1.0 && kd + r < (kd >= 50.0 ? saddle_count : 1000.0)) {
    const double q = std::exp(kd * std::log1p(-p));
    if (q >= smallest_normal) {
      const double s = std::pow(p, r);
      if (s >= smallest_normal) {
        const double n = (kd + r) - 1.0;
        double c = 1.0;
        if (kd >= 50.0) {
          c = std::exp(-std::log(n + 1.0) - sf::logBeta((n - kd) + 1.0, kd + 1.0));
        } else {
          for (std::int64_t i = 1; i <= k; ++i) {
            const auto id = static_cast<double>(i);
            c = c * (((n - kd) + id) / id);
          }
        }
        return (c * q) * s;
      }
    }
  }
  return std::exp(log_mass_at(r, p, k));
}

double logProbability(const NegativeBinomialDistribution& d, std::int64_t k) {
  if (k < 0) return -inf;
  if (d.nbdProbability() == 1.0 && k == 0) return 0.0;
  return log_mass_at(d.nbdSuccesses(), d.nbdProbability(), k);
}

double NegativeBinomialDistribution::probability(std::int64_t k) const {
  return negative_binomial::probability(*this, k);
}

double NegativeBinomialDistribution::logProbability(std::int64_t k) const {
  return negative_binomial::logProbability(*this, k);
}

double NegativeBinomialDistribution::cumulative(double x) const {
  if (std::isnan(x)) raise("Tabulon.Distribution.NegativeBinomial.cumulative: NaN input");
  if (x == inf) return 1.0;
  if (x == -inf) return 0.0;
  // ⌊x⌋ in doubles: no 64-bit limit.
  const double k = std::floor(x);
  if (k < 0.0) return 0.0;
  const double b = k + 1.0;
  return sf::incompleteBeta(m_nbdSuccesses, b, m_nbdProbability);
}

double NegativeBinomialDistribution::complCumulative(double x) const {
  if (std::isnan(x)) {
    raise("Tabulon.Distribution.NegativeBinomial.complCumulative: NaN input");
  }
  if (x == inf) return 0.0;
  if (x == -inf) return 1.0;
  const double k = std::floor(x);
  if (k < 0.0) return 1.0;
  const double a = k + 1.0;
  const double q = 1.0 - m_nbdProbability;
  // Where 1 − p rounds to 1 it has lost p altogether: the tail is then
  // 1 − I_p(r, k + 1), taken directly.
  if (q == 1.0) return sf::complIncompleteBeta(m_nbdSuccesses, a, m_nbdProbability);
  return sf::incompleteBeta(a, m_nbdSuccesses, q);
}

double NegativeBinomialDistribution::mean() const noexcept {
  return (m_nbdSuccesses * (1.0 - m_nbdProbability)) / m_nbdProbability;
}

double NegativeBinomialDistribution::variance() const noexcept {
  return (m_nbdSuccesses * (1.0 - m_nbdProbability)) / (m_nbdProbability * m_nbdProbability);
}

double NegativeBinomialDistribution::stdDev() const noexcept { return std::sqrt(variance()); }

double NegativeBinomialDistribution::entropy() const {
  const double r = m_nbdSuccesses;
  const double p = m_nbdProbability;
  if (p == 1.0) return 0.0;
  const double q = 1.0 - p;
  const double rq = r * q;
  if (rq >= 1e4) {
    // Variance rq/p², skewness² (1 + q)²/(rq), excess kurtosis
    // (1 + 4q + q²)/(rq).
    return distribution::detail::edgeworth_entropy(
        std::log(rq) - 2.0 * std::log(p), (1.0 + q) * (1.0 + q) / rq, (1.0 + 4.0 * q + q * q) / rq);
  }
  // The terms that matter span a few standard deviations around the mode and
  // a geometric tail of ratio q.
  const double span = 40.0 * (std::sqrt(rq) / p) + 50.0 / -std::log1p(-p);
  if (span <= 2e6) return sum_from_mode(r, p, q);
  return sum_and_integral(r, p, q);
}

}  // namespace tabulon::distribution::negative_binomial
