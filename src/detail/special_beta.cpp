#include "detail/special.hpp"

// The beta family: ln B and the regularised incomplete beta ratio. The
// ratio's dispatcher is here; its expansions at large shapes live beside
// it (special_beta_large.cpp, special_beta_lopsided.cpp).

#include <algorithm>  // std::min, std::max
#include <cmath>      // std::exp, std::fabs, std::isfinite, std::isinf, std::isnan, std::log, ...
#include <limits>     // std::numeric_limits
#include <string>     // std::string

#include <boost/math/special_functions/beta.hpp>

#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special {

using constants::ln_sqrt_2pi;
using internal::check_shape;
using internal::guarded;
using internal::incomplete_beta_large;
using internal::incomplete_beta_lopsided_at;
using internal::incomplete_beta_moderate;
using internal::incomplete_beta_small;
using internal::incomplete_beta_tiny;
using internal::inf;
using internal::large_beta_shapes;
using internal::log_beta_lower_tail;
using internal::nan;
using internal::show;
using internal::small_beta_largest;
using internal::small_beta_shape;
using internal::tiny_beta_shape;

double logBeta(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return nan;
  const double p = std::min(a, b);
  const double q = std::max(a, b);
  if (p < 0.0) return nan;
  if (p == 0.0) return inf;
  if (std::isinf(q)) return -inf;
  if (p >= 10.0) {
    // Both large: Stirling's form with its corrections; no lnΓ of a large
    // argument, so nothing cancels.
    const double corr = stirlingError(p) + stirlingError(q) - stirlingError(p + q);
    return std::log(q) * -0.5 + ln_sqrt_2pi + corr + (p - 0.5) * std::log(p / (p + q)) +
           q * std::log1p(-p / (p + q));
  }
  if (q >= 10.0) {
    const double corr = stirlingError(q) - stirlingError(p + q);
    return logGamma(p) + corr + p - p * std::log(p + q) + (q - 0.5) * std::log1p(-p / (p + q));
  }
  return logGamma(p) + logGamma(q) - logGamma(p + q);
}

namespace {

// The continued fraction of the lower tail,
//   I_x(a, b) = x^a (1 − x)^b / (a B(a, b)) · 1/(1 + d₁/(1 + d₂/(1 + …))),
// that is the value of 1/(1 + d₁/(1 + …)), by the modified Lentz method;
// NaN if it does not settle.
template <class Real>
double lower_fraction(Real a, Real b, Real x) {
  constexpr Real tiny = 1e-300L;
  Real c = 1;
  Real d = 1 - (a + b) * x / (a + 1);
  if (std::fabs(d) < tiny) d = tiny;
  d = 1 / d;
  Real h = d;
  for (int m = 1; m <= 10000; ++m) {
    const Real m2 = 2 * m;
    const Real even = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
    d = 1 + even * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + even / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    h *= d * c;
    const Real odd = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
    d = 1 + odd * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + odd / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const Real delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1) <= 4 * std::numeric_limits<Real>::epsilon()) {
      return static_cast<double>(h);
    }
  }
  return nan;
}

}  // namespace

// Below (a + 1)/(a + b + 2) the fraction converges fast. Where the larger
// shape leads, near the mean the odd d_m stay near −1, each 1 + d_m·D
// cancels, and in doubles the rounding of x and of the d_m took up to
// 1e-12 of the value with it: there it is summed in long double.
double internal::beta_lower_fraction(double a, double b, long double x) {
  if (!(x < (a + 1.0L) / (a + b + 2.0L))) return nan;
  if (a > b) return lower_fraction<long double>(a, b, x);
  return lower_fraction<double>(a, b, static_cast<double>(x));
}

// ln I_x(a, b) below the mean, from the continued fraction. Logarithms keep
// it finite far below the smallest double.
double internal::log_beta_lower_tail(double a, double b, double log_beta, double x) {
  const double h = beta_lower_fraction(a, b, x);
  if (std::isnan(h)) return nan;
  return a * std::log(x) + b * std::log1p(-x) - std::log(a) - log_beta + std::log(h);
}

