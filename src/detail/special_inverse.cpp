#include "detail/special.hpp"

// The inverses of the beta ratio. At huge shapes the Cornish–Fisher
// expansion, at large ones Newton steps on the expansions that the forward
// ratio uses; the far tails in logarithms, the first-order form at a tiny
// shape and the last resort are in special_inverse_beta.cpp; the rest is
// Boost.Math's, checked where it can fail.

#include <algorithm>  // std::max, std::min
#include <cmath>      // std::exp, std::expm1, std::fabs, std::isinf, std::log, std::sqrt, ...
#include <limits>     // std::numeric_limits
#include <string>     // std::string

#include <boost/math/special_functions/beta.hpp>

#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "detail/special_internal.hpp"
#include "detail/special_inverse_beta.hpp"
#include "detail/special_inverse_internal.hpp"

namespace tabulon::detail::special {

using constants::smallest_normal;
using internal::arcsine_root;
using internal::bisected_inverse;
using internal::check_probability;
using internal::check_shape;
using internal::guarded;
using internal::halley_inverse;
using internal::halley_steps;
using internal::incomplete_beta_large;
using internal::inf;
using internal::inv_beta_huge;
using internal::inv_beta_huge_at;
using internal::inv_beta_lower_tail;
using internal::inv_beta_tail;
using internal::inv_beta_tiny;
using internal::inv_upper_gamma;
using internal::large_beta_shapes;
using internal::log_tail_inverse;
using internal::lopsided_density;
using internal::lopsided_shapes;
using internal::nan;
using internal::newton_inverse;
using internal::normal_quantile;
using internal::settle_near_one;
using internal::show;
using internal::tiny_beta_shape;

namespace {

// Above this shape the distribution is so close to normal that the
// Cornish–Fisher expansion, carried to the terms below, is exact to double
// precision out to |z| = 38 (p = 1e-300): the first term left out is
// O(z⁵/a²)·σ/μ. There the general inverse is slow.
constexpr double huge_beta_shape = 1e15;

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

// The forward ratio I_t(a, b), or its upper tail when `upper`, with the
// density in *density, as newton_inverse takes it (log_beta = ln B(a, b)).
auto forward_tail(double a, double b, double log_beta, bool upper) {
  return [a, b, log_beta, upper](double t, double* density) {
    *density = std::exp((a - 1.0) * std::log(t) + (b - 1.0) * std::log1p(-t) - log_beta);
    return upper ? complIncompleteBeta(a, b, t) : incompleteBeta(a, b, t);
  };
}

// tail, whose value and density at `at` are known already.
template <class Tail>
auto known_at(Tail tail, double at, double value, double density) {
  return [=](double t, double* d) {
    if (t != at) return tail(t, d);
    *d = density;
    return value;
  };
}

// The inverse's own root finder reports running out of iterations as an
// evaluation error; under the library's policy it would pass its last guess
// on as the result. Here it throws, and the caller solves again.
using InversePolicy = boost::math::policies::normalise<
    BoostPolicy,
    boost::math::policies::evaluation_error<boost::math::policies::throw_on_error>>::type;

// Below this probability the lower tail is solved from its asymptotic form:
// it is where the general inverse slows down and, further out, fails.
constexpr double far_tail = 1e-20;
// At two large shapes the expansion's ratio keeps its digits down to about
// this times √(a + b) (its factor e^(−rη²/2)/√(2πr) leaves the normal
// doubles there: 4e-2 off at 3e-290 for a = 99000, b = 1e75); below, the
// root is solved in logarithms.
constexpr double large_far_tail = 1e-300;
// Beside one large shape the forward series keeps 12 digits down to here,
// among the subnormals.
constexpr double polish_floor = 1e-311;
// A root above this is solved as 1 − y on the mirrored ratio: x itself
// resolves 1 − x only to its ulps, too coarse for Newton steps (which
// wandered by a few of them, out of order in p).
constexpr double near_one = 1.0 - 0x1p-10;

// Below tiny_beta_shape the inverse solves the first-order form in that
// shape (special_beta_tiny.cpp). Boost.Math's inverse is no use there:
// where the shapes' product underflows its Halley steps take a NaN
// derivative (an assertion in builds that keep them, a hang or a wrong
// root in others), and above that it still fails or returns such roots. Up
// to near_tiny_beta_shape the form still holds to about 1500·s of the tail,
// and answers where the other methods fail.
constexpr double near_tiny_beta_shape = 1e-16;
// Below the first shape, or from the second on, a root from Boost.Math's
// inverse is checked against the forward ratio, and so is a root below
// the third.
constexpr double checked_beta_shape = 1e-10;
constexpr double checked_large_beta_shape = 1e5;
constexpr double small_boost_root = 0x1p-10;
// Above this an ulp of x is a sizeable part of 1 − x (from 2^−17 of it
// on), and roots are settled on the doubles themselves
// (settle_near_one).
constexpr double near_top = 1.0 - 0x1p-36;

// A root that a method has left close to that of tail = target, moved by
// Newton steps on the forward ratio until the next one is below an ulp of
// it: the methods that solve on other forms (Boost.Math's, the fraction in
// logarithms, 1 − y from the mirrored root, a probability 1 − q that has
// rounded q) leave up to thousands of ulps. A root that the steps would
// move by more than 1e-7 of the nearer end (or 8 ulps, or `slack`, the
// error that the caller knows it to carry), or where the ratio or the
// density leaves the normal doubles, stays as it was: the ratio is trusted
// only so near. The density comes from the expansions where a shape is
// large: in logarithms it cancels (by e^(5e3) at a shape of 5e19).
// Up to this larger shape the factor x^a·(1 − x)^b/B(a, b) of
// beta_power_times gives the density beside one large shape.
constexpr double lopsided_exact_density_shape = 1e15;

double polished(double a, double b, double target, bool upper, double x, double slack = 0.0) {
  if (!(x >= smallest_normal && x < 1.0 && target >= smallest_normal)) return x;
  const bool large = large_beta_shapes(a, b, 0.5);
  if (large && target < large_far_tail * std::sqrt(a + b)) return x;
  const bool lopsided = !large && lopsided_shapes(a, b);
  const double log_beta = large || lopsided ? 0.0 : logBeta(a, b);
  const auto tail = [&](double t, double* density) {
    if (large) return incomplete_beta_large(a, b, t, upper, density);
    if (!lopsided) return forward_tail(a, b, log_beta, upper)(t, density);
    // The leading-term density is off by about a²/2b, which would leave
    // the steps short of the root; the saddle-point factor keeps it to a few
    // ulps as far as it reaches.
    const double tc = 1.0 - t;
    *density = std::max(a, b) <= lopsided_exact_density_shape
                   ? internal::beta_power_times(a, b, t, tc, internal::mean_distance(a, b, t, tc),
                                                1.0 / (t * tc))
                   : lopsided_density(a, b, t);
    return upper ? complIncompleteBeta(a, b, t) : incompleteBeta(a, b, t);
  };
  double y = x;
  for (int i = 0; i < 4; ++i) {
    double density = 0.0;
    const double v = tail(y, &density);
    if (!(v >= smallest_normal && density >= smallest_normal && density < inf)) return x;
    const double step = (v - target) / density;
    // A first step within an ulp is the ratio's own rounding.
    if (i == 0 && std::fabs(step) <= 0x1p-52 * y) return x;
    const double next = upper ? y + step : y - step;
    if (!(next > 0.0 && next < 1.0) ||
        std::fabs(next - x) > std::max({1e-7 * std::min(x, 1.0 - x), 0x1p-49 * x, slack})) {
      return x;
    }
    // Newton's error after a step s is about s²·|f'/f|/2, with f'/f =
    // (a − 1)/y − (b − 1)/(1 − y): below a quarter of an ulp the step is
    // the last.
    const double bend = std::fabs((a - 1.0) / y - (b - 1.0) / (1.0 - y));
    if (step * step * bend <= 0x1p-54 * next) return next;
    y = next;
  }
  return y;
}

// The checks of the beta inverses' arguments, for `function`: the shapes
// and the probability first, and (after the ends of p have answered) that
// the shapes are finite.
void check_beta_inverse(const char* function, double a, double b, double p) {
  check_shape(function, a);
  check_shape(function, b);
  check_probability(function, p);
}
void check_finite_shapes(const char* function, double a, double b) {
  if (std::isinf(a) || std::isinf(b)) {
    raise(std::string("Tabulon.Special.") + function +
          ": shape must be finite, got a = " + show(a) + ", b = " + show(b));
  }
}

// With the smaller shape from the first of these to the second and the
// larger below halley_largest_shape, the root comes from Halley's steps
// on the forward ratio from a start near it: two or three of its
// evaluations (one in the t shapes' bulk), the last step below a quarter of
// an ulp. Below the first shape the starts are poor and the steps many.
// From the second on, up to halley_boost_shape, the steps end within the
// forward ratio's own error (10 to 60 ulps of its smaller tail there), and
// one Newton step on Boost.Math's ratio finishes the root; above, Boost.
// Math's ratio loses digits too (a step on it left 20 to 40 ulps at (2000,
// 2500)), and its inverse, polished, keeps the bits it has given.
// Below this larger shape the density in logarithms keeps about 1e-6 of
// itself beside one large shape, enough for Halley's steps.
constexpr double halley_largest_shape = 1e10;

constexpr double halley_small_shape = 0.1;
constexpr double halley_large_shape = 1.0;
constexpr double halley_boost_shape = 10.0;
bool halley_shapes(double a, double b) {
  const double small = std::min(a, b);
  const double large = std::max(a, b);
  if (small >= halley_small_shape && small < halley_large_shape) {
    return large < halley_largest_shape;
  }
  return small >= halley_large_shape && large <= halley_boost_shape;
}

// That root of the lower tail = target (the upper one when `upper`), with
// 1 − x in *complement; NaN where the steps fail.
double moderate_root(double a, double b, double target, bool upper, double* complement) {
  const double x = halley_inverse(a, b, target, upper, complement);
  if (std::isnan(x) || std::min(a, b) < halley_large_shape) return x;
  // With both shapes from 1 on the forward ratio is off by up to 60 ulps
  // of its smaller tail (its factor x^a·(1 − x)^b/B(a, b) from
  // logarithms), and so is the root that the steps leave; one Newton step
  // on Boost.Math's ratio, which keeps that factor to its last bits at
  // these shapes, ends within about 2 ulps. It is taken on the smaller of
  // x and 1 − x, with the density in logarithms (1e-13 of a step of a few
  // ulps is nothing).
  const bool mirrored = x > 0.5;
  const double t = mirrored ? *complement : x;
  const double sa = mirrored ? b : a;
  const double sb = mirrored ? a : b;
  const bool side = mirrored != upper;
  const double v = side ? boost::math::ibetac(sa, sb, t, BoostPolicy())
                        : boost::math::ibeta(sa, sb, t, BoostPolicy());
  const double density =
      std::exp((sa - 1.0) * std::log(t) + (sb - 1.0) * std::log1p(-t) - logBeta(a, b));
  if (!(density > 0.0 && density < inf && v >= 0.0)) return x;
  const double step = (v - target) / density;
  const double next = side ? t + step : t - step;
  if (!(next > 0.0 && next < 1.0) || std::fabs(step) > 1e-10 * t) return x;
  *complement = mirrored ? next : 1.0 - next;
  return mirrored ? 1.0 - next : next;
}

// That root where it applies; NaN elsewhere or where the steps fail.
double moderate_inverse(double a, double b, double p, double* complement) {
  if (!(halley_shapes(a, b) && p >= smallest_normal)) return nan;
  const bool upper = p > 0.5;
  return moderate_root(a, b, upper ? 1.0 - p : p, upper, complement);
}

// From this smaller shape on (beside one from checked_large_beta_shape on)
// the Cornish–Fisher root starts the steps on the forward ratio.
constexpr double normal_start_shape = 100.0;

// The root of the forward ratio (its upper tail for p > ½) by one Halley
// step in ln of the tail from the Cornish–Fisher root, then Newton steps
// (ratio_inverse) from there; NaN where that start is not inside (0, 1) or
// the steps do not settle.
double halley_started_inverse(double a, double b, double p) {
  const bool upper = p > 0.5;
  const double target = upper ? 1.0 - p : p;
  const double start = inv_beta_huge(a, b, p);
  if (!(start > 0.0 && start < 1.0)) return nan;
  const auto tail = forward_tail(a, b, logBeta(a, b), upper);
  double density = 0.0;
  const double v = tail(start, &density);
  double x = start;
  if (v > 0.0 && density > 0.0 && density < inf) {
    // g = ln(T/target), with T' = ±f and T'' = ±f·((a − 1)/x − (b − 1)/(1 − x)).
    const double sign = upper ? -1.0 : 1.0;
    const double slope = sign * density / v;
    const double curve = slope * ((a - 1.0) / start - (b - 1.0) / (1.0 - start)) - slope * slope;
    const double g = std::log(v / target);
    const double halley = start - g / slope / (1.0 - g * curve / (2.0 * slope * slope));
    if (halley > 0.0 && halley < 1.0) x = halley;
    // Halley's steps cube the error, in units of the spread σ over which
    // ln T bends: a step d leaves about d³/σ², and below an ulp of x that
    // needs no further evaluation (near the middle, where the start is
    // within 1e-8 of the root).
    const double s = a + b;
    const double variance = a / s * (b / s) / (s + 1.0);
    const double d = x - start;
    if (x != start && d * d * std::fabs(d) <= 0x1p-54 * x * variance) return x;
  }
  // Without a step, the steps start where the ratio is known.
  if (x == start) return ratio_inverse(known_at(tail, start, v, density), x, target, upper);
  return ratio_inverse(tail, x, target, upper);
}

// The inverse at finite shapes from tiny_beta_shape up to huge_beta_shape,
// 0 < p < 1; *settled tells whether the root ended in Newton steps on the
// forward ratio, which leave nothing to polish.
double beta_inverse(double a, double b, double p, bool* settled) {
  const bool upper = p > 0.5;
  const double target = upper ? 1.0 - p : p;
  // Where every method has failed, the forward ratio bisected.
  const auto last_resort = [&] {
    if (std::min(a, b) < near_tiny_beta_shape) return inv_beta_tiny(a, b, p);
    return bisected_inverse(a, b, target, upper);
  };
  if (large_beta_shapes(a, b, 0.5)) {
    if (p < large_far_tail * std::sqrt(a + b)) {
      const double x = inv_beta_lower_tail(a, b, std::log(p));
      if (!std::isnan(x)) return x;
    }
    double start = inv_beta_huge(a, b, p);
    if (!(start > 0.0 && start < 1.0)) start = a / (a + b);
    const double x = start > near_one
                         ? 1.0 - ratio_inverse(
                                     [a, b, upper](double t, double* density) {
                                       return incomplete_beta_large(b, a, t, !upper, density);
                                     },
                                     1.0 - start, target, !upper)
                         : ratio_inverse(
                               [a, b, upper](double t, double* density) {
                                 return incomplete_beta_large(a, b, t, upper, density);
                               },
                               start, target, upper);
    *settled = !std::isnan(x);
    return std::isnan(x) ? last_resort() : x;
  }
  // Newton steps on the forward ratio with one large shape, from `start`;
  // below halley_largest_shape Halley's, whose density (in logarithms,
  // the leading term's is off by a²/2b) keeps about 1e-6 there. In the far
  // tail (`far`) the ratio's noise moves a root that Halley's test accepts
  // by up to 70 ulps: Newton's steps there end only within a few ulps.
  const auto lopsided_inverse_from = [&](double start, bool far = false) {
    const bool halley = !far && std::max(a, b) < halley_largest_shape;
    const double log_beta = halley ? logBeta(a, b) : nan;
    if (start > near_one) {
      if (halley) {
        const double y =
            halley_steps(forward_tail(b, a, log_beta, !upper), b, a, 1.0 - start, target, !upper);
        if (!std::isnan(y)) return 1.0 - y;
      }
      return 1.0 - ratio_inverse(
                       [a, b, upper](double t, double* density) {
                         *density = lopsided_density(b, a, t);
                         return upper ? incompleteBeta(b, a, t) : complIncompleteBeta(b, a, t);
                       },
                       1.0 - start, target, !upper);
    }
    if (halley) {
      const double x =
          halley_steps(forward_tail(a, b, log_beta, upper), a, b, start, target, upper);
      if (!std::isnan(x)) return x;
    }
    return ratio_inverse(
        [a, b, upper](double t, double* density) {
          *density = lopsided_density(a, b, t);
          return upper ? complIncompleteBeta(a, b, t) : incompleteBeta(a, b, t);
        },
        start, target, upper);
  };
  if (p < far_tail) {
    const double x = inv_beta_lower_tail(a, b, std::log(p));
    // With one large shape the fraction's logarithms reach 1e6 (a·ln x at
    // a = 3000, b = 1e237) and their rounding moves the root by 3e-13; the
    // forward series keeps its digits out here, so its Newton steps finish
    // the root. Below polish_floor its values have lost theirs.
    if (!std::isnan(x)) {
      if (!lopsided_shapes(a, b) || p < polish_floor || x < smallest_normal) return x;
      const double refined = lopsided_inverse_from(x, true);
      *settled = !std::isnan(refined);
      return std::isnan(refined) ? x : refined;
    }
  }
  // From the gamma limit of the small shape: (b + (a − 1)/2)·(−ln(1 − X))
  // ~ Gamma(a) to about (a/b)² (and the same mirrored).
  const auto lopsided_inverse = [&] {
    double start = a <= b
                       ? -std::expm1(-invIncompleteGamma(a, p) / (b + 0.5 * (a - 1.0)))
                       : 1.0 + std::expm1(-invIncompleteGamma(b, 1.0 - p) / (a + 0.5 * (b - 1.0)));
    if (!(start > 0.0 && start < 1.0)) start = a / (a + b);
    return lopsided_inverse_from(start);
  };
  if (lopsided_shapes(a, b)) {
    // Boost.Math's inverse solves on its own forward ratio, which is off
    // here, and its bracketing can run without end at such shapes (b =
    // 4e228).
    const double x = lopsided_inverse();
    *settled = !std::isnan(x);
    return std::isnan(x) ? last_resort() : x;
  }
  if (std::min(a, b) >= normal_start_shape && std::max(a, b) >= checked_large_beta_shape) {
    // Here Boost.Math's root would be checked against the forward ratio,
    // and solved again on it about half the time: from the Cornish–Fisher
    // root instead, within 1e-9 to 1e-3 of the root, one Halley step on the
    // forward ratio, and in the tails a Newton step more: one or two of its
    // evaluations.
    const double x = halley_started_inverse(a, b, p);
    *settled = true;
    if (!std::isnan(x)) return x;
    *settled = false;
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
    // Below small_boost_root, with a just below 1 (1 − 2^−53 … 1 − 1e-12)
    // and a small b, its root can carry the rounding of 1 − x (x = 1 −
    // fl(1 − root), 8e-4 off at b = 0.15, p = 1e-15); those are solved
    // again too, and so is a root among the last doubles below 1, where
    // ratio_inverse keeps the roots in order.
    const bool tiny = std::min(a, b) < checked_beta_shape;
    const bool checked = tiny || std::max(a, b) >= checked_large_beta_shape;
    // (A root below the normal doubles is solved again by the caller.)
    if (!checked && (x >= small_boost_root || x < smallest_normal) && x < near_top) return x;
    const auto tail = forward_tail(a, b, logBeta(a, b), upper);
    double checked_density = 0.0;
    const double checked_value = tail(x, &checked_density);
    const double miss = std::fabs(checked_value - target);
    // Kept: near the target, or a Newton step of at most a few ulps away.
    constexpr double eps = std::numeric_limits<double>::epsilon();
    if (x < near_top && (tiny ? miss <= 1e-6 * target
                              : miss <= 4.0 * eps * std::max(target, x * checked_density))) {
      // One Newton step from there leaves the root to its last bits; one
      // within an ulp is the ratio's own rounding, and is not taken.
      const double step = (checked_value - target) / checked_density;
      const double next = upper ? x + step : x - step;
      *settled = !tiny && next > 0.0 && next < 1.0 && checked_density < inf;
      return *settled && std::fabs(step) > 0x1p-52 * x ? next : x;
    }
    // The steps start where the check has evaluated the ratio.
    x = ratio_inverse(known_at(tail, x, checked_value, checked_density), x, target, upper);
    *settled = !std::isnan(x);
    if (!std::isnan(x)) return x;
    *settled = false;
    if (std::min(a, b) < near_tiny_beta_shape) return inv_beta_tiny(a, b, p);
  }
  // A small shape below 2 beside a large one, where Boost.Math's inverse
  // failed.
  if (lopsided_shapes(a, b, true)) x = lopsided_inverse();
  *settled = x >= 0.0 && x <= 1.0;
  if (x >= 0.0 && x <= 1.0) return x;
  x = inv_beta_tail(a, b, p);
  if (x >= 0.0 && x <= 1.0) return x;
  return last_resort();
}

}  // namespace

// The root x of I_x(a, b) = p. The regions, with s = min(a, b), l =
// max(a, b) and q = 1 − p, in the order tried (p = 0 and 1 answer first;
// the cost in evaluations of the forward ratio, the error against exact
// roots in ulps of x):
//
//  0. a = b at p = ½: ½.
//  1. a = b = ½: the arcsine law's sin²; no ratio, within 2 ulps.
//  2. s < 1e-20 (tiny_beta_shape): the first-order form in s, bisected on
//     the doubles (inv_beta_tiny); no ratio.
//  3. s ≥ 1e15 (huge_beta_shape): the Cornish–Fisher root; no ratio,
//     exact to double precision out to p = 1e-300.
//  4. 0.1 ≤ s < 1 and l < 1e10 (the t shapes among them), p and the root
//     among the normal doubles: Halley's steps from a start by shapes and
//     tail (halley_inverse), on 1 − x where the root lies above ½; one to
//     three evaluations, within the forward ratio's own error (up to 10
//     ulps of the tail; 25 ulps of the F quantile at F(0.3, 0.3)). At the
//     t shapes from ν = 2e6 (and below, at 1e5 out to z = 16, wherever
//     its first term left out is below 2^−56 of t) Fisher's expansion is
//     the root itself; no ratio, within 2 ulps. The same steps at 1 ≤ s, l ≤ 10, finished by
//     one Newton step on Boost.Math's ratio: two or three evaluations and
//     one of Boost.Math's (the cost of R's inverse), within about 2 ulps.
//  5. s ≥ 3e3 with l ≤ 1e100·s (large_beta_shapes): Newton steps on
//     Temme's expansion from the Cornish–Fisher root, in logarithms below
//     1e-300·√(a + b).
//  6. p < 1e-20: Newton steps in logarithms on the continued fraction from
//     the leading term's root; with one large shape finished by Newton
//     steps on the forward series.
//  7. l ≥ 1e5 with s² ≤ l (lopsided_shapes): from the shifted gamma
//     limit's root (a gamma inverse), Halley's steps on the forward ratio
//     below l = 1e10, Newton's on the one-large-shape series above; two or
//     three evaluations below.
//  8. s ≥ 100 beside l ≥ 1e5: one Halley step from the Cornish–Fisher root
//     and a Newton step in the tails; one or two evaluations.
//  9. Everything else (s below 0.1, or from 1 on with l above 10, or a
//     region above that failed): Boost.Math's inverse (its own Halley
//     steps on its own ratio), kept where one Newton step on the forward
//     ratio moves it by less than an ulp, else moved by it; then the
//     lopsided series, the tails in logarithms and, last, bisection of the
//     forward ratio on the doubles. About twice R's time at moderate
//     shapes: Halley's steps on the forward ratio take R's time there, but
//     end within its error, and a Newton step on Boost.Math's ratio (as in
//     region 4) leaves up to 40 ulps above l = 10.
// Roots from 1 − 2^−36 up are settled on the doubles (regions 5 to 9);
// roots below the normal doubles are solved again in logarithms.
double invIncompleteBeta(double a, double b, double p) {
  check_beta_inverse("invIncompleteBeta", a, b, p);
  if (p == 0.0) return 0.0;
  if (p == 1.0) return 1.0;
  check_finite_shapes("invIncompleteBeta", a, b);
  if (a == 0.5 && b == 0.5) return arcsine_root(p, true);
  // By symmetry, which the methods' rounding would blur.
  if (a == b && p == 0.5) return 0.5;
  if (std::min(a, b) < tiny_beta_shape) return inv_beta_tiny(a, b, p);
  if (std::min(a, b) >= huge_beta_shape) return inv_beta_huge(a, b, p);
  double complement = 0.0;
  const double moderate = moderate_inverse(a, b, p, &complement);
  if (!std::isnan(moderate)) return moderate;
  bool settled = false;
  double x = beta_inverse(a, b, p, &settled);
  const bool upper = p > 0.5;
  const double target = upper ? 1.0 - p : p;
  if (x >= near_top) {
    x = settle_near_one(a, b, target, upper, x);
  } else if (!settled) {
    x = polished(a, b, target, upper, x);
  }
  // A root below the normal doubles (a small a, or one beside a huge b) has
  // lost its digits, or was flushed to 0 (at a = ½, b = 1, p = 1e-158,
  // where it is 1e-316): solved again in logarithms.
  if (x < smallest_normal) {
    const double y = inv_beta_lower_tail(a, b, std::log(p));
    if (!std::isnan(y)) return y;
  }
  return x;
}

double invIncompleteBeta(double a, double b, double p, double* complement) {
  check_beta_inverse("invIncompleteBeta", a, b, p);
  if (p > 0.0 && p < 1.0 && !(a == 0.5 && b == 0.5) && !(a == b && p == 0.5)) {
    const double x = moderate_inverse(a, b, p, complement);
    if (!std::isnan(x)) return x;
  }
  const double x = invIncompleteBeta(a, b, p);
  *complement = 1.0 - x;
  if (!(x > 0.5 && x < 1.0) || std::min(a, b) < tiny_beta_shape ||
      std::min(a, b) >= huge_beta_shape) {
    return x;
  }
  if (a == 0.5 && b == 0.5) {
    *complement = arcsine_root(p, false);
  } else if (x >= near_top) {
    // x settled on the doubles near 1 can be a whole distribution's width
    // from the root (at a = 5e19, b = 5e6 that lies within an ulp of 1):
    // 1 − x from its own inverse, at p itself below ½.
    *complement = p >= 0.5 ? invIncompleteBeta(b, a, 1.0 - p) : invComplIncompleteBeta(b, a, p);
  } else {
    // 1 − x is exact, but x's ulps are coarse beside it: it is polished on
    // the mirrored ratio, whose tail there is x's other one.
    const bool upper = p > 0.5;
    *complement = polished(b, a, upper ? 1.0 - p : p, !upper, 1.0 - x, 0x1p-52);
  }
  return x;
}

double logInvIncompleteBeta(double a, double b, double p) {
  const double x = invIncompleteBeta(a, b, p);
  if (x >= smallest_normal || p == 0.0 || std::min(a, b) < tiny_beta_shape) {
    return std::log(x);
  }
  // Below the normal doubles x has lost digits, or all of them: its
  // logarithm from the steps in logarithms.
  const double log_beta = logBeta(a, b);
  double log_x = nan;
  const double root = log_tail_inverse(a, b, log_beta, std::log(p), false,
                                       (std::log(p) + std::log(a) + log_beta) / a, &log_x);
  return std::isnan(root) ? std::log(x) : log_x;
}

namespace {

// Below this the complement of the mirrored root, 1 − y, has lost more than
// 1e-13 of the root to the ulps of y.
constexpr double small_root = 0x1p-10;
// From this ratio of the shapes on, Beta(a, b) is (b + (a − 1)/2)·(−ln(1 −
// X)) ~ Gamma(a) to about (max(a, 1)/b)², 1e-18 here; and from the second,
// 1e-14, where the upper tail is taken in logarithms: closer than its
// continued fraction at a small x, whose argument 1 − x carries the ulps
// of 1 (1e-11 of the root at a ratio of 1e8).
constexpr double gamma_limit_ratio = 1e9;
constexpr double far_gamma_limit_ratio = 1e7;

// invComplIncompleteBeta past its checks (0 < q < 1, finite shapes); with
// log_x, also ln x, which keeps its digits where x lies below the normal
// doubles.
double compl_inverse(double a, double b, double q, double* log_x) {
  const auto with_log = [log_x](double x) {
    if (log_x != nullptr) *log_x = std::log(x);
    return x;
  };
  if (q >= 0.5) {
    const double x = invIncompleteBeta(a, b, 1.0 - q);
    if (log_x != nullptr) {
      *log_x = x >= smallest_normal ? std::log(x) : logInvIncompleteBeta(a, b, 1.0 - q);
    }
    return x;
  }
  // The expansion at huge shapes as it stands, at the quantile of 1 − q.
  if (std::min(a, b) >= huge_beta_shape)
    return with_log(inv_beta_huge_at(a, b, -normal_quantile(q)));
  if (halley_shapes(a, b)) {
    double complement = 0.0;
    const double x = moderate_root(a, b, q, true, &complement);
    if (!std::isnan(x)) return with_log(x);
  }
  // Where 1 − q keeps q to 1e-10, the root of the lower tail, which keeps
  // the digits of a small x; below, that of the mirrored one, I_x(a, b) =
  // 1 − I_(1−x)(b, a), whose complement carries the ulps of numbers near 1.
  double x = q > 1e-6 ? invIncompleteBeta(a, b, 1.0 - q) : 1.0 - invIncompleteBeta(b, a, q);
  // Near 1 on the doubles themselves, as invIncompleteBeta settles them
  // (1 − y rounds to the nearest instead).
  if (q <= 1e-6 && x >= near_top && std::min(a, b) >= tiny_beta_shape) {
    x = settle_near_one(a, b, q, true, x);
  } else if ((q > 1e-6 || x < 0.5) && x >= small_root && x < near_top &&
             std::min(a, b) >= tiny_beta_shape) {
    // 1 − q has lost q's last bits, and 1 − y below ½ those of x: both are
    // polished on the upper tail at q itself.
    x = polished(a, b, q, true, x);
  }
  if (x >= small_root || std::min(a, b) < tiny_beta_shape) return with_log(x);
  const bool in_logs_only = q < large_far_tail * std::sqrt(a + b);
  if (b >= (in_logs_only ? far_gamma_limit_ratio : gamma_limit_ratio) * std::max(a, 1.0)) {
    const double y = inv_upper_gamma(a, q);
    const double scale = b + 0.5 * (a - 1.0);
    const double root = -std::expm1(-y / scale);
    // Below the normal doubles the root is y/scale to double precision, as
    // long as y keeps its digits; from a subnormal y (a tiny a, q near the
    // middle) x, the lower tail's root solved in logarithms, keeps them.
    if (root >= smallest_normal || y >= smallest_normal) {
      if (log_x != nullptr) {
        *log_x = root >= smallest_normal ? std::log(root) : std::log(y) - std::log(scale);
      }
      return root;
    }
    if (log_x != nullptr) *log_x = logInvIncompleteBeta(a, b, 1.0 - q);
    return x;
  }
  // Solved again on the upper tail from there (from 2^-53 where it rounded
  // to 0): on the forward ratio, or where that has lost its digits (as at
  // two large shapes, large_far_tail·√(a + b)), in logarithms, which also
  // give ln x below the normal doubles.
  const double log_beta = logBeta(a, b);
  const double start = std::max(x, 0x1p-53);
  const auto in_logs = [&](double from, double* log_root) {
    return log_tail_inverse(a, b, log_beta, std::log(q), true, std::log(from), log_root);
  };
  double log_root = nan;
  double root = !in_logs_only ? ratio_inverse(forward_tail(a, b, log_beta, true), start, q, true)
                              : in_logs(start, &log_root);
  // Where the steps do not settle (a tiny a, whose upper tail falls as a·ln
  // x, and whose root lies a hundred binades below the start), the ratio
  // bisected over the doubles.
  if (std::isnan(root) && !in_logs_only) root = bisected_inverse(a, b, q, true);
  if (std::isnan(root)) root = x;
  if (log_x != nullptr) {
    // Below the normal doubles from the steps in logarithms: on the lower
    // tail where x came from it, else on the upper one.
    if (root < smallest_normal && std::isnan(log_root)) {
      if (q > 1e-6) {
        log_root = logInvIncompleteBeta(a, b, 1.0 - q);
      } else {
        in_logs(start, &log_root);
      }
    }
    *log_x = root >= smallest_normal || std::isnan(log_root) ? std::log(root) : log_root;
  }
  return root;
}

}  // namespace

double invComplIncompleteBeta(double a, double b, double q) {
  check_beta_inverse("invComplIncompleteBeta", a, b, q);
  if (q == 0.0) return 1.0;
  if (q == 1.0) return 0.0;
  check_finite_shapes("invComplIncompleteBeta", a, b);
  if (a == 0.5 && b == 0.5) return arcsine_root(q, false);
  return compl_inverse(a, b, q, nullptr);
}

double logInvComplIncompleteBeta(double a, double b, double q) {
  check_beta_inverse("invComplIncompleteBeta", a, b, q);
  if (q == 0.0) return 0.0;
  if (q == 1.0) return -inf;
  check_finite_shapes("invComplIncompleteBeta", a, b);
  double log_x = nan;
  compl_inverse(a, b, q, &log_x);
  return log_x;
}

}  // namespace tabulon::detail::special
