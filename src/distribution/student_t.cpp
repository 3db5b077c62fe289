#include "tabulon/distribution/student_t.hpp"

#include <algorithm>  // std::min, std::max
#include <array>      // std::array
#include <cmath>      // exp, fma, log, log1p, sqrt, tan, fabs, hypot, isinf, isnan
#include <cstddef>    // std::size_t
#include <limits>     // std::numeric_limits
#include <numbers>    // std::numbers::ln2, std::numbers::pi

#include "detail/special.hpp"
#include "distribution/probability.hpp"
#include "tabulon/distribution/cauchy_lorentz.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::student_t {
namespace {

namespace sf = tabulon::detail::special;
using normal::standard;

constexpr const char* dof_message =
    "Tabulon.Distribution.StudentT.studentT: non-positive number of degrees of freedom";

constexpr double min_normal = std::numeric_limits<double>::min();
constexpr double inf = std::numeric_limits<double>::infinity();

// Far out, ν/(ν + x²) falls below the normal doubles (x² may even be +∞):
// ln(ν/(ν + x²)) is then ln ν − 2 ln|x|, the ratio ν/x² being below 1e-308.
bool far_out(double ndf, double x) { return ndf / (ndf + x * x) < min_normal; }

double log_ratio_far_out(double ndf, double x) {
  return std::log(ndf) - 2.0 * std::log(std::fabs(x));
}

// Below this a = ν/2 the logarithmic forms of the far tail take
// ln(a·B(a, ½))/a from its series.
constexpr double small_half_shape = 1e-3;

// ln(a·B(a, ½))/a from the series of ln Γ about 1 and ½:
// 2 ln 2 + Σ_(k≥2) (−1)^k·ζ(k)·(2 − 2^k)/k·a^(k−1); formed from ln a and
// ln B(a, ½) it would lose the digits that the division by a magnifies.
double log_a_beta_half_over_a(double a) {
  constexpr std::array<double, 7> zeta = {
      1.6449340668482264, 1.2020569031595943, 1.0823232337111382, 1.0369277551433699,
      1.0173430619844491, 1.0083492773819228, 1.0040773561979443};
  double sum = 0.0;
  double power = 1.0;
  double two_k = 2.0;
  for (std::size_t k = 2; k < 2 + zeta.size(); ++k) {
    power *= a;
    two_k *= 2.0;
    const double term = zeta[k - 2] * (2.0 - two_k) / static_cast<double>(k) * power;
    sum += k % 2 == 0 ? term : -term;
  }
  return 2.0 * std::numbers::ln2 + sum;
}

// I_{ν/(ν+x²)}(ν/2, 1/2); a NaN x reaches the incomplete beta function, which
// refuses it. Far out, the leading term t^a / (a B(a, 1/2)) of the lower
// tail is exact to double precision (the next is t times smaller), and its
// logarithm does not underflow.
double tail_twice(double ndf, double x) {
  // ν/2 rounds to 0 at the smallest ν, where only a NaN x comes here: it is
  // refused for itself, not for the shape.
  const double a = std::max(ndf * 0.5, std::numeric_limits<double>::denorm_min());
  if (x * x < ndf) {
    // ν/(ν + x²) above ½ has lost the digits of its complement x²/(ν + x²)
    // (all of them once x² < ν·2^-53): the same value from that, as the
    // upper tail I = 1 − I_w(½, ν/2). Halved, so that ν + x² cannot overflow.
    const double half_square = (0.5 * x) * x;
    return sf::complIncompleteBeta(0.5, a, half_square / (a + half_square));
  }
  if (far_out(ndf, x)) {
    const double log_a_beta =
        a < small_half_shape ? a * log_a_beta_half_over_a(a) : std::log(a) + sf::logBeta(a, 0.5);
    return std::exp(a * log_ratio_far_out(ndf, x) - log_a_beta);
  }
  return sf::incompleteBeta(a, 0.5, ndf / (ndf + x * x));
}

// ln(ν/(ν + x²)) of the densities; −ln(1 + x²/ν) where the ratio, above ½,
// has lost the digits of its distance from 1 (which the factor (ν + 1)/2
// magnifies, to all of them at ν = 1e15).
double log_ratio(double ndf, double x) {
  if (x * x < ndf) return -std::log1p(x * x / ndf);
  if (far_out(ndf, x)) return log_ratio_far_out(ndf, x);
  return std::log(ndf / (ndf + x * x));
}

// At ν = +∞ the t formulas meet ∞/∞; a NaN x still takes the t path so that
// it raises as at every other ν.
bool normal_limit(double ndf, double x) { return std::isinf(ndf) && !std::isnan(x); }

// Below 2^-1021 degrees of freedom ν/2 is subnormal (or 0) and has lost
// digits, and so has the beta function of the formulas; the limits as ν → 0
// take over, exact to double precision. The mass then sits beyond |x| ~
// e^(1/ν): P(|T| ≤ x) = (ν/2)·ln(4x²/ν)·(1 + O(ν)), below 1e-304 at every
// finite x, so the cumulative function is 1/2 to the last bit; every
// quantile but the median overflows; ln B(1/2, ν/2) = ln 2 − ln ν + O(ν)
// and the entropy is 1/ν + O(ln ν).
bool tiny(double ndf) { return ndf < 0x1p-1021; }

// P(T ≤ x) at such a ν, for x not NaN.
double tiny_cumulative(double x) {
  if (x == -inf) return 0.0;
  if (x == inf) return 1.0;
  return 0.5;
}

// One degree of freedom is the standard Cauchy law, whose arctangent is
// exact in both tails and several times faster than the ratio.
bool cauchy(double ndf, double x) { return ndf == 1.0 && !std::isnan(x); }

// ln(ν/(ν + x²)) = −ln(1 + t²) with t = x/√ν formed first, so that neither
// x² nor ν + x² falls among the subnormals beside ν; beyond t = 2^500, where
// t² would overflow, it is ln ν − 2 ln|x|.
double log_ratio_tiny(double ndf, double x) {
  const double t = std::fabs(x) / std::sqrt(ndf);
  if (t > 0x1p500) return log_ratio_far_out(ndf, x);
  return -std::log1p(t * t);
}

// An upper bound, from about 1 degree of freedom on, of I_½(a, ½) =
// P(|T| > √ν), the p2 at which the quantile's root x = ν/(ν + r²) is ½:
// 2^(½ − a)/√(πa), the leading term of the tail, which exceeds it by a
// factor 1 + O(1/a) (1.4 at a = 1, 1.1 at a = 5).
double median_side_bound(double a) {
  return std::exp((0.5 - a) * std::numbers::ln2 - 0.5 * std::log(std::numbers::pi * a));
}

// The root r of P(T > r) = q ≤ ½ in closed form, within 2 ulps: cot(πq)
// at 1 degree of freedom, (1 − 2q)/√(2q(1 − q)) at 2.
double cauchy_root(double q) {
  // Below 2^−30 cot(πq) = 1/(πq) − πq/3 is 1/(πq) to the last bit: 1/π in
  // two doubles, divided with its remainder (q may be subnormal).
  constexpr double inv_pi_hi = 0x1.45f306dc9c883p-2;
  constexpr double inv_pi_lo = -0x1.6b01ec5417056p-56;
  if (q < 0x1p-30) {
    const double r = inv_pi_hi / q;
    if (std::isinf(r)) return r;
    return r + (std::fma(-r, q, inv_pi_hi) + inv_pi_lo) / q;
  }
  // πu = h + l, tan(h + l) = tan h + l·(1 + tan² h): from ¼ on cot(πq) =
  // tan(π(½ − q)), ½ − q exact.
  constexpr double pi_hi = 0x1.921fb54442d18p1;
  constexpr double pi_lo = 0x1.1a62633145c07p-53;
  const bool near_half = q >= 0.25;
  const double u = near_half ? 0.5 - q : q;
  const double h = pi_hi * u;
  const double l = std::fma(pi_hi, u, -h) + pi_lo * u;
  const double t = std::tan(h);
  if (near_half) return t + l * (1.0 + t * t);
  const double c = 1.0 / t;
  return c - l * (1.0 + c * c);
}

double two_degrees_root(double q) {
  const double d = (q + q) * (1.0 - q);
  const double root = d >= min_normal ? std::sqrt(d) : std::sqrt(q + q) * std::sqrt(1.0 - q);
  return (1.0 - (q + q)) / root;
}

}  // namespace

