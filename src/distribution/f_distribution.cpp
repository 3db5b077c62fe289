#include "tabulon/distribution/f_distribution.hpp"

#include <algorithm>  // std::max
#include <cmath>      // exp, log, sqrt, fabs, frexp, ldexp, isinf, isnan
#include <limits>     // std::numeric_limits
#include <numbers>    // std::numbers::pi

#include "detail/special.hpp"
#include "distribution/probability.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::f_distribution {
namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();

constexpr const char* dof_message =
    "Tabulon.Distribution.FDistribution.fDistribution: non-positive number of degrees of freedom";

}  // namespace

FDistribution::FDistribution(double n, double m)
    : m_fDistributionNDF1(n),
      m_fDistributionNDF2(m),
      m_pdfFactor((std::log(m) * m + std::log(n) * n) * 0.5 - sf::logBeta(n * 0.5, m * 0.5)) {}

std::optional<FDistribution> fDistributionRealE(double n, double m) {
  if (n > 0.0 && m > 0.0) return FDistribution(n, m);
  return std::nullopt;
}

std::expected<FDistribution, std::string> detail::f_distribution_err(double n, double m) {
  if (auto d = fDistributionRealE(n, m)) return *d;
  return std::unexpected(dof_message);
}

FDistribution fDistributionReal(double n, double m) {
  if (auto d = fDistributionRealE(n, m)) return *d;
  raise(dof_message);
}

FDistribution fDistribution(std::int64_t n, std::int64_t m) {
  if (n > 0 && m > 0) return fDistributionReal(static_cast<double>(n), static_cast<double>(m));
  raise(dof_message);
}

std::optional<FDistribution> fDistributionE(std::int64_t n, std::int64_t m) {
  if (n < 1 || m < 1) return std::nullopt;
  return fDistributionRealE(static_cast<double>(n), static_cast<double>(m));
}

namespace {

// The two ratios of the cumulative functions, y = t/(m + t) and z = m/(m + t)
// with t = n·x, each formed directly: y near 1 has lost the digits of 1 − y
// that z keeps, and z near 1 those of y. Where t or m + t leaves the normal
// doubles (m + t overflowing at m = 1e308, x = 1e308), t and m are scaled by
// the same power of 2 first, exactly.
struct Ratios {
  double y;
  double z;
};

Ratios ratios(double n, double m, double x) {
  const double t = n * x;
  const double s = m + t;
  if (s <= std::numeric_limits<double>::max() && t >= std::numeric_limits<double>::min()) {
    return {t / s, m / s};
  }
  int e_n = 0;
  int e_x = 0;
  int e_m = 0;
  const double f_t = std::frexp(n, &e_n) * std::frexp(x, &e_x);
  const double f_m = std::frexp(m, &e_m);
  const int top = std::max(e_n + e_x, e_m);
  const double t_scaled = std::ldexp(f_t, e_n + e_x - top);
  const double m_scaled = std::ldexp(f_m, e_m - top);
  const double s_scaled = m_scaled + t_scaled;
  return {t_scaled / s_scaled, m_scaled / s_scaled};
}

// Up to this an argument u keeps the digits of 1 − u but for at most 1.6
// bits of its own rounding; beyond, the other argument, below ¼, serves.
constexpr double holds_digits = 0.75;

// Beyond this a ratio's complement 1 − I has lost a digit or more (all of
// them where I rounds to 1): the complement ratio is asked for directly.
constexpr double cancelling = 0.9;

// 1 − I_u(a, b), and the same from the complement ratio 1 − (1 − I_u(a, b)).
double one_minus(double a, double b, double u) {
  const double i = sf::incompleteBeta(a, b, u);
  return i <= cancelling ? 1.0 - i : sf::complIncompleteBeta(a, b, u);
}
double one_minus_compl(double a, double b, double u) {
  const double c = sf::complIncompleteBeta(a, b, u);
  return c <= cancelling ? 1.0 - c : sf::incompleteBeta(a, b, u);
}

// From this n + m on the density takes the saddle-point form.
constexpr double saddle_point_shapes = 100.0;

// The limits at an infinite shape: X is χ²_n/n as m → ∞, m/χ²_m as n → ∞,
// and 1 when both are.
double limit_cumulative(double n, double m, double x) {
  if (std::isinf(n) && std::isinf(m)) return x >= 1.0 ? 1.0 : 0.0;
  if (std::isinf(m)) return sf::incompleteGamma(n * 0.5, n * 0.5 * x);
  return 1.0 - sf::incompleteGamma(m * 0.5, m * 0.5 / x);
}

}  // namespace

