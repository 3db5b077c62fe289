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

namespace {

// From this n + m on the density takes the saddle-point form.
constexpr double saddle_point_shapes = 100.0;

// A subnormal degree of freedom may have a half that rounds, or vanishes:
// the beta shapes are then taken otherwise (tiny_dof_tail below).
bool exact_halves(double n, double m) { return (n * 0.5) * 2.0 == n && (m * 0.5) * 2.0 == m; }

}  // namespace

FDistribution::FDistribution(double n, double m)
    : m_fDistributionNDF1(n),
      m_fDistributionNDF2(m),
      m_pdfFactor((std::log(m) * m + std::log(n) * n) * 0.5 - sf::logBeta(n * 0.5, m * 0.5)) {
  if (n + m > saddle_point_shapes && std::isfinite(n) && std::isfinite(m) && exact_halves(n, m)) {
    // The factor of the saddle-point form that depends on the shapes alone,
    // √(ab/(2πs))·e^(δ(s) − δ(a) − δ(b)) in logarithms.
    const double a = n * 0.5;
    const double b = m * 0.5;
    const double s = a + b;
    m_saddleFactor = 0.5 * std::log((a / s) * (b / (2.0 * std::numbers::pi))) +
                     ((sf::stirlingError(s) - sf::stirlingError(a)) - sf::stirlingError(b));
    m_nOverM = n / m;
  }
}

bool FDistribution::operator==(const FDistribution& o) const noexcept {
  return m_fDistributionNDF1 == o.m_fDistributionNDF1 &&
         m_fDistributionNDF2 == o.m_fDistributionNDF2 && m_pdfFactor == o.m_pdfFactor;
}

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

// A positive value f·2^e, f in [0.5, 1): a ratio of the cumulative
// functions that lies beyond the doubles.
struct Scaled {
  double f;
  int e;
};

// (p1·p2)/(q1·q2) for positive finite factors, at any size.
Scaled scaled_ratio(double p1, double p2, double q1, double q2) {
  int e1 = 0;
  int e2 = 0;
  int e3 = 0;
  int e4 = 0;
  int e5 = 0;
  const double f = (std::frexp(p1, &e1) * std::frexp(p2, &e2)) /
                   (std::frexp(q1, &e3) * std::frexp(q2, &e4));
  const double g = std::frexp(f, &e5);
  return {g, e1 + e2 - e3 - e4 + e5};
}

// I_u(a, b), or 1 − I_u(a, b) when `upper`, at u = ρ/(1 + ρ) with ρ below
// the normal doubles. With c = (a + b)ρ (below 8 here),
//   I_u(a, b) = u^a (1 − u)^b/(a·B(a, b))·Σ (a + b)_k/(a + 1)_k u^k
//             = P(a, c)·Γ(a + b)/(Γ(b)·(a + b)^a)·(1 + O(u)):
// u enters as u^a times a function of (a + b)·u. Where (a + b)·u' stays
// below 2^-60 at a normal u' = 2^k·u, then, I_u = I_u'·2^(−k·a) to 1e-18,
// and 1 − I_u = (1 − I_u') + I_u'·(1 − 2^(−k·a)), both positive. Where a + b
// is too large for that, b far exceeds a²: the last factor is 1 to 1e-250,
// and b is first replaced by 2^100 with c kept.
double small_argument_ratio(double a, double b, Scaled rho, bool upper) {
  if (!(a + b <= 0x1p959)) {
    // c < 8: P(a, c) has left the doubles from a = 400 on.
    if (a >= 400.0) return upper ? 1.0 : 0.0;
    constexpr double large = 0x1p100;
    int e = 0;
    const double f =
        std::frexp(rho.f * ((a * 0x1p-1000 + b * 0x1p-1000) / ((a + large) * 0x1p-1000)), &e);
    rho = {f, rho.e + e};
    b = large;
  }
  int e_s = 0;
  std::frexp(a + b, &e_s);
  const int top = -61 - std::max(e_s, 0);  // u' < 2^top ≤ 2^-60/max(a + b, 1)
  const int k = top - rho.e;
  if (k <= 0) {
    const double r = std::ldexp(rho.f, rho.e);
    const double u = r / (1.0 + r);
    return upper ? sf::complIncompleteBeta(a, b, u) : sf::incompleteBeta(a, b, u);
  }
  const double u = std::ldexp(rho.f, top);
  const double i = sf::incompleteBeta(a, b, u);
  // 2^(−k·a) from k·a = h + l exactly.
  const double h = k * a;
  const double l = std::fma(static_cast<double>(k), a, -h);
  const double whole = std::floor(h);
  const double factor = std::exp2(whole - h) * (1.0 - l * std::numbers::ln2);
  const double lower = whole > 4000.0 ? 0.0 : std::ldexp(i * factor, -static_cast<int>(whole));
  if (!upper) return lower;
  return sf::complIncompleteBeta(a, b, u) + i * -std::expm1(-(h + l) * std::numbers::ln2);
}