StudentT::StudentT(double ndf) noexcept : m_studentTndf(ndf), m_logBetaHalf(0.0), m_logRoot(0.0) {
  if (!std::isinf(ndf) && !tiny(ndf)) {
    m_logBetaHalf = sf::logBeta(0.5, ndf * 0.5);
    m_logRoot = std::log(std::sqrt(ndf));
  }
}

std::optional<StudentT> studentTE(double ndf) {
  if (ndf > 0.0) return StudentT(ndf);
  return std::nullopt;
}

StudentT studentT(double ndf) {
  if (auto d = studentTE(ndf)) return *d;
  raise(dof_message);
}

std::expected<StudentT, std::string> detail::student_t_err(double ndf) {
  if (auto d = studentTE(ndf)) return *d;
  return std::unexpected(dof_message);
}

void errMsg(double /*ndf*/) { raise(dof_message); }

transform::LinearTransform<StudentT> studentTUnstandardized(double ndf, double mu, double sigma) {
  if (!(sigma > 0.0)) {
    raise("Tabulon.Distribution.StudentT.studentTUnstandardized: sigma must be > 0. Got: " +
          text::showDouble(sigma));
  }
  return transform::LinearTransform<StudentT>(mu, sigma, studentT(ndf));
}

// From here the t law's expansion about the normal law is exact to double
// precision at every x whose tail is a double (w² to 1600 within its reach
// 0.125·ν − 3), and several times faster than the ratio. Below, its reach
// would end inside the doubles' tails, and the switch there to the ratio
// would not keep the cumulative monotone (the two differ by up to 5e-14).
constexpr double large_dof = 1.3e4;

