#include "detail/special_inverse_beta.hpp"

// The beta inverse's own methods, which its dispatch in special_inverse.cpp
// picks by shape and p: the tails in logarithms on the continued fraction,
// the Cornish–Fisher root, the roots near 1 settled on the doubles, the
// first-order form at a tiny shape, and bisection on the forward ratio as
// the last resort.

#include <algorithm>  // std::clamp, std::max, std::min
#include <bit>        // std::bit_cast
#include <cmath>      // std::exp, std::fabs, std::fma, std::sin, std::log, std::nextafter, ...
#include <cstdint>    // std::uint64_t
#include <limits>     // std::numeric_limits
#include <utility>    // std::swap

#include <gmp.h>

#include "detail/constants.hpp"
#include "detail/special.hpp"
#include "detail/special_internal.hpp"
#include "detail/special_inverse_internal.hpp"

namespace tabulon::detail::special::internal {
namespace {

using constants::smallest_normal;

// ln I_x(a, b) below the mean from the continued fraction, given x and
// xc = 1 − x (one of them may carry the rounding of the other: that moves
// the root by an ulp of the smaller), their logarithms (finite where x
// underflows to 0) and log_beta = ln B(a, b), with d ln I/d ln x in *slope;
// NaN where the fraction is not used. From shapes of large_beta_shape on the
// factor x^a·(1 − x)^b/(a·B(a, b)) is taken in the saddle-point form, free
// of the cancellation between a·ln x, b·ln(1 − x) and ln B(a, b): that
// loses a few ulps of those terms, 1e-2 of ln I at shapes of 1e14, and
// moves the root by 1e-10.
double log_lower_tail(double a, double b, double log_beta, double x, double xc, double log_x,
                      double log_xc, double* slope) {
  const double fraction = beta_lower_fraction(a, b, x);
  if (std::isnan(fraction)) return nan;
  if (std::min(a, b) < large_beta_shape) {
    const double log_i = a * log_x + b * log_xc - std::log(a) - log_beta + std::log(fraction);
    // x^a (1 − x)^(b−1) / (B(a, b) I).
    *slope = std::exp(a * log_x + (b - 1.0) * log_xc - log_beta - log_i);
    return log_i;
  }
  // x^a (1 − x)^b / B(a, b) in the saddle-point form.
  const double log_factor = log_beta_power(a, b, x, xc, log_x, log_xc) - std::log(a);
  *slope = a / (fraction * xc);
  return log_factor + std::log(fraction);
}

// The level that the form below must reach, and which form: with E =
// (1 − p)/a − p/b, R = D + 1/r and D = E where a ≤ b, D = −E where a > b
// (r the larger shape); R where R < 1/(2r), else D. The terms of E can be
// far larger than their difference, so it is formed in rational
// arithmetic; D is clamped to ±1e300, far beyond where the root rounds to
// 0 or 1.
struct TinyShapeLevel {
  double level;
  bool whole;  // R rather than D
};
TinyShapeLevel tiny_shape_level(double a, double b, double p) {
  mpq_t qa, qb, qp, d, t;
  mpq_inits(qa, qb, qp, d, t, nullptr);
  mpq_set_d(qa, a);
  mpq_set_d(qb, b);
  mpq_set_d(qp, p);
  mpq_set_ui(t, 1, 1);
  mpq_sub(t, t, qp);
  mpq_div(t, t, qa);
  mpq_div(d, qp, qb);
  if (a > b) {
    mpq_sub(d, d, t);  // p/b − (1 − p)/a
    mpq_inv(t, qa);    // 1/r
  } else {
    mpq_sub(d, t, d);  // (1 − p)/a − p/b
    mpq_inv(t, qb);
  }
  mpq_add(t, t, d);  // R
  TinyShapeLevel out{0.0, false};
  // R < 1/(2r), that is, D < −R.
  mpq_neg(qa, t);
  if (mpq_cmp(d, qa) < 0) {
    out = {mpq_get_d(t), true};
  } else {
    mpq_set_d(qb, 1e300);
    mpq_neg(qa, qb);
    out.level = mpq_cmp(d, qb) > 0 ? inf : mpq_cmp(d, qa) < 0 ? -inf : mpq_get_d(d);
  }
  mpq_clears(qa, qb, qp, d, t, nullptr);
  return out;
}

}  // namespace

// The t with ln T(t) = log_target by Newton steps in ln t from ln t =
// log_start, where T is the lower tail I_t(a, b) or, when `upper`, the
// upper one 1 − I_t(a, b) = I_(1−t)(b, a), from the continued fraction in
// logarithms (log_beta = ln B(a, b)). A root below the normal doubles is
// stepped in ln t, which *log_root gets, and rounds to the nearest
// subnormal or 0. NaN when the root lies where the fraction is not used or
// the steps do not settle.
double log_tail_inverse(double a, double b, double log_beta, double log_target, bool upper,
                        double log_start, double* log_root) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  double log_t = log_start;
  double t = std::exp(log_t);
  // The logarithms carry an absolute error of a few ulps of |ln p|: once the
  // steps are that small they only wander, so a few more end the search.
  // That bound is relative to ln t where |ln t| < 1: near t = 1 such steps
  // still move t by many ulps of 1 − t (they stopped 1.4e-2 of 1 − t short
  // at a = 1e15, b = 3e6, p = 1e-300).
  int settled = 0;
  for (int i = 0; i < 100; ++i) {
    if (!(t >= 0.0 && t < 1.0)) return nan;
    if (t >= smallest_normal) log_t = std::log(t);
    double slope = 0.0;
    const double log_tail =
        upper ? log_lower_tail(b, a, log_beta, 1.0 - t, t, std::log1p(-t), log_t, &slope)
              : log_lower_tail(a, b, log_beta, t, 1.0 - t, log_t, std::log1p(-t), &slope);
    if (std::isnan(log_tail)) return nan;
    // d ln I_(1−t)(b, a)/d ln t = −t/(1 − t) · d ln I_x(b, a)/d ln x.
    if (upper) slope *= -t / (1.0 - t);
    const double step = std::clamp((log_tail - log_target) / slope, -1.0, 1.0);
    if (t >= smallest_normal) {
      t *= std::exp(-step);
    } else {
      log_t -= step;
      t = std::exp(log_t);
    }
    if (std::fabs(step) <= 4.0 * eps ||
        (std::fabs(step) < 1e-9 * std::min(1.0, std::fabs(log_t)) && ++settled == 3)) {
      if (log_root != nullptr) *log_root = t >= smallest_normal ? std::log(t) : log_t;
      return t < 1.0 ? t : nan;
    }
  }
  return nan;
}