namespace {

// Boost.Math's ratio loses digits below about 1e-260, and then all of them
// (0 at I = 1e-272 for a = 1000, b = 30): such a tail is taken again from
// the continued fraction in logarithms, where that converges.
constexpr double boost_tail_floor = 1e-250;
double refine_far_tail(double a, double b, double x, double boost_value) {
  if (!(boost_value < boost_tail_floor) || !(x > 0.0)) return boost_value;
  const double log_i = log_beta_lower_tail(a, b, logBeta(a, b), x);
  return std::isnan(log_i) ? boost_value : std::exp(log_i);
}

// I_x(½, ½) = (2/π)·asin(√x), the arcsine law: each tail from its own end,
// where its argument (t = x, or 1 − x, exact from ½ on) holds its digits,
// as atan2(√t, √(1 − t)), which at t = ½ is the double nearest π/4, half
// of the one nearest π/2: the median is ½ exactly (asin(√½) is an ulp
// above).
constexpr double half_pi = 1.5707963267948966;
double arcsine_ratio(double x, bool upper) {
  const bool lower_half = x <= 0.5;
  const double t = lower_half ? x : 1.0 - x;
  const double tail = std::atan2(std::sqrt(t), std::sqrt(1.0 - t)) / half_pi;
  return lower_half != upper ? tail : 1.0 - tail;
}

// Below both of these (shapes under 40 within a factor 100 of each other)
// Boost.Math's ratio is right to 1e-13 down to tails of 1e-10, and near the
// mean faster than the path of the moderate shapes (beta(20, 30): 60 ns
// against 110): it is kept there but for tails below moderate_tail. From
// shapes of about 40 on it takes twice the moderate path's time near the
// mean and is off by up to 7e-14 (the moderate path by 2e-14 at most).
constexpr double moderate_first_shape = 40.0;
constexpr double moderate_first_ratio = 100.0;
constexpr double moderate_tail = 1e-10;

// I_x(a, b), or 1 − I_x(a, b) when `upper`, for `function`. The regions,
// with s = min(a, b) and l = max(a, b), in the order tried but that 5 comes
// before 3 and 4, whose shapes lie beyond it (the first four need 0 < x <
// 1 and a finite l; Boost.Math answers x = 0 and 1 with 0 or 1, and an
// infinite shape with NaN). Costs are a call's, in a Release
// build on x86-64; errors are against mpmath, relative, where what 4 ulps
// of x change is below 1e-13:
//
//  0. a = b = ½: the arcsine law (arcsine_ratio), both sides, 10–15 ns,
//     within 4e-16. The t(1) and F(1, 1) cumulatives come here.
//  1. Two large shapes: s ≥ 3e3 (large_beta_shape) and l ≤ 1e100·s
//     (large_beta_ratio, beyond which the expansion's coefficients
//     overflow), or s ≥ 1e34, where its leading term alone is exact.
//     Temme's expansion (special_beta_large.cpp), both sides, about 0.1 µs:
//     Boost.Math's ratio drifts as the shapes grow (1.5e-11 at 1e5, 7e-3
//     at 1e15) and slows down.
//  2. Moderate and lopsided shapes: s ≥ moderate_first_shape or l ≥
//     moderate_first_ratio·s, with moderate_beta_shape ≤ s <
//     large_beta_shape (from small_beta_shape where l > small_beta_largest)
//     and l ≤ moderate_beta_largest. The paired continued fraction of the
//     tail on x's side times x^a (1 − x)^b/B(a, b) in the saddle-point form
//     of beta_power_times, all in doubles (special_beta_moderate.cpp),
//     either side of the mean: 60–100 ns in the tails however far out,
//     up to 0.3 µs near the mean at s = 3000; within 6e-14. Boost.Math's
//     ratio is off by up to 1.2e-12 here, and by 1e-9 beside l = 1e8; the
//     series of 3 took two to six times as long. The factor's terms in the
//     shapes alone (three Stirling errors, √(ab/s)) are kept per thread for
//     the last pair of shapes, as in 5. Where the fraction does not settle,
//     on to 3.
//  3. One small shape beside one beyond the reach of 2: l ≥ 1e5 and s² ≤
//     l, with s ≥ 2 or l > 1e100, outside region 1. The series in gamma
//     ratios (special_beta_lopsided.cpp), 0.2–0.6 µs: beside l > 1e100
//     Boost.Math's ratio is slow and at times NaN. Where the series does
//     not settle, on to 4.
//  4. A shape below 1e-20 (tiny_beta_shape), l finite: the first-order
//     form in it (special_beta_tiny.cpp). Boost.Math's ratio loses the
//     mass at an end once a shape nears 1e-300 (0 for I_½(1e-20, 1e-300),
//     where it is 1e-280), and at a subnormal one underflows to 0.
//  5. Shapes from small_beta_shape to small_beta_largest: the plain
//     fraction by its recurrence and the factor of 2, and beside a shape ½
//     up to A·ξ = 8 a series in gamma ratios (special_beta_small.cpp), both
//     sides and down to the subnormals, 50–70 ns in the tails, 70–90 ns
//     near the mean (t(1.5), F(2.5, 7.3), beta(0.5, 0.7)): two to four times
//     faster than Boost.Math's ratio at the half-integer shapes of the t and
//     F cumulatives, and about twice at whole shapes from 100 up. The
//     factor's Stirling errors, a ln Γ each below 15 off the half-integers,
//     and √(ab/s) are formed once for the last pair of shapes per thread
//     (beta_power_times): a record's calls, and an inverse's steps, repeat
//     them; R's bpser saves the same time with a plain exp(a·ln x − ln B),
//     which loses digits far below 1e-100. At two
//     whole shapes summing to 100 or less Boost.Math's finite sums are
//     faster still, and keep their bits. Where the fraction does not
//     settle, on to 6.
//  6. Everything else: Boost.Math's ratio (shapes under 40 within a factor
//     100 of each other, below ½ and beyond the reach of 2 and 3). Where
//     it gives NaN, the series of 3 at any small shape. Its tails below
//     moderate_tail again from 2 where that applies. A tail below 1e-250,
//     whose digits Boost.Math loses, again from the series of 3 where the
//     shapes allow it (l ≥ 1e5, s² ≤ l), else from the continued fraction
//     (refine_far_tail): a lower tail directly, an upper one where x ≥ 0.5
//     as the lower tail of I_(1−x)(b, a).
double beta_ratio(const char* function, double a, double b, double x, bool upper) {
  check_shape(function, a);
  check_shape(function, b);
  if (!(x >= 0.0 && x <= 1.0)) {
    raise(std::string("Tabulon.Special.") + function + ": x must be in [0,1], got " + show(x));
  }
  if (a == 0.5 && b == 0.5 && x > 0.0 && x < 1.0) return arcsine_ratio(x, upper);
  if (large_beta_shapes(a, b, x)) return incomplete_beta_large(a, b, x, upper);
  const bool moderate_first = std::min(a, b) >= moderate_first_shape ||
                              std::max(a, b) >= moderate_first_ratio * std::min(a, b);
  if (moderate_first) {
    if (const double w = incomplete_beta_moderate(a, b, x, upper); !std::isnan(w)) return w;
  }
  // The regions of 3 and 4 lie beyond that of 5 (l ≥ 1e5, s < 1e-20): 5 is
  // asked first, the one the t and F cumulatives reach, without their tests.
  // At two whole shapes summing to 100 or less (the binomial cumulatives of
  // small sizes) Boost.Math's finite sums are faster and as exact: they stay.
  const bool whole = a == std::floor(a) && b == std::floor(b) && a + b <= 100.0;
  if (!whole && std::min(a, b) >= small_beta_shape && std::max(a, b) <= small_beta_largest) {
    if (const double w = incomplete_beta_small(a, b, x, upper); !std::isnan(w)) return w;
  }
  if (const double w = incomplete_beta_lopsided_at(a, b, x, upper); !std::isnan(w)) return w;
  if (std::min(a, b) < tiny_beta_shape && x > 0.0 && x < 1.0 && std::isfinite(std::max(a, b))) {
    return incomplete_beta_tiny(a, b, x, upper);
  }
  const double v = guarded(function, [a, b, x, upper] {
    return upper ? boost::math::ibetac(a, b, x, BoostPolicy())
                 : boost::math::ibeta(a, b, x, BoostPolicy());
  });
  if (std::isnan(v)) return incomplete_beta_lopsided_at(a, b, x, upper, true);
  if (!moderate_first && v < moderate_tail) {
    if (const double w = incomplete_beta_moderate(a, b, x, upper); !std::isnan(w)) return w;
  }
  if (v < boost_tail_floor) {
    // Beside a large shape the series of 2 keeps such a tail, where the
    // continued fraction is off by up to 4e-3 (at a = 9e15, b = 0.1, x
    // next to 1) and Boost.Math's ratio underflows below the normal doubles.
    if (const double w = incomplete_beta_lopsided_at(a, b, x, upper, true); !std::isnan(w)) {
      return w;
    }
  }
  if (!upper) return refine_far_tail(a, b, x, v);
  // 1 − x is exact where the upper tail is far out.
  return x >= 0.5 ? refine_far_tail(b, a, 1.0 - x, v) : v;
}

}  // namespace

double incompleteBeta(double a, double b, double x) {
  return beta_ratio("incompleteBeta", a, b, x, false);
}

double complIncompleteBeta(double a, double b, double x) {
  return beta_ratio("complIncompleteBeta", a, b, x, true);
}

}  // namespace tabulon::detail::special
