#include "detail/special.hpp"

// Uniform asymptotic expansion of the incomplete beta ratio for two large
// shapes (Temme). With r = a + b, p = a/r, q = b/r and
//   ½ζ² = p·ln(p/t) + q·ln(q/(1 − t)),  sign ζ = sign(t − p),
// the integrand becomes e^(−rζ²/2)·f(ζ) with f = √(pq)·ζ/(t − p), f(0) = 1,
// and integrating by parts repeatedly gives, at ζ = η (t = x),
//   I_x(a, b) = ½·erfc(−η·√(r/2)) − Γ*·e^(−rη²/2)/√(2πr) · Σ_k g_k(η)/r^k,
// where g_0 = (f − 1)/ζ, g_(k+1) = (g_k' − g_k'(0))/ζ and
// Γ* = exp(δ(r) − δ(a) − δ(b)) with δ Stirling's error. The Taylor
// coefficients of f in ζ are polynomials in Λ = (a − b)/√(ab) (series
// reversion of ½ζ², exact rationals). The k-th term is of order
// min(a, b)^−k beside the first: from large_beta_shape, where this path
// starts, three terms are right to 1e-14 down to 1e-140 and to 3e-13
// beyond, where the rounding of rη²/2 (up to 700) dominates. Boost.Math's
// ratio drifts as the shapes grow (4e-13 at 3000, 1.5e-11 at 1e5, 7e-3 at
// 1e15) and slows down (5 µs at 1e15).

#include <algorithm>  // std::min, std::max
#include <cmath>      // std::copysign, std::erfc, std::exp, std::fma, std::log, std::log1p, ...
#include <limits>     // std::numeric_limits

#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special::internal {
namespace {

using constants::ln_sqrt_2pi;
using constants::sqrt_2pi;

// From here on both shapes are so large that only the leading term counts.
constexpr double normal_limit_shape = 1e34;

// Below this |t − p| or |η| the closed forms' cubes would leave the
// normal doubles.
constexpr double closed_form_floor = 1e-102;

// Up to this |η·Λ| the series in η are right to an ulp: the first term
// left out is of relative order (η·Λ)^6. (The closed forms lose a factor
// of about 1/|η·Λ| to cancellation in g_0, more in g_1 and g_2, and all
// their digits once it nears the rounding of w.)
constexpr double series_reach = 1e-3;

}  // namespace

double beta_deviance(double x, double d, double np) {
  if (std::fabs(d) < 0.5 * x) return bd0Series(x, np, d);
  return x * std::log(x / np) - d;
}

bool large_beta_shapes(double a, double b, double x) {
  const double small = std::min(a, b);
  const double large = std::max(a, b);
  return small >= large_beta_shape && large < inf &&
         (large <= large_beta_ratio * small || small >= normal_limit_shape) && x > 0.0 && x < 1.0;
}