// P(X ≤ x), or P(X > x) when `upper`, where y or z has left the normal
// doubles: the ratio at the small one, scaled.
double underflowing_tail(double a, double b, double n, double m, double x, double y, bool upper) {
  if (y < std::numeric_limits<double>::min()) {
    return small_argument_ratio(a, b, scaled_ratio(n, x, m, 1.0), upper);
  }
  return small_argument_ratio(b, a, scaled_ratio(m, 1.0, n, x), !upper);
}

// The limits at an infinite shape: X is χ²_n/n as m → ∞, m/χ²_m as n → ∞,
// and 1 when both are (a and b the beta shapes, n/2 and m/2 where those
// are exact).
double limit_cumulative(double a, double b, double n, double m, double x) {
  if (std::isinf(n) && std::isinf(m)) return x >= 1.0 ? 1.0 : 0.0;
  if (std::isinf(m)) return sf::incompleteGamma(a, (n * x) * 0.5);
  return 1.0 - sf::incompleteGamma(b, (m / x) * 0.5);
}

// P(X ≤ x), or P(X > x) when `upper`, for x > 0 finite, with beta shapes a
// and b.
//
// I_y(a, b) = 1 − I_z(b, a). The branch on n ≥ (n + m)·y (x ≤ 1 before
// rounding) picks I_y or 1 − I_z as they stand where their argument holds
// its digits; elsewhere the other argument gives the same value, and the
// complement ratio does where 1 − I would cancel.
double tail(double a, double b, double n, double m, double x, bool upper) {
  if (std::isinf(n) || std::isinf(m)) {
    const double lower = limit_cumulative(a, b, n, m, x);
    return upper ? 1.0 - lower : lower;
  }
  const auto [y, z] = ratios(n, m, x);
  if (y < std::numeric_limits<double>::min() || z < std::numeric_limits<double>::min()) {
    return underflowing_tail(a, b, n, m, x, y, upper);
  }
  if (!upper) {
    if (n >= (n + m) * y) {
      if (y <= holds_digits) return sf::incompleteBeta(a, b, y);
      return sf::complIncompleteBeta(b, a, z);
    }
    if (z <= holds_digits) return one_minus(b, a, z);
    return one_minus_compl(a, b, y);
  }
  if (m >= (n + m) * z) {
    if (z <= holds_digits) return sf::incompleteBeta(b, a, z);
    return sf::complIncompleteBeta(a, b, y);
  }
  if (y <= holds_digits) return one_minus(a, b, y);
  return one_minus_compl(b, a, z);
}

// Below 2e-20 a beta shape enters its ratio to first order: I_u(a, b) is
// b·J(a, u) for a tiny b, 1 − I_u(a, b) is a·J'(b, u) for a tiny a, and
// with both tiny I_u(a, b) is b/(a + b) + O(ab): doubling a subnormal
// degree of freedom, whose half rounds (or vanishes), doubles that small
// tail, or leaves it where both are tiny.
constexpr double first_order_dof = 2e-20;

