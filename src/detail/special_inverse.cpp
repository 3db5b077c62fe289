#include "detail/special.hpp"

// The inverses of the gamma and beta ratios, and of erfc. Near-normal
// shapes take the Cornish–Fisher expansion, large ones Newton steps on the
// expansions that the forward ratios use, the far lower tail of the beta a
// search on its continued fraction, a tiny beta shape its first-order form;
// the rest is Boost.Math's.

#include <algorithm>  // std::clamp, std::max, std::min
#include <bit>        // std::bit_cast
#include <cmath>      // std::exp, std::expm1, std::fabs, std::isinf, std::log, std::pow, ...
#include <cstdint>    // std::uint64_t
#include <limits>     // std::numeric_limits
#include <numbers>    // std::numbers::ln2

#include <gmp.h>

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special {

using internal::check_probability;
using internal::check_shape;
using internal::guarded;
using internal::incomplete_beta_large;
using internal::incomplete_gamma_large;
using internal::inf;
using internal::large_beta_shapes;
using internal::large_gamma_shape;
using internal::log_beta_lower_tail;
using internal::lopsided_density;
using internal::lopsided_shapes;
using internal::nan;
using internal::pole_integral;
using internal::show;
using internal::tiny_beta_shape;

namespace {

// Above these shapes the distributions are so close to normal that the
// Cornish–Fisher expansion, carried to the terms below, is exact to double
// precision out to |z| = 38 (p = 1e-300): the first term left out is
// O(z⁴/a) beside x ≈ a (gamma) and O(z⁵/a²)·σ/μ (beta). There the general
// inverses are slow and, for the gamma, lose monotonicity.
constexpr double huge_gamma_shape = 1e10;
constexpr double huge_beta_shape = 1e15;

// The standard normal quantile of p.
double normal_quantile(double p) {
  return -constants::sqrt_2 * boost::math::erfc_inv(p + p, BoostPolicy());
}

double inv_gamma_huge(double a, double p) {
  const double z = normal_quantile(p);
  const double r = std::sqrt(a);
  return a + r * z + (z * z - 1.0) / 3.0 + (z * z * z - 7.0 * z) / (36.0 * r);
}

double inv_beta_huge(double a, double b, double p) {
  const double z = normal_quantile(p);
  const double s = a + b;
  // Where a + b overflows the spread, about 1e-154, is far below an ulp.
  if (std::isinf(s)) return 1.0 / (1.0 + b / a);
  const double mean = a / s;
  const double sd = std::sqrt(a / s * (b / s) / (s + 1.0));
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

// The root of tail(x) = target by Newton steps in ln tail, from x inside
// (lo, hi); NaN if they do not settle. tail(x, &density) is a lower tail
// (increasing) or, when `upper`, an upper one, with its density. The tail
// carries rounding noise, so a step of a few ulps ends the search even
// where it leaves the bracket; larger steps that leave it bisect instead
// (doubling while hi = ∞).
template <class Tail>
double newton_inverse(Tail tail, double x, double lo, double hi, double target, bool upper) {
  // A few ulps, and among the subnormals, whose ulp is fixed, two of them.
  const auto tolerance = [](double at) {
    return std::max(4.0 * std::numeric_limits<double>::epsilon() * at,
                    2.0 * std::numeric_limits<double>::denorm_min());
  };
  bool overflowed = false;
  for (int i = 0; i < 100; ++i) {
    double density = 0.0;
    const double v = tail(x, &density);
    if (v == target) return x;
    if (std::isnan(v)) return nan;
    if ((v < target) != upper) {
      lo = x;
    } else {
      hi = x;
    }
    double next = nan;
    if (v > 0.0 && density > 0.0 && density < inf) {
      const double step = std::log(v / target) * v / density;
      next = upper ? x + step : x - step;
      if (std::fabs(step) <= tolerance(x)) return next;
    }
    // A density that overflows (a huge shape, x near 0) gives no step, and
    // the root may lie hundreds of binades below: from then on, halve the
    // bracket in the order of the doubles.
    overflowed = overflowed || density == inf;
    if (!(next > lo && next < hi)) {
      next = hi == inf    ? 2.0 * x
             : overflowed ? std::bit_cast<double>(std::bit_cast<std::uint64_t>(lo) / 2 +
                                                  std::bit_cast<std::uint64_t>(hi) / 2)
                          : lo + 0.5 * (hi - lo);
    }
    if (hi - lo <= tolerance(x)) return next;
    x = next;
  }
  return nan;
}

// The x in (0, 1) where a ratio meets its target, by newton_inverse over
// the whole interval; where the root lies beyond the doubles inside it, the
// end it rounds to; NaN if neither.
template <class Tail>
double ratio_inverse(Tail tail, double start, double target, bool upper) {
  const auto beyond = [&](double t) {
    double density = 0.0;
    const double v = tail(t, &density);
    return upper ? v <= target : v >= target;
  };
  constexpr double tiny = std::numeric_limits<double>::denorm_min();
  constexpr double top = 1.0 - 0x1p-53;  // the largest double below 1
  const double x = newton_inverse(tail, start, 0.0, 1.0, target, upper);
  // The search ends within a few ulps (two subnormals near 0): a root at or
  // below the smallest double rounds to 0, one above the largest below 1
  // to 1.
  if (x > 2.0 * tiny && x < 1.0 - 0x1p-52) return x;
  if ((x <= 2.0 * tiny || std::isnan(x)) && beyond(tiny)) return 0.0;
  if ((x >= 1.0 - 0x1p-52 || std::isnan(x)) && !beyond(top)) return 1.0;
  return x > 0.0 && x < 1.0 ? x : nan;
}

}  // namespace

namespace {

// The x with P(a, x) = p by Newton steps in ln x on ln(P/p) from the lower
// tail's series, for a p or a root below the normal doubles, where P itself
// has lost its digits. ln P is concave in ln x (its slope a/Σ falls as x
// grows), so steps from below the root climb to it without passing it. Up
// to the smallest double ln P = a·ln x − ln Γ(a + 1) to all digits, with
// slope a: there the root is found in one step, and the first step from
// the smallest double lands on the root of that leading term, below the
// root.
double inv_gamma_lower_tail(double a, double p) {
  constexpr double eps = std::numeric_limits<double>::epsilon();
  constexpr double tiny = std::numeric_limits<double>::denorm_min();
  double slope = 0.0;
  const double at_tiny = internal::log_lower_gamma_ratio(a, tiny, p, &slope);
  // A root at or below the smallest double: it or 0, whichever is nearer
  // (ln x apart by ln 2 from the midpoint).
  if (at_tiny >= 0.0) return at_tiny <= a * std::numbers::ln2 ? tiny : 0.0;
  double x = std::exp(std::log(tiny) - at_tiny / slope);
  // At a large shape the normal approximation lies much nearer (a step
  // from above the root lands below it, and the climb goes on from there).
  if (a >= large_gamma_shape) x = std::max(x, inv_gamma_huge(a, p));
  int settled = 0;
  for (int i = 0; i < 200; ++i) {
    const double step =
        std::clamp(internal::log_lower_gamma_ratio(a, x, p, &slope) / slope, -700.0, 700.0);
    // x·e^(−step) as a correction to x, which rounds right also among the
    // subnormals.
    const double next = std::fabs(step) < 1.0 ? x + x * std::expm1(-step) : x * std::exp(-step);
    // Once the steps are as small as the rounding of ln(P/p) allows, they
    // only wander.
    if (next == x || std::fabs(step) <= 4.0 * eps || (std::fabs(step) < 1e-9 && ++settled == 3)) {
      return next;
    }
    x = next;
  }
  return x;
}

}  // namespace

double invIncompleteGamma(double a, double p) {
  check_shape("invIncompleteGamma", a);
  check_probability("invIncompleteGamma", p);
  if (p == 0.0) return 0.0;
  if (p == 1.0) return inf;
  // (Boost.Math's inverse gives NaN at subnormal shapes.)
  if (a < internal::tiny_gamma_shape) return 0.0;
  if (a >= huge_gamma_shape && a < inf) return inv_gamma_huge(a, p);
  // Where p or the root lies below the normal doubles the other methods
  // lose its digits or flush it to 0 (and Boost.Math's inverse returned
  // 1e248 at p = 5e-324): in logarithms. The root lies below x exactly where
  // P(a, x) ≥ p; tested a little above the smallest normal double, since
  // Boost.Math's inverse flushes roots below it to 0 (and gave 0 for some a
  // few ulps of p above). P(a, x) ≤ x^a/Γ(a + 1) < 1.14·x^a spares the test
  // elsewhere.
  constexpr double edge = 4.0 * std::numeric_limits<double>::min();
  double slope = 0.0;
  if (a < inf && (p < std::numeric_limits<double>::min() ||
                  (std::log(p) <= a * std::log(edge) + 0.13 &&
                   internal::log_lower_gamma_ratio(a, edge, p, &slope) >= 0.0))) {
    return inv_gamma_lower_tail(a, p);
  }
  if (a >= large_gamma_shape && a < inf) {
    // Solved on the expansion that the forward function uses, from the
    // normal approximation: in either tail, on its own terms.
    const bool upper = p > 0.5;
    const double x = newton_inverse(
        [a, upper](double t, double* density) {
          return incomplete_gamma_large(a, t, upper, density);
        },
        std::max(inv_gamma_huge(a, p), std::numeric_limits<double>::min()), 0.0, inf,
        upper ? 1.0 - p : p, upper);
    if (x > 0.0) return x;
  }
  return guarded("invIncompleteGamma",
                 [a, p] { return boost::math::gamma_p_inv(a, p, BoostPolicy()); });
}

namespace {

// The inverse's own root finder reports running out of iterations as an
// evaluation error; under the library's policy it would pass its last guess
// on as the result. Here it throws, and the caller refines or refuses.
using InversePolicy = boost::math::policies::normalise<
    BoostPolicy,
    boost::math::policies::evaluation_error<boost::math::policies::throw_on_error>>::type;

// Below this probability the lower tail is solved from its asymptotic form:
// it is where the general inverse slows down and, further out, fails.
constexpr double far_tail = 1e-20;

// The x with ln I_x(a, b) = log_p by Newton steps in ln x, started from the
// leading term x^a / (a B(a, b)). NaN when the root lies where the fraction
// is not used or the steps do not settle.
double inv_beta_lower_tail(double a, double b, double log_p) {
  const double log_beta = logBeta(a, b);
  double x = std::exp((log_p + std::log(a) + log_beta) / a);
  // The logarithms carry an absolute error of a few ulps of |ln p|: once the
  // steps are that small they only wander, so a few more end the search.
  int settled = 0;
  for (int i = 0; i < 100; ++i) {
    if (!(x > 0.0 && x < 1.0)) return nan;
    const double log_i = log_beta_lower_tail(a, b, log_beta, x);
    if (std::isnan(log_i)) return nan;
    // d ln I / d ln x = x^a (1 − x)^(b−1) / (B(a, b) I).
    const double slope = std::exp(a * std::log(x) + (b - 1.0) * std::log1p(-x) - log_beta - log_i);
    const double step = std::clamp((log_i - log_p) / slope, -1.0, 1.0);
    x *= std::exp(-step);
    if (std::fabs(step) <= 4.0 * std::numeric_limits<double>::epsilon() ||
        (std::fabs(step) < 1e-9 && ++settled == 3)) {
      return x > 0.0 && x < 1.0 ? x : nan;
    }
  }
  return nan;
}

// The far tails refined from their asymptotic forms: the lower tail of
// I_x(a, b) directly, the upper one as the lower tail of I_{1−x}(b, a).
double inv_beta_tail(double a, double b, double p) {
  if (p <= 0.5) return inv_beta_lower_tail(a, b, std::log(p));
  return 1.0 - inv_beta_lower_tail(b, a, std::log1p(-p));
}

// Below tiny_beta_shape the inverse solves the first-order form in that
// shape (special_beta_tiny.cpp). Boost.Math's inverse is no use there:
// where the shapes' product underflows its Halley steps take a NaN
// derivative (an assertion in builds that keep them, a hang or a wrong
// root in others), and above that it still fails or returns such roots. Up
// to near_tiny_beta_shape the form still holds to about 1500·s of the tail,
// and answers where the other methods fail.
constexpr double near_tiny_beta_shape = 1e-16;
// Below the first shape, or from the second on, a root from Boost.Math's
// inverse is checked against the forward ratio.
constexpr double checked_beta_shape = 1e-10;
constexpr double checked_large_beta_shape = 1e5;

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
  if (a == b && p == 0.5) return 0.5;  // by symmetry, which rounding would blur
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

}  // namespace

double invIncompleteBeta(double a, double b, double p) {
  check_shape("invIncompleteBeta", a);
  check_shape("invIncompleteBeta", b);
  check_probability("invIncompleteBeta", p);
  if (p == 0.0) return 0.0;
  if (p == 1.0) return 1.0;
  if (std::isinf(a) || std::isinf(b)) {
    raise("Tabulon.Special.invIncompleteBeta: shape must be finite, got a = " + show(a) +
          ", b = " + show(b));
  }
  if (std::min(a, b) < tiny_beta_shape) return inv_beta_tiny(a, b, p);
  if (std::min(a, b) >= huge_beta_shape) return inv_beta_huge(a, b, p);
  const bool upper = p > 0.5;
  const double target = upper ? 1.0 - p : p;
  const auto no_convergence = [&] {
    if (std::min(a, b) < near_tiny_beta_shape) return inv_beta_tiny(a, b, p);
    raise("Tabulon.Special.invIncompleteBeta: no convergence at a = " + show(a) +
          ", b = " + show(b) + ", p = " + show(p));
  };
  if (large_beta_shapes(a, b, 0.5)) {
    double start = inv_beta_huge(a, b, p);
    if (!(start > 0.0 && start < 1.0)) start = a / (a + b);
    const double x = ratio_inverse(
        [a, b, upper](double t, double* density) {
          return incomplete_beta_large(a, b, t, upper, density);
        },
        start, target, upper);
    return std::isnan(x) ? no_convergence() : x;
  }
  // Newton steps on the forward ratio with one large shape, from `start`.
  const auto lopsided_inverse_from = [&](double start) {
    return ratio_inverse(
        [a, b, upper](double t, double* density) {
          *density = lopsided_density(a, b, t);
          return upper ? complIncompleteBeta(a, b, t) : incompleteBeta(a, b, t);
        },
        start, target, upper);
  };
  if (p < far_tail) {
    const double x = inv_beta_lower_tail(a, b, std::log(p));
    if (!std::isnan(x) && !lopsided_shapes(a, b)) return x;
    // With one large shape the fraction's logarithms reach 1e6 (a·ln x at
    // a = 3000, b = 1e237) and their rounding moves the root by 3e-13; the
    // forward series keeps its digits out here, so its Newton steps finish
    // the root.
    if (!std::isnan(x)) {
      const double polished = lopsided_inverse_from(x);
      return std::isnan(polished) ? x : polished;
    }
  }
  // From the gamma limit of the small shape, Beta(a, b) ≈ Gamma(a)/b.
  const auto lopsided_inverse = [&] {
    double start = a <= b ? invIncompleteGamma(a, p) / b : 1.0 - invIncompleteGamma(b, 1.0 - p) / a;
    if (!(start > 0.0 && start < 1.0)) start = a / (a + b);
    return lopsided_inverse_from(start);
  };
  if (lopsided_shapes(a, b)) {
    // Boost.Math's inverse solves on its own forward ratio, which is off
    // here, and its bracketing can run without end at such shapes (b =
    // 4e228).
    const double x = lopsided_inverse();
    return std::isnan(x) ? no_convergence() : x;
  }
  double x = nan;
  try {
    x = guarded("invIncompleteBeta",
                [a, b, p] { return boost::math::ibeta_inv(a, b, p, InversePolicy()); });
  } catch (const tabulon::Error&) {
    x = nan;
  }
  if (x >= 0.0 && x <= 1.0) {
    // Beside a shape below checked_beta_shape Boost.Math's inverse can
    // return a root whose ratio is off by a factor (at a = 5e-18, b = ½,
    // p = 1 − 2^−53: x = 2/3, where the root lies near 1 − 1e-9); beside
    // one from checked_large_beta_shape on and one below 1, a root whose
    // ratio is off by up to 1.4e-8 (a = 0.9, b = 1e47, p = ½). Such a root
    // is solved again on the forward ratio.
    const bool tiny = std::min(a, b) < checked_beta_shape;
    if (!tiny && std::max(a, b) < checked_large_beta_shape) return x;
    const auto tail = [a, b, upper](double t, double* density) {
      *density = std::exp((a - 1.0) * std::log(t) + (b - 1.0) * std::log1p(-t) - logBeta(a, b));
      return upper ? complIncompleteBeta(a, b, t) : incompleteBeta(a, b, t);
    };
    double density = 0.0;
    const double miss = std::fabs(tail(x, &density) - target);
    // Kept: near the target, or a Newton step of at most a few ulps away.
    constexpr double eps = std::numeric_limits<double>::epsilon();
    if (tiny ? miss <= 1e-6 * target : miss <= 4.0 * eps * std::max(target, x * density)) {
      return x;
    }
    x = ratio_inverse(tail, x, target, upper);
    if (!std::isnan(x)) return x;
    if (std::min(a, b) < near_tiny_beta_shape) return inv_beta_tiny(a, b, p);
  }
  // A small shape below 2 beside a large one, where Boost.Math's inverse
  // failed.
  if (lopsided_shapes(a, b, true)) x = lopsided_inverse();
  if (x >= 0.0 && x <= 1.0) return x;
  x = inv_beta_tail(a, b, p);
  if (x >= 0.0 && x <= 1.0) return x;
  return no_convergence();
}

double invErfc(double z) {
  if (!(z >= 0.0 && z <= 2.0)) {
    raise("Tabulon.Special.invErfc: argument must be in [0,2], got " + show(z));
  }
  if (z == 0.0) return inf;
  if (z == 2.0) return -inf;
  return guarded("invErfc", [z] { return boost::math::erfc_inv(z, BoostPolicy()); });
}

}  // namespace tabulon::detail::special
