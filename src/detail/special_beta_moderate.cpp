#include "detail/special.hpp"

// Moderate shapes, from moderate_beta_shape up to large_beta_shape: the
// continued fraction of the tail on x's side of the mean, times
// x^a (1 − x)^b/B(a, b) in the saddle-point form. Boost.Math's ratio was
// off by up to 1.2e-12 here (at shapes 600 to 3000) and by 1e-13 to 5e-13
// from shapes of 5 on, 10 to 140 times what one ulp of x changes, most of
// it in its factor x^a (1 − x)^b/B(a, b). The price is time: near the
// mean the fraction takes up to about 100 steps at shapes of 3000, 1.5 µs
// against Boost.Math's 0.6; below shapes of 400 the dispatcher
// (special_beta.cpp) keeps Boost.Math's ratio where it is right.

#include <algorithm>  // std::min, std::max
#include <cmath>      // std::exp, std::fma, std::isnan, std::log, std::log1p

#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special::internal {

using constants::ln_sqrt_2pi;
using constants::smallest_normal;

long double log_beta_power(double a, double b, double x, double xc, double log_x, double log_xc) {
  using real = long double;
  const double s = a + b;
  const double b_part = s - a;
  const double s_err = (a - (s - b_part)) + (b - b_part);  // a + b − s exactly
  // d = a − (a + b)·x, from the smaller of x and xc, which is exact.
  const double d = x <= xc ? std::fma(-s, x, a) - s_err * x : std::fma(s, xc, -b) + s_err * xc;
  // Near np the series keeps the deviance to its last bits. Far from it
  // the closed form and the sum are in long double: there the deviance
  // (up to 745, and more below the normal doubles) outgrows what one ulp
  // of x changes in it (ulps of d), and its rounding in doubles would
  // leave up to 2e-13 in e^(−deviance).
  const auto deviance = [s](double shape, double shift, double part, double log_part) -> real {
    const double np = s * part;
    if (np < smallest_normal) {
      return shape *
                 (std::log(static_cast<real>(shape)) - std::log(static_cast<real>(s)) - log_part) +
             np - shape;
    }
    if (std::fabs(shift) < 0.5 * shape) return bd0Series(shape, np, shift);
    return shape * std::log(static_cast<real>(shape) / (static_cast<real>(s) * part)) - shift;
  };
  return -deviance(a, d, x, log_x) - deviance(b, -d, xc, log_xc) +
         (0.5 * (std::log(a) + std::log(b / s)) - ln_sqrt_2pi +
          (stirlingError(s) - stirlingError(a) - stirlingError(b)));
}

double incomplete_beta_moderate(double a, double b, double x, bool upper) {
  const double small = std::min(a, b);
  if (!(small >= moderate_beta_shape && small < large_beta_shape && std::max(a, b) <= 1e7 &&
        x > 0.0 && x < 1.0)) {
    return nan;
  }
  // The fraction's own side: below (a + 1)/(a + b + 2) the lower tail, else
  // the upper one as the lower tail of I_(1−x)(b, a), 1 − x exact in long
  // double.
  const bool lower = x < (a + 1.0) / (a + b + 2.0);
  const double fraction =
      lower ? beta_lower_fraction(a, b, x) : beta_lower_fraction(b, a, 1.0L - x);
  if (std::isnan(fraction)) return nan;
  const double xc = 1.0 - x;
  const long double log_power = log_beta_power(a, b, x, xc, std::log(x), std::log1p(-x));
  // In long double the factor stays normal where the tail does not.
  const double tail = static_cast<double>(
      std::exp(log_power + std::log(static_cast<long double>(fraction) / (lower ? a : b))));
  return lower != upper ? tail : 1.0 - tail;
}

}  // namespace tabulon::detail::special::internal