double tiny_dof_tail(double n, double m, double x, bool upper) {
  if (n < first_order_dof && m < first_order_dof) return tail(n, m, n, m, x, upper);
  if ((m * 0.5) * 2.0 != m) {
    const double lower = 0.5 * tail(n * 0.5, m, n, m, x, false);
    return upper ? 1.0 - lower : lower;
  }
  const double higher = 0.5 * tail(n, m * 0.5, n, m, x, true);
  return upper ? higher : 1.0 - higher;
}

}  // namespace

double FDistribution::cumulative(double x) const {
  if (x <= 0.0) return 0.0;
  if (std::isinf(x)) return 1.0;
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (std::isnan(x)) return sf::incompleteBeta(n * 0.5, m * 0.5, x);
  // X and 1/X are alike at n = m: ½ at 1 exactly.
  if (n == m && x == 1.0 && n < inf) return 0.5;
  if (!exact_halves(n, m)) return tiny_dof_tail(n, m, x, false);
  return tail(n * 0.5, m * 0.5, n, m, x, false);
}

double FDistribution::complCumulative(double x) const {
  if (x <= 0.0) return 1.0;
  if (std::isinf(x)) return 0.0;
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (std::isnan(x)) return sf::incompleteBeta(m * 0.5, n * 0.5, x);
  if (n == m && x == 1.0 && n < inf) return 0.5;
  if (!exact_halves(n, m)) return tiny_dof_tail(n, m, x, true);
  return tail(n * 0.5, m * 0.5, n, m, x, true);
}

namespace {

// ln(1 + v) − v for |v| ≤ ½, free of the cancellation: with r = v/(2 + v),
// ln(1 + v) = 2·atanh(r) and 2r − v = −r·v, so it is
// −r·v + 2·Σ_(j≥1) r^(2j+1)/(2j + 1). |r| ≤ ⅓; below |v| = ⅛, |r| < 1/15
// and seven terms reach 2^-56 of it, sixteen do up to ½.
double log1p_minus(double v) {
  const double r = v / (2.0 + v);
  const double r2 = r * r;
  double p = 0.0;
  if (std::fabs(v) <= 0.125) {
    p = 2.0 / 15.0;
    for (double c : {2.0 / 13.0, 2.0 / 11.0, 2.0 / 9.0, 2.0 / 7.0, 2.0 / 5.0, 2.0 / 3.0}) {
      p = c + r2 * p;
    }
  } else {
    p = 2.0 / 33.0;
    for (double c : {2.0 / 31.0, 2.0 / 29.0, 2.0 / 27.0, 2.0 / 25.0, 2.0 / 23.0, 2.0 / 21.0,
                     2.0 / 19.0, 2.0 / 17.0, 2.0 / 15.0, 2.0 / 13.0, 2.0 / 11.0, 2.0 / 9.0,
                     2.0 / 7.0, 2.0 / 5.0, 2.0 / 3.0}) {
      p = c + r2 * p;
    }
  }
  return r * (r2 * p - v);
}

}  // namespace

// y^a z^b/(x·B(a, b)) in the saddle-point form (a = n/2, b = m/2, s = a + b,
// y = nx/(m + nx), z = 1 − y):
//   √(ab/(2πs))·e^(δ(s) − δ(a) − δ(b))·e^(−D)/x,  D = a·ln(a/sy) + b·ln(b/sz),
// δ the error of Stirling's formula; the first factor is the record's. With
// the deviation d = a − sy = sz − b = a·z·(1 − x), u = d/a and w = d/b = u·n/m,
//   D = −a·(ln(1 − u) + u) − b·(ln(1 + w) − w),
// the linear terms of the two logarithms cancelled: near the bulk their
// series, in the tails the logarithms, where 1 − u = x·(1 + w) and
// 1 + w = (1 + n/m)·z hold the digits that u and w near 1 and −1 lack. The
// two logarithms of the direct form grow as (n + m)·ln(m + nx) and cancel
// to the small log density, leaving their rounding (1e-13 at n + m = 200,
// all digits at 1e15).
double FDistribution::saddle_log_density(double x) const {
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  const double a = n * 0.5;
  const double b = m * 0.5;
  const double t = n * x;
  const double sum = m + t;
  const double z = sum <= std::numeric_limits<double>::max() ? m / sum : ratios(n, m, x).z;
  const double u = z * (1.0 - x);
  const double w = m_nOverM * u;
  const double log_x = std::log(x);
  // ln(1 − u) + u, less ln x where ln(1 − u) = ln x + ln(1 + w): that term
  // joins the last one, as (a − 1)·ln x, so that no rounding of a sum near
  // ln x (745 at most) enters.
  double a_part = 0.0;
  double log_x_factor = -1.0;
  if (u > 0.5) {
    a_part = std::log1p(w) + u;
    log_x_factor = a - 1.0;
  } else if (u >= -0.5) {
    a_part = log1p_minus(-u);
  } else {
    a_part = std::log1p(-u) + u;
  }
  double b_part = 0.0;  // ln(1 + w) − w
  if (w > 0.5) {
    b_part = std::log1p(w) - w;
  } else if (w >= -0.5) {
    b_part = log1p_minus(w);
  } else {
    b_part = (std::log1p(m_nOverM) + std::log(z)) - w;
  }
  return ((m_saddleFactor + a * a_part) + b * b_part) + log_x_factor * log_x;
}

