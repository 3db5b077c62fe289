#include "detail/special.hpp"

// The inverses of the gamma ratios and of erfc. At huge shapes the
// Cornish–Fisher expansion, at large ones Newton steps on Temme's
// expansion that the forward ratio uses, below the normal doubles steps in
// logarithms; the rest is Boost.Math's.

#include <algorithm>  // std::clamp, std::max, std::min
#include <cmath>      // std::exp, std::expm1, std::fabs, std::isnan, std::log, std::log1p, std::sqrt
#include <limits>     // std::numeric_limits
#include <numbers>    // std::numbers::ln2
#include <string>     // std::string

#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "detail/special_internal.hpp"
#include "detail/special_inverse_internal.hpp"

namespace tabulon::detail::special {

using constants::ln_sqrt_2pi;
using internal::check_probability;
using internal::check_shape;
using internal::guarded;
using internal::incomplete_gamma_large;
using internal::inf;
using internal::large_gamma_shape;
using internal::moderate_gamma_shape;
using internal::nan;
using internal::newton_inverse;
using internal::upper_gamma_fraction;
using internal::normal_quantile;
using internal::show;

namespace {

// Above this shape the distribution is so close to normal that the
// Cornish–Fisher expansion, carried to the terms below, is exact to double
// precision out to |z| = 38 (p = 1e-300): the first term left out is
// O(z⁴/a) beside x ≈ a. There the general inverse is slow and loses
// monotonicity.
constexpr double huge_gamma_shape = 1e10;

// From this shape on Newton's steps on the expansion that the forward
// function uses (from moderate_gamma_shape) take two or three of its
// evaluations, under half of Boost.Math's inverse (a quarter at a = 1e4);
// below, Boost.Math's inverse is the faster (twice at a = 121), and as
// close.
constexpr double newton_gamma_shape = 3e3;
static_assert(newton_gamma_shape >= moderate_gamma_shape);

double inv_gamma_huge(double a, double p) {
  const double z = normal_quantile(p);
  const double r = std::sqrt(a);
  return a + r * z + (z * z - 1.0) / 3.0 + (z * z * z - 7.0 * z) / (36.0 * r);
}

}  // namespace

double internal::normal_quantile(double p) {
  return -constants::sqrt_2 * boost::math::erfc_inv(p + p, BoostPolicy());
}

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
  // P(1, x) = 1 − e^(−x), inverted exactly.
  if (a == 1.0) return -std::log1p(-p);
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
  if (a >= newton_gamma_shape && a < inf) {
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

// ln Q(a, y) for y > a + 1 from the continued fraction
//   Q(a, y) = y^a e^(−y)/Γ(a) · 1/(y + 1 − a − 1·(1 − a)/(y + 3 − a − …)),
// its factor in the saddle-point form a·e^(−bd0(a, y) − δ(a))/(y·√(2πa)),
// free of the cancellation between a·ln y and ln Γ(a); d ln Q/d ln y in
// *slope. NaN where y ≤ a + 1 or the fraction does not settle.
double log_upper_gamma(double a, double y, double* slope) {
  if (!(y > a + 1.0)) return nan;
  const double h = upper_gamma_fraction(a, y, 1e-16);
  if (std::isnan(h)) return nan;
  // Q = y^a e^(−y)/Γ(a)·h, and d ln Q/d ln y = −y^a e^(−y)/(Γ(a)·Q).
  *slope = -1.0 / h;
  return std::log(a) - bd0(a, y) - stirlingError(a) - 0.5 * std::log(a) - ln_sqrt_2pi + std::log(h);
}

// Q(a, y) among the subnormals keeps 12 digits down to here.
constexpr double gamma_log_floor = 1e-311;

}  // namespace

// Boost.Math's inverse, and from large_gamma_shape on Newton steps on the expansion that the
// forward function uses (as invIncompleteGamma does for P), from the
// normal approximation. Below gamma_log_floor, where Q has lost its digits
// (Boost.Math's root was 1e-3 off at q = 5e-324), Newton steps in ln y on
// ln Q from there.
double internal::inv_upper_gamma(double a, double q) {
  // Q(1, y) = e^(−y).
  if (a == 1.0) return -std::log(q);
  double y = nan;
  if (a >= large_gamma_shape) {
    const double z = -normal_quantile(q);
    y = newton_inverse(
        [a](double t, double* density) { return incomplete_gamma_large(a, t, true, density); },
        std::max(a + std::sqrt(a) * z, a), 0.0, inf, q, true);
  }
  if (!(y > 0.0)) {
    y = guarded("invComplIncompleteBeta",
                [a, q] { return boost::math::gamma_q_inv(a, q, BoostPolicy()); });
  }
  if (q >= gamma_log_floor) return y;
  const double log_q = std::log(q);
  int settled = 0;
  for (int i = 0; i < 100; ++i) {
    double slope = 0.0;
    const double log_tail = log_upper_gamma(a, y, &slope);
    if (std::isnan(log_tail)) break;
    const double step = std::clamp((log_tail - log_q) / slope, -1.0, 1.0);
    // As in log_tail_inverse: steps at the logarithms' noise end it.
    if (std::fabs(step) <= 4.0 * std::numeric_limits<double>::epsilon() ||
        (std::fabs(step) < 1e-9 * std::min(1.0, std::fabs(std::log(y))) && ++settled == 3)) {
      y *= std::exp(-step);
      break;
    }
    y *= std::exp(-step);
  }
  return y;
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