double StudentT::cumulative(double x) const {
  if (m_studentTndf >= large_dof && m_studentTndf < inf) {
    if (const double p = sf::studentTLargeDof(m_studentTndf, x, false); p >= 0.0) return p;
  }
  if (normal_limit(m_studentTndf, x)) return standard().cumulative(x);
  if (cauchy(m_studentTndf, x)) return cauchy_lorentz::standardCauchy().cumulative(x);
  if (tiny(m_studentTndf) && !std::isnan(x)) return tiny_cumulative(x);
  const double i = tail_twice(m_studentTndf, x);
  return x > 0.0 ? 1.0 - i / 2.0 : i / 2.0;
}

double StudentT::complCumulative(double x) const {
  if (m_studentTndf >= large_dof && m_studentTndf < inf) {
    if (const double p = sf::studentTLargeDof(m_studentTndf, x, true); p >= 0.0) return p;
  }
  if (normal_limit(m_studentTndf, x)) return standard().complCumulative(x);
  if (cauchy(m_studentTndf, x)) return cauchy_lorentz::standardCauchy().complCumulative(x);
  if (tiny(m_studentTndf) && !std::isnan(x)) return tiny_cumulative(-x);
  const double i = tail_twice(m_studentTndf, x);
  return x > 0.0 ? i / 2.0 : 1.0 - i / 2.0;
}

double StudentT::logDensity(double x) const {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return standard().logDensity(x);
  if (tiny(ndf)) {
    return log_ratio_tiny(ndf, x) * ((ndf + 1.0) * 0.5) + (0.5 * std::log(ndf) - std::numbers::ln2);
  }
  const double c = log_ratio(ndf, x);
  return c * ((ndf + 1.0) * 0.5) - m_logBetaHalf - m_logRoot;
}

double StudentT::density(double x) const {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return standard().density(x);
  if (tiny(ndf)) {
    // (√ν/2)·(1 + x²/ν)^(−1/2).
    const double root = std::sqrt(ndf);
    return (0.5 * root) / std::hypot(1.0, x / root);
  }
  const double c = log_ratio(ndf, x);
  const double e = c * ((ndf + 1.0) * 0.5) - m_logBetaHalf;
  const double root = std::sqrt(ndf);
  const double v = std::exp(e);
  // Below 1 degree of freedom the division lifts the value: where exp(e)
  // has fallen below the normal doubles the density itself may not have.
  if (v < min_normal && root < 1.0) return std::exp(e - m_logRoot);
  return v / root;
}

// The root r = e^(½·ln ν − k − ln(p2)/ν) of the tail's leading term, k =
// ln(a·B(a, ½))/(2a), with ln p2 and the exponent carried in two doubles:
// the exponent reaches 700, where its own ulp, 1e-13, and ln p2's, divided
// by ν below 1, were r's error (771 ulps at ν = 0.95, p = 1e-267).
double far_tail_root(double ndf, double p2, double k) {
  // ln p2 = h + l, l from e^h, which is within half an ulp (p2 − e exact).
  const double h = std::log(p2);
  const double e = std::exp(h);
  const double l = e >= min_normal ? (p2 - e) / e : 0.0;
  // (h + l)/ν = qh + ql, with the division's remainder.
  const double qh = h / ndf;
  const double ql = (std::fma(-qh, ndf, h) + l) / ndf;
  // c − qh = eh + el, the sum's rounding kept.
  const double c = 0.5 * std::log(ndf) - k;
  const double eh = c - qh;
  const double back = eh - c;
  const double el = ((c - (eh - back)) + (-qh - back)) - ql;
  const double r = std::exp(eh);
  return r + r * el;
}