double FDistribution::logDensity(double x) const {
  // At +∞ the two logarithms would give ∞ − ∞ (or ∞·0).
  if (x <= 0.0 || x == inf) return -inf;
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (n + m > saddle_point_shapes && !std::isnan(x)) {
    if (m_nOverM < inf && m_nOverM > 0.0) {
      const double log_density = saddle_log_density(x);
      if (log_density > -inf && log_density < inf) return log_density;
    }
    return edge_log_density(x);
  }
  if (!exact_halves(n, m)) return edge_log_density(x);
  return (m_pdfFactor + std::log(x) * (n * 0.5 - 1.0)) - std::log(m + n * x) * 0.5 * (n + m);
}

double FDistribution::density(double x) const {
  if (x <= 0.0 || x == inf) return 0.0;
  return std::exp(logDensity(x));
}

// The log density where the forms above do not hold: at an infinite shape
// (the limits, as the cumulative functions take them), at a subnormal one
// (whose half rounds), and where n/m leaves the doubles; in logarithms of
// the ratio ρ = nx/m, with y = ρ/(1 + ρ) and z = 1/(1 + ρ).
double FDistribution::edge_log_density(double x) const {
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (std::isnan(x)) return x;
  if (std::isinf(n) && std::isinf(m)) return x == 1.0 ? inf : -inf;
  if (std::isinf(n) || std::isinf(m)) {
    // χ²_n/n: (a/x)·p(a, ax); m/χ²_m: (b/x)·p(b, b/x); p(k, λ) = λ^k e^(−λ)/Γ(k + 1).
    const bool numerator = std::isinf(m);
    const double k = numerator ? n * 0.5 : m * 0.5;
    const double lambda = numerator ? k * x : k / x;
    if (!(lambda > 0.0 && lambda < inf)) return -inf;
    return std::log(k / x) - sf::stirlingError(k) - sf::bd0(k, lambda) -
           0.5 * std::log(2.0 * std::numbers::pi * k);
  }
  const Scaled rho = scaled_ratio(n, x, m, 1.0);
  const double log_rho = std::log(rho.f) + rho.e * std::numbers::ln2;
  // ln(1 + ρ), ln y and ln z.
  const double log_1p_rho =
      log_rho > 0.0 ? log_rho + std::log1p(std::exp(-log_rho)) : std::log1p(std::exp(log_rho));
  const double log_y = log_rho - log_1p_rho;
  const double log_z = -log_1p_rho;
  // −ln B(a, b): for a tiny shape (and a subnormal one is) ab/(a + b) to
  // first order, from the degrees of freedom themselves.
  double minus_log_beta = 0.0;
  if (n < first_order_dof || m < first_order_dof) {
    minus_log_beta = ((std::log(n) + std::log(m)) - std::log(n + m)) - std::numbers::ln2;
  } else {
    minus_log_beta = -sf::logBeta(n * 0.5, m * 0.5);
  }
  return ((minus_log_beta + (n * log_y) * 0.5) + (m * log_z) * 0.5) - std::log(x);
}