// The x with ln I_x(a, b) = log_p, from the root of the leading term
// x^a/(a B(a, b)).
double inv_beta_lower_tail(double a, double b, double log_p) {
  const double log_beta = logBeta(a, b);
  return log_tail_inverse(a, b, log_beta, log_p, false, (log_p + std::log(a) + log_beta) / a);
}

// The far tails refined from their asymptotic forms: the lower tail of
// I_x(a, b) directly, the upper one as the lower tail of I_{1−x}(b, a).
double inv_beta_tail(double a, double b, double p) {
  if (p <= 0.5) return inv_beta_lower_tail(a, b, std::log(p));
  return 1.0 - inv_beta_lower_tail(b, a, std::log1p(-p));
}

double inv_beta_huge_at(double a, double b, double z) {
  const double s = a + b;
  // Where a + b overflows the spread, about 1e-154, is far below an ulp.
  if (std::isinf(s)) return 1.0 / (1.0 + b / a);
  const double mean = a / s;
  // One shape far beyond the other takes the variance below the normal
  // doubles, with its digits (to 0 at a = 1e15, b = 1e170, where the
  // spread is 3e-8 of the mean): there the root of each factor.
  const double variance = a / s * (b / s) / (s + 1.0);
  const double sd = variance >= std::numeric_limits<double>::min()
                        ? std::sqrt(variance)
                        : std::sqrt(a / s) * std::sqrt(b / s) / std::sqrt(s + 1.0);
  double skew = 2.0 * (b - a) * std::sqrt(s + 1.0) / ((s + 2.0) * std::sqrt(a) * std::sqrt(b));
  double kurt =
      6.0 * ((a - b) / a * ((a - b) / b) * (s + 1.0) - (s + 2.0)) / ((s + 2.0) * (s + 3.0));
  if (!std::isfinite(skew) || !std::isfinite(kurt)) {
    // The same, grouped so that no product overflows (shapes beyond 1e150).
    skew = 2.0 * ((b - a) / std::sqrt(a) / std::sqrt(b)) * (std::sqrt(s + 1.0) / (s + 2.0));
    kurt =
        6.0 * ((a - b) / a * ((a - b) / b) / (s + 2.0) * ((s + 1.0) / (s + 3.0)) - 1.0 / (s + 3.0));
  }
  const double w = z + skew / 6.0 * (z * z - 1.0) + kurt / 24.0 * (z * z * z - 3.0 * z) -
                   skew * skew / 36.0 * (2.0 * z * z * z - 5.0 * z);
  return mean + sd * w;
}