double StudentT::quantile(double p) const {
  if (!distribution::detail::is_probability(p)) {
    distribution::detail::raise_probability("StudentT.quantile", "p", p);
  }
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return standard().quantile(p);
  if ((ndf == 1.0 || ndf == 2.0) && p > 0.0 && p < 1.0) {
    const double r =
        ndf == 1.0 ? cauchy_root(std::min(p, 1.0 - p)) : two_degrees_root(std::min(p, 1.0 - p));
    return p < 0.5 ? -r : r;
  }
  const double a = ndf * 0.5;
  const double p2 = 2.0 * std::min(p, 1.0 - p);
  if (tiny(ndf)) {
    const double r = p2 < 1.0 ? inf : 0.0;
    return p < 0.5 ? -r : r;
  }
  // I_x(a, 1/2) ≥ x^a / (a B(a, 1/2)) and ln(a B(a, 1/2)) ≤ 2a ln 2 bound
  // the root: ln x ≤ ln(p2)/a + 2 ln 2. Below ln(2^-1022) − 2 ln 2 it is
  // surely subnormal, and the inverse is not asked (at small a and p2 near 1
  // it may miss such a root, or not converge). Where even the least r this
  // allows, √ν·e^(−ln(p2)/(2a))/2, overflows, r is +∞: the logarithms below
  // would lose ln p2 beside ln a there.
  const double log_root_bound = std::log(p2) / a;
  const bool root_underflows = p2 > 0.0 && log_root_bound < -710.0;
  if (root_underflows && 0.5 * std::log(ndf) - 0.5 * log_root_bound > 711.0) {
    return p < 0.5 ? -inf : inf;
  }
  if (p2 > 0.0 && (ndf >= 1.0 ? p2 >= std::min(0.5, median_side_bound(a)) : p2 >= 0.5)) {
    // The root x lies above ½ (or may, below 1 degree of freedom): there 1 −
    // x has lost digits (all of them at ν = 1e16), and its own inverse
    // gives w = 1 − x, the root of 1 − I_w(½, ν/2) = p2, solved at p2
    // itself (1 − p2 would lose its last bits below ½).
    const double w = sf::invComplIncompleteBeta(0.5, a, p2);
    if (w <= 0.5) {
      double r = std::sqrt(ndf * w / (1.0 - w));
      if (w < min_normal && p2 >= 0.5) {
        // Below the normal doubles w has lost digits: r = √(ν·w) from ln w.
        r = std::exp(0.5 * (std::log(ndf) + sf::logInvIncompleteBeta(0.5, a, 1.0 - p2)));
      }
      return p < 0.5 ? -r : r;
    }
  }
  const double x = root_underflows ? 0.0 : sf::invIncompleteBeta(a, 0.5, p2);
  double r = std::sqrt(ndf * (1.0 - x) / x);
  if (x < min_normal && p2 > 0.0) {
    // The root is below the normal doubles: invert the leading term
    // x^a / (a B(a, 1/2)) of the tail in logarithms, r = √(ν/x). At small
    // a, ln a and ln B(a, 1/2) cancel to about 2a·ln 2, and the division by
    // a magnified their rounding (r off by 2e-3 at ν = 1e-12, by 10^14 at
    // ν = 4e-17).
    r = far_tail_root(ndf, p2,
                      a < small_half_shape ? 0.5 * log_a_beta_half_over_a(a)
                                           : (std::log(a) + sf::logBeta(a, 0.5)) / (a + a));
  }
  return p < 0.5 ? -r : r;
}

double StudentT::complQuantile(double p) const { return quantile(1.0 - p); }

std::optional<double> StudentT::maybeMean() const noexcept {
  if (m_studentTndf > 1.0) return 0.0;
  return std::nullopt;
}

std::optional<double> StudentT::maybeVariance() const noexcept {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return 1.0;
  if (ndf > 2.0) return ndf / (ndf - 2.0);
  return std::nullopt;
}

std::optional<double> StudentT::maybeStdDev() const noexcept {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return 1.0;
  if (ndf > 2.0) return std::sqrt(ndf / (ndf - 2.0));
  return std::nullopt;
}

double StudentT::entropy() const {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return standard().entropy();
  if (tiny(ndf)) return 1.0 / ndf;
  const double psi_half_up = sf::digamma((ndf + 1.0) / 2.0);
  const double psi_half = sf::digamma(ndf / 2.0);
  return ((ndf + 1.0) * 0.5 * (psi_half_up - psi_half) + std::log(std::sqrt(ndf))) +
         sf::logBeta(ndf / 2.0, 0.5);
}

}  // namespace tabulon::distribution::student_t