// The quantile where the beta inverse does not serve: at an infinite shape
// the inverse of the limit that the cumulative function takes, at a
// subnormal degree of freedom that of the record with it doubled, as
// tiny_dof_tail relates them. Nothing elsewhere, nor for p outside [0, 1].
std::optional<double> FDistribution::edge_quantile(double p) const {
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  const bool halves = exact_halves(n, m);
  if (halves && n < inf && m < inf) return std::nullopt;
  if (!distribution::detail::is_probability(p)) return std::nullopt;
  if (!halves) {
    if (n < first_order_dof && m < first_order_dof) return FDistribution(2.0 * n, 2.0 * m).quantile(p);
    if ((m * 0.5) * 2.0 != m) {
      return p > 0.5 ? inf : 0.5 * FDistribution(n, 2.0 * m).quantile(2.0 * p);
    }
    return p < 0.5 ? 0.0 : 2.0 * FDistribution(2.0 * n, m).quantile(2.0 * p - 1.0);
  }
  if (p == 0.0) return 0.0;
  if (p == 1.0) return inf;
  if (std::isinf(n) && std::isinf(m)) return 1.0;
  if (std::isinf(m)) return sf::invIncompleteGamma(n * 0.5, p) / (n * 0.5);
  return (m * 0.5) / sf::invIncompleteGamma(m * 0.5, 1.0 - p);
}

double FDistribution::quantile(double p) const {
  if (const std::optional<double> q = edge_quantile(p)) return *q;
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
  if (m == inf) return 1.0;
  if (m > 2.0) return m / (m - 2.0);
  return std::nullopt;
}

std::optional<double> FDistribution::maybeVariance() const noexcept {
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (!(m > 4.0)) return std::nullopt;
  const double v = ((m * m + m * m) * (m + n - 2.0)) / ((n * ((m - 2.0) * (m - 2.0))) * (m - 4.0));
  if (v < inf) return v;
  // The limits, 2/n at m = ∞ and 2m²/((m − 2)²(m − 4)) at n = ∞, and where
  // m² overflows the same value in ratios.
  if (m == inf) return 2.0 / n;
  const double q = m / (m - 2.0);
  if (n == inf) return ((2.0 * q) * q) / (m - 4.0);
  const double sum = m + n - 2.0;
  const double r = sum < inf ? sum / (m - 4.0) : m / (m - 4.0) + (n - 2.0) / (m - 4.0);
  return (((2.0 * q) * q) * r) / n;
}

std::optional<double> FDistribution::maybeStdDev() const noexcept {
  const std::optional<double> v = maybeVariance();
  if (!v) return std::nullopt;
  return std::sqrt(*v);
}

double FDistribution::entropy() const {
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (!(exact_halves(n, m) && n < inf && m < inf)) return edge_entropy();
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

// The limits of the entropy: that of χ²_n/n, a gamma variate of shape a and
// scale 1/a, at m = ∞; of m/χ²_m, an inverse gamma of shape and scale b, at
// n = ∞; −∞ where both are (a point). As a shape falls to 0 the formula
// goes as −1/a + 1/b: −∞ at a subnormal n, +∞ at a subnormal m.
double FDistribution::edge_entropy() const {
  const double n = m_fDistributionNDF1;
  const double m = m_fDistributionNDF2;
  if (!exact_halves(n, m)) {
    if (n == m) return 1.0 + std::log(4.0 / n);
    return n < m ? -inf : inf;
  }
  if (std::isinf(n) && std::isinf(m)) return -inf;
  if (std::isinf(m)) {
    const double a = n * 0.5;
    return ((a - std::log(a)) + sf::logGamma(a)) + (1.0 - a) * sf::digamma(a);
  }
  const double b = m * 0.5;
  return ((b + std::log(b)) + sf::logGamma(b)) - (1.0 + b) * sf::digamma(b);
}

}  // namespace tabulon::distribution::f_distribution