double incomplete_beta_large(double a, double b, double x, bool upper, double* density) {
  if (density != nullptr) *density = 0.0;
  // rη²/2 is homogeneous in (a, b, d): where a + b overflows it comes from
  // the halves.
  const double shrink = std::isinf(a + b) ? 0.5 : 1.0;
  const double sa = shrink * a;
  const double sb = shrink * b;
  const double r = sa + sb;
  const double b_part = r - sa;
  const double r_err = (sa - (r - b_part)) + (sb - b_part);  // sa + sb − r exactly
  // d = sa − r·x, as exactly as the product allows: it is the distance from
  // the mean that everything below depends on.
  const double d = std::fma(-r, x, sa) - r_err * x;
  const double dev =
      (beta_deviance(sa, d, sa - d) + beta_deviance(sb, -d, sb + d)) / shrink;  // rη²/2
  if (dev > 750.0) return (d > 0.0) != upper ? 0.0 : 1.0;  // d > 0: below the mean
  const double y = std::copysign(std::sqrt(dev), -d);      // η·√(r/2)
  if (shrink != 1.0 || std::min(a, b) >= normal_limit_shape) {
    // The corrections, O(min(a, b)^−½), are below an ulp: the leading term
    // alone.
    if (density != nullptr) {
      *density =
          std::exp(-dev) * std::sqrt(sa / r) * std::sqrt(sb / shrink) / (sqrt_2pi * x * (1.0 - x));
    }
    return 0.5 * std::erfc(upper ? y : -y);
  }
  const double eta = y * std::sqrt(2.0 / r);
  const double lam = (a - b) / (std::sqrt(a) * std::sqrt(b));
  const double l2 = lam * lam;
  // Taylor coefficients φ_n of f.
  const double phi1 = lam / 3.0;
  const double phi2 = l2 / 12.0 + 0.25;
  const double phi3 = lam * (l2 * (2.0 / 135.0) + 1.0 / 15.0);
  const double phi4 = l2 * (l2 / 864.0 + 1.0 / 144.0) + 1.0 / 96.0;
  const double phi5 = -lam * (l2 * (l2 / 2835.0 + 1.0 / 378.0) + 1.0 / 210.0);
  const double phi6 =
      -(l2 * (l2 * (l2 * (139.0 / 777600.0) + 139.0 / 86400.0) + 41.0 / 9600.0) + 1.0 / 384.0);
  double g0;
  double g1;
  double g2;
  const double u = -d / r;  // t − p
  // Where t − p or η is so small that the cubes in the closed forms below
  // underflow (a shape 1e100 times the other, or both near 1e300).
  const bool cubes_underflow =
      std::fabs(u) < closed_form_floor || std::fabs(eta) < closed_form_floor;
  if (std::fabs(y) < 0.7 || (cubes_underflow && std::fabs(eta * lam) < series_reach)) {
    // Within a standard deviation of the mean, where the closed forms below
    // cancel: |η|·|Λ| < 1/√min(a, b), so a few terms of each series do;
    // likewise further out wherever |η|·|Λ| < series_reach.
    const double e = eta;
    g0 = phi1 + e * (phi2 + e * (phi3 + e * (phi4 + e * phi5)));
    g1 = 2.0 * phi3 + e * (3.0 * phi4 + e * (4.0 * phi5 + e * 5.0 * phi6));
    g2 = 8.0 * phi5 + e * 15.0 * phi6;
  } else if (!cubes_underflow) {
    // f and its first two derivatives in closed form, from
    // dt/dζ = ζ·t·(1 − t)/(t − p).
    const double e = eta;
    const double t = x;
    const double tq = t * (1.0 - t);
    const double s = std::sqrt(a / r) * std::sqrt(b / r);
    const double t1 = e * tq / u;
    const double t2 = tq / u + e * (1.0 - 2.0 * t) * t1 / u - e * tq * t1 / (u * u);
    const double f = s * e / u;
    const double f1 = s / u - s * e * t1 / (u * u);
    const double f2 =
        -2.0 * s * t1 / (u * u) - s * e * t2 / (u * u) + 2.0 * s * e * t1 * t1 / (u * u * u);
    const double fm1 = f - 1.0;
    g0 = fm1 / e;
    const double h1 = (f1 * e - fm1) / (e * e);  // g_0'
    const double h1d = (f2 * e * e - 2.0 * (f1 * e - fm1)) / (e * e * e);
    g1 = (h1 - phi2) / e;
    const double h2 = (h1d * e - (h1 - phi2)) / (e * e);  // g_1'
    g2 = (h2 - 3.0 * phi4) / e;
  } else {
    // The same where their cubes would underflow: in
    // w = ζ²·t(1 − t)/(t − p)², which stays moderate,
    //   f' = (f/ζ)·(1 − w),  f'' = (f/ζ²)·(3w² − 3w − w·(1 − 2t)·ζ²/(t − p)),
    // and each g_k and derivative from the previous one by one division
    // by ζ.
    const double e = eta;
    const double t = x;
    const double tq = t * (1.0 - t);
    const double s = std::sqrt(a / r) * std::sqrt(b / r);
    const double e_u = e / u;
    const double w = e_u * (e * (tq / u));
    const double f = s * e_u;
    const double f_e = s / u;  // f/ζ
    const double f1 = f_e * (1.0 - w);
    const double f2 = f_e / e * (w * (3.0 * w - 3.0) - w * (1.0 - 2.0 * t) * (e * e_u));
    g0 = (f - 1.0) / e;
    const double h1 = (f1 - g0) / e;         // g_0'
    const double h1d = (f2 - 2.0 * h1) / e;  // g_0''
    g1 = (h1 - phi2) / e;
    const double h2 = (h1d - g1) / e;  // g_1'
    g2 = (h2 - 3.0 * phi4) / e;
  }
  const double sum = g0 + (g1 + g2 / r) / r;
  const double log_gamma_star = stirlingError(r) - stirlingError(a) - stirlingError(b);
  const double scale = std::exp(log_gamma_star - dev) / (sqrt_2pi * std::sqrt(r));
  double correction = scale * sum;
  // x^(a−1)·(1 − x)^(b−1)/B(a, b), with B in Stirling's form.
  if (density != nullptr) *density = scale * std::sqrt(a) * std::sqrt(b) / (x * (1.0 - x));
  if (scale < std::numeric_limits<double>::min()) {
    // Far out beside a large a + b the scale leaves the normal doubles
    // (1e-327 where the ratio is 1e-306 at a + b = 1e43) and keeps too few
    // digits, or none: the products are formed in one exponential instead.
    const double log_scale = log_gamma_star - dev - ln_sqrt_2pi - 0.5 * std::log(r);
    correction = std::copysign(std::exp(log_scale + std::log(std::fabs(sum))), sum);
    if (density != nullptr) {
      *density =
          std::exp(log_scale + 0.5 * (std::log(a) + std::log(b)) - std::log(x) - std::log1p(-x));
    }
  }
  if (upper) return 0.5 * std::erfc(y) + correction;
  return 0.5 * std::erfc(-y) - correction;
}

}  // namespace tabulon::detail::special::internal