double inv_beta_huge(double a, double b, double p) {
  return inv_beta_huge_at(a, b, normal_quantile(p));
}

namespace {

// A start for halley_inverse: at b = ½ (or a = ½), where the normal
// quantile z has z² ≤ ν, the beta law of ν/(ν + T²) for Student's T with
// ν = 2a, from Fisher's expansion of T's quantile in 1/ν (within 1e-7 at
// ν = 100, p = 1e-6); else the root of the tail's series to its second
// term, x^a/(a·B(a, b))·(1 + c·x) (or the same in 1 − x above), where that
// lies well inside its own side of the mean; else, both shapes from 1 on,
// the normal approximation of Abramowitz and Stegun (26.5.22); else the
// mean. x and y = 1 − x, each to its own digits where it is the smaller.
struct Start {
  double x, y;
  bool exact = false;  // already the root to double precision
};

// From this ν on, Fisher's expansion to its fourth term is exact to double
// precision out to z = 38: the first term left out, about 27z¹¹/(368640ν⁵),
// is below 6e-19 of t.
constexpr double exact_fisher_ndf = 2e6;
// log_beta = ln B(a, b), formed here where a start needs it (NaN before).
Start halley_start(double a, double b, double target, bool upper, double& log_beta) {
  const double mean = a / (a + b);
  const double mean_c = b / (a + b);
  if (a == 0.5 || b == 0.5) {
    // I_x(ν/2, ½) = P(|T| > t) at x = ν/(ν + t²).
    const bool t_shape_b = b == 0.5;
    const double nu = 2.0 * (t_shape_b ? a : b);
    const double two_sided = t_shape_b != upper ? target : 1.0 - target;
    const double z = -normal_quantile(0.5 * two_sided);
    const double z2 = z * z;
    // Beyond z² = ν the expansion's terms grow, and the tail's leading
    // term below serves; so it does where the root lies near the centre of
    // T, whose two-sided level 1 − target has lost the target's digits
    // (all of them below 1e-16: the start was 0, and the steps bisected
    // down from the mean).
    if (z2 <= nu && (t_shape_b != upper || target >= 1e-9)) {
      const double t = z + (z2 + 1.0) * z / (4.0 * nu) +
                       ((5.0 * z2 + 16.0) * z2 + 3.0) * z / (96.0 * nu * nu) +
                       (((3.0 * z2 + 19.0) * z2 + 17.0) * z2 - 15.0) * z / (384.0 * nu * nu * nu) +
                       ((((79.0 * z2 + 776.0) * z2 + 1482.0) * z2 - 1920.0) * z2 - 945.0) * z /
                           (92160.0 * nu * nu * nu * nu);
      const double near = nu / (nu + t * t);
      const double far = t * t / (nu + t * t);
      // So it is below exact_fisher_ndf where the first term left out,
      // (27z¹¹ + 339z⁹ + 930z⁷ − 1782z⁵ − 765z³ + 17955z)/(368640ν⁵), is
      // below 2^−56 of t with its coefficients' magnitudes (out to z = 16
      // at ν = 1e5, 5 at ν = 1e4). (Where 1 − target has rounded, z near 0
      // has lost digits.)
      const double nu2 = nu * nu;
      const double left_out =
          (((((27.0 * z2 + 339.0) * z2 + 930.0) * z2 + 1782.0) * z2 + 765.0) * z2 + 17955.0) /
          (368640.0 * nu2 * nu2 * nu);
      const bool exact = (nu >= exact_fisher_ndf || left_out <= 0x1p-56) &&
                         (t_shape_b != upper || 1.0 - two_sided == target);
      return t_shape_b ? Start{near, far, exact} : Start{far, near, exact};
    }
  }
  // I_x(a, b) = x^a/(a·B(a, b))·(1 + c·x + O(x²)), c = a(1 − b)/(a + 1).
  log_beta = logBeta(a, b);
  if (!upper) {
    const double x0 = std::exp((std::log(target) + std::log(a) + log_beta) / a);
    const double x = x0 * std::exp(-std::log1p(a * (1.0 - b) / (a + 1.0) * x0) / a);
    if (x < 0.5 * mean || (a < 1.0 && x < mean)) return {x, 1.0 - x};
  } else {
    const double y0 = std::exp((std::log(target) + std::log(b) + log_beta) / b);
    const double y = y0 * std::exp(-std::log1p(b * (1.0 - a) / (b + 1.0) * y0) / b);
    if (y < 0.5 * mean_c || (b < 1.0 && y < mean_c)) return {1.0 - y, y};
  }
  if (a >= 1.0 && b >= 1.0) {
    // y: the normal deviate whose upper tail is the lower tail of x.
    const double y = upper ? normal_quantile(target) : -normal_quantile(target);
    const double lambda = (y * y - 3.0) / 6.0;
    const double h = 2.0 / (1.0 / (2.0 * a - 1.0) + 1.0 / (2.0 * b - 1.0));
    const double w =
        y * std::sqrt(h + lambda) / h -
        (1.0 / (2.0 * b - 1.0) - 1.0 / (2.0 * a - 1.0)) * (lambda + 5.0 / 6.0 - 2.0 / (3.0 * h));
    const double e = b * std::exp(2.0 * w);
    return {a / (a + e), e / (a + e)};
  }
  return {mean, mean_c};
}

}  // namespace

