// Stirling's error, the deviance term and the Poisson term at real n: the
// saddle-point pieces that the gamma and beta expansions and the binomial
// and Poisson masses build on.

#include <array>    // std::array
#include <cmath>    // std::exp, std::floor, std::isfinite, std::log, std::sqrt, ...
#include <cstddef>  // std::size_t
#include <cstdint>  // std::int64_t

#include "detail/constants.hpp"
#include "detail/special.hpp"
#include "detail/special_internal.hpp"
#include "detail/stirling_table.hpp"

namespace tabulon::detail::special {
namespace {

using constants::ln_sqrt_2pi;
using constants::sqrt_2pi;
using internal::inf;
using internal::nan;

// stirlingError(n/2) for n = 1 … 30, to double precision from the
// definition (multi-precision log-gamma).
constexpr std::array<double, 30> stirling_error_halves = {
    0.15342640972002736,   0.08106146679532726,  0.05481412105191765,  0.0413406959554093,
    0.03316287351993629,   0.02767792568499834,  0.023746163656297496, 0.020790672103765093,
    0.018488450532673187,  0.016644691189821193, 0.015134973221917378, 0.013876128823070748,
    0.012810465242920227,  0.01189670994589177,  0.011104559758206917, 0.010411265261972096,
    0.009799416126158804,  0.009255462182712733, 0.008768700134139386, 0.00833056343336287,
    0.00793411456431402,   0.007573675487951841, 0.007244554301320383, 0.00694284010720953,
    0.006665247032707682,  0.006408994188004207, 0.006171712263039458, 0.0059513701127588475,
    0.0057462165130101155, 0.005554733551962801,
};

// The asymptotic series of stirlingError, 1/(12n) − 1/(360n³) + 1/(1260n⁵)
// − …, seven terms: the first one left out is below 1e-19 for n > 15.
constexpr double s0 = 1.0 / 12.0;
constexpr double s1 = 1.0 / 360.0;
constexpr double s2 = 1.0 / 1260.0;
constexpr double s3 = 1.0 / 1680.0;
constexpr double s4 = 1.0 / 1188.0;
constexpr double s5 = 691.0 / 360360.0;
constexpr double s6 = 1.0 / 156.0;

}  // namespace

// The same series in one division (stirlingError divides at each term,
// and its bits are fixed): for the beta factor's three calls a value.
double internal::stirling_error_fast(double n) {
  if (!(n > 15.0)) return stirlingError(n);
  const double r = 1.0 / n;
  const double r2 = r * r;
  // From 2^14 on the terms past the third are below 1e-28 of the first.
  if (n >= 0x1p14) return (s0 - r2 * (s1 - r2 * s2)) * r;
  return (s0 - r2 * (s1 - r2 * (s2 - r2 * (s3 - r2 * (s4 - r2 * (s5 - r2 * s6)))))) * r;
}

double internal::stirling_error_computed(double n) {
  if (std::isnan(n) || n < 0.0) return nan;
  if (n == 0.0) return inf;
  if (n <= 15.0) {
    const double twice = n + n;
    if (twice == std::floor(twice)) {
      return stirling_error_halves[static_cast<std::size_t>(twice) - 1];
    }
    return logGamma(n + 1.0) - (n + 0.5) * std::log(n) + n - ln_sqrt_2pi;
  }
  const double nn = n * n;
  return (s0 - (s1 - (s2 - (s3 - (s4 - (s5 - s6 / nn) / nn) / nn) / nn) / nn) / nn) / n;
}

double stirlingError(double n) {
  if (n > 15.0 && n < 0x1p14 && n == std::floor(n)) {
    return internal::stirling_error_whole(static_cast<std::int64_t>(n));
  }
  return internal::stirling_error_computed(n);
}

double bd0(double x, double np) {
  if (!std::isfinite(x) || !std::isfinite(np) || np == 0.0) return nan;
  if (x == 0.0) return np;
  if (std::fabs(x - np) < 0.1 * (x + np)) return bd0Series(x, np, x - np);
  // The terms cancel to as little as an eighth of x·ln(x/np): in long
  // double their rounding stays below the ulp of the result.
  using real = long double;
  return static_cast<double>(x * std::log(static_cast<real>(x) / np) + np - x);
}

double bd0Series(double x, double np, double d) {
  // With v = d/(x + np): a series of positive terms that shrink by v² at
  // least, so it ends long before the bound on the steps.
  // Halved where x + np overflows (the bits are the same elsewhere).
  const double sum = x + np;
  double v = std::isinf(sum) ? (0.5 * d) / (0.5 * x + 0.5 * np) : d / sum;
  double s = d * v;
  double ej = 2.0 * (x * v);
  v = v * v;
  for (int j = 1; j < 1000; ++j) {
    ej *= v;
    const double s1 = s + ej / (2 * j + 1);
    if (s1 == s) break;
    s = s1;
  }
  return s;
}

double poissonTerm(double n, double y) {
  return std::exp(-stirlingError(n) - bd0(n, y)) / (std::sqrt(n) * sqrt_2pi);
}

}  // namespace tabulon::detail::special
