#include "detail/special.hpp"

// Moderate shapes, from moderate_beta_shape up to large_beta_shape, and
// one shape from small_beta_shape up beside one up to
// moderate_beta_largest: the continued fraction of the tail on x's side of
// the mean, times x^a (1 − x)^b/B(a, b) in the saddle-point form
// (beta_power_times). Boost.Math's ratio was off by up to 1.2e-12 here (at
// shapes 600 to 3000) and by 1e-13 to 5e-13 from shapes of 5 on, 10 to 140
// times what one ulp of x changes, most of it in its factor
// x^a (1 − x)^b/B(a, b), and by up to 1e-9 beside a shape of 1e8. Both
// pieces run in doubles: the fraction in pairs of steps, whose elements
// are then all positive, and the factor with its large parts exact. Near
// the mean the fraction takes up to about 70 paired steps at shapes of
// 3000, about 0.3 µs, half of Boost.Math's time there; in the tails a few.

#include <algorithm>  // std::min, std::max
#include <cmath>      // std::exp, std::fabs, std::isnan, std::log, std::log1p
#include <limits>     // std::numeric_limits

#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special::internal {

using constants::ln_sqrt_2pi;
using constants::smallest_normal;

namespace {

// The continued fraction of beta_lower_fraction with its steps taken in
// pairs (its even part), written in λ = a − (a + b)·x:
//   h = 1/(β₀ + α₁/(β₁ + α₂/(β₂ + …))),  β₀ = (λ + 1)/(a + 1),
//   β_m = ((a − 1)(λ + 1) + 2m(a + m)(2 − x))/((c − 1)(c + 1)),
//   α_m = m(b − m)(a + m − 1)(a + b + m − 1)·x²/((c − 2)(c − 1)²c),
// c = a + 2m. Below (a + 1)/(a + b + 2) λ + 1 > 2x > 0, so up to m = b
// every element is positive: nothing cancels (the plain form's 1 + d_m·D
// did, near the mean, which long double had to absorb), the convergents
// bracket h, and doubles keep its digits given λ as exactly as the caller
// has it. Scaled by (c − 1)c(c + 1) from m = 1 on, the elements lose their
// divisions: β'_m = c·N_m with N_m the numerator of β_m, α'_m = (c + 1)(c −
// 3)·M_m with M_m that of α_m (α'₁ = (a + 3)·M₁/(a(a + 1))). The forward
// recurrence of the convergents carries their determinant, −α'_m times the
// last one, which is the step of the value without its rounding: the loop
// divides nowhere. NaN if it does not settle.
double paired_fraction(double a, double b, double x, double lambda) {
  constexpr double big = 0x1p400;  // keeps the products of the test finite
  constexpr double eps = std::numeric_limits<double>::epsilon();
  const double lead = (a - 1.0) * (lambda + 1.0);
  const double slope = 2.0 - x;
  const double xx = x * x;
  const double s = a + b;
  double p_last = 1.0;  // numerators and denominators of the convergents of 1/h
  double q_last = 0.0;
  double p = (lambda + 1.0) / (a + 1.0);
  double q = 1.0;
  double det = -1.0;  // q·p_last − q_last·p
  for (int m = 1; m <= 5000; ++m) {
    const double k = m;
    const double c = a + 2.0 * k;
    const double beta = c * (lead + 2.0 * k * (a + k) * slope);
    const double top = k * (b - k) * (a + k - 1.0) * (s + k - 1.0) * xx;
    const double alpha = m == 1 ? (a + 3.0) * top / (a * (a + 1.0)) : (c + 1.0) * (c - 3.0) * top;
    const double p_next = beta * p + alpha * p_last;
    const double q_next = beta * q + alpha * q_last;
    p_last = p;
    q_last = q;
    p = p_next;
    q = q_next;
    det *= -alpha;
    if (std::fabs(p) > big) {  // powers of two: the scaling is exact
      p /= big;
      q /= big;
      p_last /= big;
      q_last /= big;
      det /= big * big;
    } else if (std::fabs(p) < 1.0 / big) {
      p *= big;
      q *= big;
      p_last *= big;
      q_last *= big;
      det *= big * big;
    }
    // |h_m − h_(m−1)| = |det|/(p·p_last) against eps·h_m = eps·q/p.
    if (std::fabs(det) <= eps * std::fabs(q * p_last)) return q / p;
  }
  return nan;
}

}  // namespace

long double log_beta_power(double a, double b, double x, double xc, double log_x, double log_xc) {
  using real = long double;
  const double s = a + b;
  const double d = mean_distance(a, b, x, xc);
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
  const double large = std::max(a, b);
  const double smallest = large > small_beta_largest ? small_beta_shape : moderate_beta_shape;
  if (!(small >= smallest && small < large_beta_shape && large <= moderate_beta_largest &&
        x > 0.0 && x < 1.0)) {
    return nan;
  }
  // The fraction's own side: below (a + 1)/(a + b + 2) the lower tail, else
  // the upper one as the lower tail of I_(1−x)(b, a), 1 − x exact in long
  // double.
  const bool lower = x < (a + 1.0) / (a + b + 2.0);
  const double xc = 1.0 - x;
  const double d = mean_distance(a, b, x, xc);
  const double fraction = lower ? paired_fraction(a, b, x, d) : paired_fraction(b, a, xc, -d);
  if (std::isnan(fraction)) return nan;
  const double tail = beta_power_times(a, b, x, xc, d, fraction / (lower ? a : b));
  return lower != upper ? tail : 1.0 - tail;
}

}  // namespace tabulon::detail::special::internal