// I_y(n/2, m/2) = 1 − I_z(m/2, n/2). The branch on n ≥ (n + m)·y (x ≤ 1
// before rounding) picks I_y or 1 − I_z as they stand where their argument
// holds its digits; elsewhere the other argument gives the same value, and
// the complement ratio does where 1 − I would cancel.
double FDistribution::cumulative(double x) const {
  if (x <= 0.0) return 0.0;
  if (std::isinf(x)) return 1.0;
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (std::isnan(x)) return sf::incompleteBeta(n * 0.5, m * 0.5, x);
  if (std::isinf(n) || std::isinf(m)) return limit_cumulative(n, m, x);
  const auto [y, z] = ratios(n, m, x);
  if (n >= (n + m) * y) {
    if (y <= holds_digits) return sf::incompleteBeta(n * 0.5, m * 0.5, y);
    return sf::complIncompleteBeta(m * 0.5, n * 0.5, z);
  }
  if (z <= holds_digits) return one_minus(m * 0.5, n * 0.5, z);
  return one_minus_compl(n * 0.5, m * 0.5, y);
}

double FDistribution::complCumulative(double x) const {
  if (x <= 0.0) return 1.0;
  if (std::isinf(x)) return 0.0;
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (std::isnan(x)) return sf::incompleteBeta(m * 0.5, n * 0.5, x);
  if (std::isinf(n) || std::isinf(m)) return 1.0 - limit_cumulative(n, m, x);
  const auto [y, z] = ratios(n, m, x);
  if (m >= (n + m) * z) {
    if (z <= holds_digits) return sf::incompleteBeta(m * 0.5, n * 0.5, z);
    return sf::complIncompleteBeta(n * 0.5, m * 0.5, y);
  }
  if (y <= holds_digits) return one_minus(n * 0.5, m * 0.5, y);
  return one_minus_compl(m * 0.5, n * 0.5, z);
}

double FDistribution::logDensity(double x) const {
  // At +∞ the two logarithms would give ∞ − ∞ (or ∞·0).
  if (x <= 0.0 || x == inf) return -inf;
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (n + m > saddle_point_shapes && !std::isnan(x)) {
    // y^a z^b/(x·B(a, b)) in the saddle-point form (a = n/2, b = m/2, s =
    // a + b): √(ab/(2πs))·e^(δ(s) − δ(a) − δ(b) − bd0(a, sy) − bd0(b, sz))/x,
    // δ the error of Stirling's formula. The two logarithms of the form
    // above grow as (n + m)·ln(m + nx) and cancel to the small log density,
    // leaving their rounding (1e-13 at n + m = 200, all digits at 1e15).
    const auto [y, z] = ratios(n, m, x);
    const double a = n * 0.5;
    const double b = m * 0.5;
    const double s = a + b;
    const double sy = s * y;
    const double sz = s * z;
    // Near the bulk the deviations a − sy = −(b − sz) = a·z·(1 − x), formed
    // so, keep the digits that the rounding of y takes from a − sy (1e-9 of
    // the density at n, m ~ 1e14).
    const double d = a * z * (1.0 - x);
    const bool near = std::fabs(d) < 0.1 * (a + sy) && std::fabs(d) < 0.1 * (b + sz);
    const double deviance =
        near ? sf::bd0Series(a, sy, d) + sf::bd0Series(b, sz, -d) : sf::bd0(a, sy) + sf::bd0(b, sz);
    const double log_density =
        0.5 * std::log((a / s) * (b / (2.0 * std::numbers::pi))) +
        ((sf::stirlingError(s) - sf::stirlingError(a)) - sf::stirlingError(b)) - deviance -
        std::log(x);
    if (std::isfinite(log_density)) return log_density;
  }
  return (m_pdfFactor + std::log(x) * (n * 0.5 - 1.0)) - std::log(m + n * x) * 0.5 * (n + m);
}