double halley_inverse(double a, double b, double target, bool upper, double* complement) {
  double log_beta = nan;
  Start start = halley_start(a, b, target, upper, log_beta);
  if (!(start.x > 0.0 && start.y > 0.0 && start.x <= 1.0 && start.y <= 1.0)) {
    start = {a / (a + b), b / (a + b)};
  }
  if (start.exact) {
    *complement = start.y;
    return start.x;
  }
  if (std::isnan(log_beta)) log_beta = logBeta(a, b);
  // Above ½ the steps run on 1 − x, the mirrored ratio's root, whose ulps
  // are finer.
  const bool mirrored = start.x > 0.5;
  if (mirrored) {
    std::swap(a, b);
    upper = !upper;
  }
  const double t = halley_steps(
      [a, b, upper, log_beta](double at, double* density) {
        *density = std::exp((a - 1.0) * std::log(at) + (b - 1.0) * std::log1p(-at) - log_beta);
        return upper ? complIncompleteBeta(a, b, at) : incompleteBeta(a, b, at);
      },
      a, b, mirrored ? start.y : start.x, target, upper);
  if (std::isnan(t)) return nan;
  *complement = mirrored ? t : 1.0 - t;
  return mirrored ? 1.0 - t : t;
}

// The last resort where the other methods fail: the forward ratio
// bisected in the order of the doubles (their bit patterns are in order),
// to the first x where it reaches the target; a root beyond the doubles
// inside (0, 1) rounds to 0 or 1.
double bisected_inverse(double a, double b, double target, bool upper) {
  const auto short_of = [a, b, target, upper](double x) {
    return upper ? complIncompleteBeta(a, b, x) > target : incompleteBeta(a, b, x) < target;
  };
  constexpr double smallest = std::numeric_limits<double>::denorm_min();
  constexpr double top = 1.0 - 0x1p-53;
  if (!short_of(smallest)) return 0.0;
  if (short_of(top)) return 1.0;
  auto lo = std::bit_cast<std::uint64_t>(smallest);
  auto hi = std::bit_cast<std::uint64_t>(top);
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (short_of(std::bit_cast<double>(mid)) ? lo : hi) = mid;
  }
  return std::bit_cast<double>(hi);
}

double settle_near_one(double a, double b, double target, bool upper, double x) {
  const auto reached = [=](double t) {
    return upper ? complIncompleteBeta(a, b, t) <= target : incompleteBeta(a, b, t) >= target;
  };
  constexpr double top = 1.0 - 0x1p-53;
  // The methods end within a few ulps; past these steps x stays as it is.
  constexpr int steps = 64;
  x = std::min(x, top);
  if (reached(x)) {
    for (int i = 0; i < steps; ++i) {
      const double below = std::nextafter(x, 0.0);
      if (!reached(below)) return x;
      x = below;
    }
    return x;
  }
  for (int i = 0; i < steps && x < top; ++i) {
    x = std::nextafter(x, 1.0);
    if (reached(x)) return x;
  }
  return x == top ? 1.0 : x;
}

