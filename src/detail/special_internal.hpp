#pragma once

// What the files of the special-function layer share with one another and
// with nobody else: the argument checks that own their messages, the wrapper
// that turns a failure inside Boost.Math into our error, and the expansions
// that one family borrows from another (the gamma ratio at a large shape in
// the one-large-shape beta series and the inverses, the beta expansions and
// the continued fraction of the lower tail in the inverse). No Boost.Math
// here: each file includes the Boost.Math headers that it calls.

#include <exception>  // std::exception
#include <limits>     // std::numeric_limits
#include <string>     // std::string

#include "detail/exact_arith.hpp"  // Pair, two_sum, two_product
#include "tabulon/error.hpp"  // tabulon::Error, tabulon::raise
#include "tabulon/text.hpp"   // tabulon::text::showDouble

namespace tabulon::detail::special::internal {

inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

inline std::string show(double x) { return text::showDouble(x); }

using detail::Pair;
using detail::two_product;
using detail::two_sum;

// d = a − (a + b)·x from the smaller of x and xc = 1 − x, which is exact,
// the rounding of a + b and of the product put back: the distance from the
// mean on which the beta ratio's expansions depend.
inline double mean_distance(double a, double b, double x, double xc) {
  const double s = a + b;
  const double b_part = s - a;
  const double s_err = (a - (s - b_part)) + (b - b_part);  // a + b − s exactly
  if (x <= xc) {
    const Pair p = two_product(s, x);
    return ((a - p.hi) - p.lo) - s_err * x;
  }
  const Pair p = two_product(s, xc);
  return ((p.hi - b) + p.lo) + s_err * xc;
}

// A few paths inside Boost.Math report with a default policy of their own
// (the root finders of the inverses, for instance), which throws. Such a
// failure reaches the caller as our error, with Boost's text.
template <class F>
double guarded(const char* function, F f) {
  try {
    return f();
  } catch (const tabulon::Error&) {
    throw;
  } catch (const std::exception& e) {
    raise(std::string("Tabulon.Special.") + function + ": " + e.what());
  }
}

inline void check_shape(const char* function, double a) {
  if (!(a > 0.0)) {
    raise(std::string("Tabulon.Special.") + function + ": shape must be positive, got " + show(a));
  }
}

inline void check_probability(const char* function, double p) {
  if (!(p >= 0.0 && p <= 1.0)) {
    raise(std::string("Tabulon.Special.") + function + ": probability must be in [0,1], got " +
          show(p));
  }
}

// The gamma ratio at a large shape (special_gamma.cpp): from this shape on,
// Temme's expansion covers every x where the ratio is not 0 or 1, and the
// inverses solve on it.
inline constexpr double large_gamma_shape = 1.0e4;

// From this shape on, the library's own ratio replaces Boost.Math's:
// Temme's expansion near the mean, the series and the continued fraction
// in the tails.
inline constexpr double moderate_gamma_shape = 120.0;  // measured: see the benchmarks

// P(a, x), or 1 − P(a, x) when `upper`, for a ≥ moderate_gamma_shape and
// finite x > 0; with `density`, also the derivative in x.
double incomplete_gamma_large(double a, double x, bool upper = false, double* density = nullptr);

// Legendre's continued fraction F of the upper ratio, Q(a, x) =
// x^a·e^(−x)/Γ(a)·F = x^a·e^(−x)/Γ(a)·1/(x + 1 − a − 1·(1 − a)/(x + 3 − a −
// 2·(2 − a)/(x + 5 − a − …))), for x > a; NaN where it does not settle.
// It ends at the first step within `tolerance` of 1.
double upper_gamma_fraction(double a, double x, double tolerance = 0x1p-54);

// Q(a, y) = 1 − P(a, y) for a > 0 and finite y > 0, arguments unchecked; a
// failure inside Boost.Math is reported as `function`'s.
double upper_gamma_ratio(const char* function, double a, double y);

// Below this gamma shape, 1 − P(a, x) ≈ a·E1(x) stays under 7.5e-18 even at
// the smallest double: P(a, x) rounds to 1 at every x > 0, and the root of
// every p < 1 lies below the smallest double.
inline constexpr double tiny_gamma_shape = 1e-20;

// ln(P(a, x)/p) for tiny_gamma_shape ≤ a < 1e10, x > 0 up to about a and
// p > 0, from the series of the lower tail; *slope gets d ln P/d ln x. It
// keeps its digits where P and p leave the doubles.
double log_lower_gamma_ratio(double a, double x, double p, double* slope);

// The beta ratio at two large shapes (special_beta_large.cpp): from
// large_beta_shape on, Temme's expansion, as long as the shapes are within
// large_beta_ratio of each other. Beyond that ratio its Taylor
// coefficients, powers of Λ up to the sixth, overflow, and the series in
// incomplete gamma ratios (special_beta_lopsided.cpp) takes over.
inline constexpr double large_beta_shape = 3.0e3;
inline constexpr double large_beta_ratio = 1e100;

// x·ln(x/np) + np − x, the deviance of a shape x from np = x − d, given d
// as exactly as the caller has it (it decides the value) and np as
// accurately: the series in d/(x + np) up to |d| = x/2, whose terms shrink
// by (d/(x + np))², beyond it the closed form, which then cancels by a
// factor of about 5 at most.
double beta_deviance(double x, double d, double np);

// Whether incomplete_beta_large applies at (a, b, x).
bool large_beta_shapes(double a, double b, double x);

// I_x(a, b), or 1 − I_x(a, b) when `upper`, for min(a, b) ≥
// large_beta_shape, both finite, and 0 < x < 1; with `density`, also the
// derivative in x.
double incomplete_beta_large(double a, double b, double x, bool upper, double* density = nullptr);

// Whether the one-large-shape series applies at (a, b); with `any_small`
// also below its usual smallest small shape (where Boost.Math has failed).
bool lopsided_shapes(double a, double b, bool any_small = false);

// The density x^(a−1)·(1 − x)^(b−1)/B(a, b) where lopsided_shapes holds, to
// the leading term (enough for Newton steps).
double lopsided_density(double a, double b, double x);

// I_x(a, b), or 1 − I_x(a, b) when `upper`, by the one-large-shape series
// where it applies; NaN elsewhere.
double incomplete_beta_lopsided_at(double a, double b, double x, bool upper,
                                   bool any_small = false);

// The same series without the test of the shapes, for 0 < x < 1 and a
// small shape whose square is at most the large one; NaN where it does not
// settle.
double incomplete_beta_gamma_series(double a, double b, double x, bool upper);

// Below this beta shape the ratio and its inverse take the first-order
// form in it (special_beta_tiny.cpp).
inline constexpr double tiny_beta_shape = 1e-20;

// I_x(a, b), or 1 − I_x(a, b) when `upper`, for min(a, b) <
// tiny_beta_shape, max(a, b) finite and 0 < x < 1.
double incomplete_beta_tiny(double a, double b, double x, bool upper);

// ∫_0^z u^r/(1 − u) du for r > 0 and 0 < z < 1, given zc = 1 − z exactly
// and ln z (z may round to 1 where zc is tiny).
double pole_integral(double r, double z, double zc, double log_z);

// ln I_x(a, b) below the mean, from the continued fraction, given
// log_beta = ln B(a, b); NaN elsewhere (special_beta.cpp).
double log_beta_lower_tail(double a, double b, double log_beta, double x);

// That fraction alone: I_x(a, b)·a·B(a, b)/(x^a (1 − x)^b), NaN where
// log_beta_lower_tail is. x in long double carries a 1 − x exactly.
double beta_lower_fraction(double a, double b, long double x);

// ln(x^a (1 − x)^b / B(a, b)) in the saddle-point form
//   −bd0(a, s·x) − bd0(b, s·xc) + ½·ln(ab/s) − ln √(2π) + δ(s) − δ(a) − δ(b),
// s = a + b, given xc = 1 − x (the smaller of the two exact, the other may
// carry its rounding) and the logarithms of both (used where s·x or s·xc
// leaves the normal doubles): the linear terms of the deviances cancel,
// both come from one d = a − s·x formed with a fused multiply-add, and
// nothing is lost to the cancellation between a·ln x, b·ln(1 − x) and
// ln B(a, b) (special_beta_moderate.cpp). Long double: see there.
long double log_beta_power(double a, double b, double x, double xc, double log_x, double log_xc);

// x^a (1 − x)^b/B(a, b)·m for shapes from small_beta_shape on, 0 < x < 1,
// xc = 1 − x (the smaller of the two exact), d = mean_distance(a, b, x,
// xc) and m > 0, in doubles: the
// saddle-point form of log_beta_power with each far deviance from one
// logarithm, split at ln 2 so that its large part is exact, and √(ab/s)
// beside the exponential (special_beta_small.cpp). Right to a few ulps of
// the shapes in the exponent, down to the subnormals.
double beta_power_times(double a, double b, double x, double xc, double d, double m);

// stirlingError(n) to its rounding, faster: from n > 15 on its series in
// one division (special_saddle_point.cpp).
double stirling_error_fast(double n);

// From this smaller shape up to large_beta_shape the ratio can be the
// continued fraction of the tail on x's side times the factor of
// beta_power_times (from small_beta_shape on beside a larger shape beyond
// small_beta_largest), as long as the larger shape is at most
// moderate_beta_largest; special_beta.cpp's map of regions says where it
// is.
inline constexpr double moderate_beta_shape = 1.0;
inline constexpr double moderate_beta_largest = 1e15;

// I_x(a, b), or 1 − I_x(a, b) when `upper`, where moderate_beta_shapes
// holds and 0 < x < 1; NaN elsewhere or where the fraction does not
// settle.
double incomplete_beta_moderate(double a, double b, double x, bool upper);

// Small shapes (special_beta_small.cpp): from small_beta_shape up to
// small_beta_largest.
inline constexpr double small_beta_shape = 0.5;
inline constexpr double small_beta_largest = 1000.0;

// I_x(a, b), or 1 − I_x(a, b) when `upper`, for shapes between
// small_beta_shape and small_beta_largest and 0 < x < 1, in doubles; NaN
// where the fraction does not settle.
double incomplete_beta_small(double a, double b, double x, bool upper);

}  // namespace tabulon::detail::special::internal