double FDistribution::density(double x) const {
  if (x <= 0.0 || x == inf) return 0.0;
  return std::exp(logDensity(x));
}

double FDistribution::quantile(double p) const {
  if (!distribution::detail::is_probability(p)) {
    distribution::detail::raise_probability("FDistribution.quantile", "p", p);
  }
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  double complement = 0.0;
  const double w = sf::invIncompleteBeta(n * 0.5, m * 0.5, p, &complement);
  if (w > 0.5) {
    // 1 − w keeps only w's ulps, coarse beside it: the inverse gives it to
    // its own. Where w rounds to 1 (or near it), from the mirrored
    // inverse: from p = ½ on 1 − p is exact, below it the inverse of the
    // mirrored upper tail takes p itself (1 − p rounded to 1 below 1e-16,
    // and gave 0). At p = 1 it is 0 and the quantile +∞.
    const double v = complement >= std::numeric_limits<double>::min() ? complement
                     : p >= 0.5 ? sf::invIncompleteBeta(m * 0.5, n * 0.5, 1.0 - p)
                                : sf::invComplIncompleteBeta(m * 0.5, n * 0.5, p);
    if (v < std::numeric_limits<double>::min() && p < 1.0) {
      // Below the normal doubles v has lost digits that m/(n·v) needs: from
      // ln v (1 − v is 1 here).
      const double log_v = p >= 0.5 ? sf::logInvIncompleteBeta(m * 0.5, n * 0.5, 1.0 - p)
                                    : sf::logInvComplIncompleteBeta(m * 0.5, n * 0.5, p);
      return std::exp((std::log(m) - std::log(n)) - log_v);
    }
    return (m * (1.0 - v)) / (n * v);
  }
  if (w < std::numeric_limits<double>::min() && p > 0.0) {
    // Below the normal doubles w has lost digits (or all of them) that m·w/n,
    // with m far beyond n, may need: from ln w (1 − w is 1 here).
    return std::exp((std::log(m) - std::log(n)) + sf::logInvIncompleteBeta(n * 0.5, m * 0.5, p));
  }
  return (m * w) / (n * (1.0 - w));
}

double FDistribution::complQuantile(double p) const { return quantile(1.0 - p); }

std::optional<double> FDistribution::maybeMean() const noexcept {
  const double m = m_fDistributionNDF2;
  if (m > 2.0) return m / (m - 2.0);
  return std::nullopt;
}

std::optional<double> FDistribution::maybeVariance() const noexcept {
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (!(m > 4.0)) return std::nullopt;
  return ((m * m + m * m) * (m + n - 2.0)) / ((n * ((m - 2.0) * (m - 2.0))) * (m - 4.0));
}

std::optional<double> FDistribution::maybeStdDev() const noexcept {
  const std::optional<double> v = maybeVariance();
  if (!v) return std::nullopt;
  return std::sqrt(*v);
}

double FDistribution::entropy() const {
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  const double a = n * 0.5;
  const double b = m * 0.5;
  const double lb = sf::logBeta(a, b);
  const double psi_a = sf::digamma(a);
  const double psi_b = sf::digamma(b);
  const double psi_ab = sf::digamma(a + b);
  // ln(m/n): the density of X = (U/n)/(V/m) scales that of a beta-prime
  // variate by m/n.
  return (((std::log(m / n) + lb) + (1.0 - a) * psi_a) + -(b + 1.0) * psi_b) + (a + b) * psi_ab;
}

}  // namespace tabulon::distribution::f_distribution