double arcsine_root(double t, bool lower) {
  // Past ½ the mirrored root, at 1 − t (exact there).
  const bool mirrored = t > 0.5;
  const double u = mirrored ? 1.0 - t : t;
  // πu/2 = h + l; sin(h + l) = sin h + l·cos h.
  constexpr double half_pi_hi = 0x1.921fb54442d18p0;
  constexpr double half_pi_lo = 0x1.1a62633145c07p-54;
  const double h = half_pi_hi * u;
  const double l = std::fma(half_pi_hi, u, -h) + half_pi_lo * u;
  const double sine = std::sin(h);
  const double s = sine + l * std::sqrt((1.0 - sine) * (1.0 + sine));
  const double square = s * s;
  return lower != mirrored ? square : 1.0 - square;
}

// The quantile where a shape is below tiny_beta_shape. To first order in
// the smaller shape (the next order is below 1e-14 beside the terms kept),
// with c = ab/(a + b), r the larger shape and V_r(v) = ∫_0^v u^(r−1)/(1 − u) du,
//   a ≤ b:  1 − I_x(a, b) = c·V_b(1 − x),
//   a > b:  I_x(a, b) = c·V_a(x),
// so the root solves V_r(v) = R = (1 − p)/c or p/c, v = 1 − x or x. With
// V_r(v) = v^r/r + ∫_0^v u^r/(1 − u) du, that is solved as it stands where
// v^r is small, and as V_r(v) − 1/r = (v^r − 1)/r + … = D, without the
// cancellation, elsewhere. For x from the smallest double to the largest
// below 1, V_r − 1/r stays within ±745: beyond, the root rounds to 0 or 1,
// and Beta(a, b) is then a Bernoulli variable with P(0) = b/(a + b).
// Inside, a bisection on the doubles themselves (their bit patterns are in
// order) finds it.
double inv_beta_tiny(double a, double b, double p) {
  const auto [target, whole] = tiny_shape_level(a, b, p);
  const bool mirrored = a > b;
  // Both shapes tiny: V_r(v) − 1/r = ln(v/(1 − v)) to within 6e5·r, so
  // that x = 1/(1 + e^E), which keeps x = ½ at a = b, p = ½. (R < 1/(2r)
  // puts D below −1e23, and x at 0 or 1.)
  if (std::max(a, b) < 1e-24) {
    const double d = whole ? -inf : target;
    return 1.0 / (1.0 + std::exp(mirrored ? -d : d));
  }
  const double r = mirrored ? a : b;
  // The form, increasing in x.
  const auto form = [r, mirrored, whole](double x) {
    const double v = mirrored ? x : 1.0 - x;
    const double vc = mirrored ? 1.0 - x : x;  // exact where v > ½
    const double log_v = vc > 0.5 ? std::log(v) : std::log1p(-vc);
    const double power = !whole     ? std::expm1(r * log_v)
                         : vc > 0.5 ? std::pow(v, r)
                                    : std::exp(r * log_v);
    const double f = power / r + pole_integral(r, v, vc, log_v);
    return mirrored ? f : -f;
  };
  const double level = mirrored ? target : -target;
  constexpr double smallest = std::numeric_limits<double>::denorm_min();
  constexpr double top = 1.0 - 0x1p-53;
  // A root at or below the smallest double rounds to 0, one above the
  // largest below 1 to 1.
  if (std::isinf(level)) return level > 0.0 ? 1.0 : 0.0;
  if (form(smallest) >= level) return 0.0;
  if (form(top) < level) return 1.0;
  auto lo = std::bit_cast<std::uint64_t>(smallest);  // form < level
  auto hi = std::bit_cast<std::uint64_t>(top);       // form ≥ level
  while (hi - lo > 1) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    (form(std::bit_cast<double>(mid)) < level ? lo : hi) = mid;
  }
  const double below = std::bit_cast<double>(lo);
  const double above = std::bit_cast<double>(hi);
  return level - form(below) < form(above) - level ? below : above;
}

}  // namespace tabulon::detail::special::internal
