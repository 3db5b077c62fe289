#include "detail/special.hpp"

#include <algorithm>     // std::min, std::max
#include <array>         // std::array
#include <bit>           // std::countl_zero
#include <cmath>         // std::isnan, std::isinf, std::log, std::log1p, ...
#include <exception>     // std::exception
#include <limits>        // std::numeric_limits
#include <string>        // std::string, std::to_string

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/special_functions/beta.hpp>

#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::detail::special {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using constants::ln_sqrt_2pi;
__extension__ typedef unsigned __int128 u128;

std::string show(double x) { return text::showDouble(x); }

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

bool is_nonpositive_integer(double x) { return x <= 0.0 && std::floor(x) == x; }

void check_shape(const char* function, double a) {
  if (!(a > 0.0)) {
    raise(std::string("Tabulon.Special.") + function + ": shape must be positive, got " +
          show(a));
  }
}

void check_probability(const char* function, double p) {
  if (!(p >= 0.0 && p <= 1.0)) {
    raise(std::string("Tabulon.Special.") + function +
          ": probability must be in [0,1], got " + show(p));
  }
}

// stirlingError(n/2) for n = 1 … 30, to double precision from the
// definition (multi-precision log-gamma).
constexpr std::array<double, 30> stirling_error_halves = {
    0.15342640972002736,   0.08106146679532726,  0.05481412105191765,
    0.0413406959554093,    0.03316287351993629,  0.02767792568499834,
    0.023746163656297496,  0.020790672103765093, 0.018488450532673187,
    0.016644691189821193,  0.015134973221917378, 0.013876128823070748,
    0.012810465242920227,  0.01189670994589177,  0.011104559758206917,
    0.010411265261972096,  0.009799416126158804, 0.009255462182712733,
    0.008768700134139386,  0.00833056343336287,  0.00793411456431402,
    0.007573675487951841,  0.007244554301320383, 0.00694284010720953,
    0.006665247032707682,  0.006408994188004207, 0.006171712263039458,
    0.0059513701127588475, 0.0057462165130101155, 0.005554733551962801,
};

}  // namespace

double logGamma(double x) {
  if (std::isnan(x)) return x;
  if (std::isinf(x) || is_nonpositive_integer(x)) return inf;
  return guarded("logGamma", [x] { return boost::math::lgamma(x, BoostPolicy()); });
}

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

double incompleteGamma(double a, double x) {
  check_shape("incompleteGamma", a);
  if (std::isnan(x)) return x;
  if (x < 0.0) {
    raise("Tabulon.Special.incompleteGamma: argument must be non-negative, got " + show(x));
  }
  if (std::isinf(x)) return std::isinf(a) ? nan : 1.0;
  if (std::isinf(a)) return 0.0;
  return guarded("incompleteGamma",
                 [a, x] { return boost::math::gamma_p(a, x, BoostPolicy()); });
}

double invIncompleteGamma(double a, double p) {
  check_shape("invIncompleteGamma", a);
  check_probability("invIncompleteGamma", p);
  if (p == 0.0) return 0.0;
  if (p == 1.0) return inf;
  return guarded("invIncompleteGamma",
                 [a, p] { return boost::math::gamma_p_inv(a, p, BoostPolicy()); });
}

double incompleteBeta(double a, double b, double x) {
  check_shape("incompleteBeta", a);
  check_shape("incompleteBeta", b);
  if (!(x >= 0.0 && x <= 1.0)) {
    raise("Tabulon.Special.incompleteBeta: x must be in [0,1], got " + show(x));
  }
  return guarded("incompleteBeta",
                 [a, b, x] { return boost::math::ibeta(a, b, x, BoostPolicy()); });
}

double invIncompleteBeta(double a, double b, double p) {
  check_shape("invIncompleteBeta", a);
  check_shape("invIncompleteBeta", b);
  check_probability("invIncompleteBeta", p);
  if (p == 0.0) return 0.0;
  if (p == 1.0) return 1.0;
  return guarded("invIncompleteBeta",
                 [a, b, p] { return boost::math::ibeta_inv(a, b, p, BoostPolicy()); });
}

double invErfc(double z) {
  if (!(z >= 0.0 && z <= 2.0)) {
    raise("Tabulon.Special.invErfc: argument must be in [0,2], got " + show(z));
  }
  if (z == 0.0) return inf;
  if (z == 2.0) return -inf;
  return guarded("invErfc", [z] { return boost::math::erfc_inv(z, BoostPolicy()); });
}

double digamma(double x) {
  if (std::isnan(x)) return x;
  if (x == inf) return inf;
  if (x == -inf || is_nonpositive_integer(x)) return nan;
  return guarded("digamma", [x] { return boost::math::digamma(x, BoostPolicy()); });
}

double logFactorial(std::int64_t k) {
  if (k < 0) raise("Tabulon.Special.logFactorial: negative input, got " + std::to_string(k));
  if (k < 2) return 0.0;
  return logGamma(static_cast<double>(k) + 1.0);
}

double choose(std::int64_t n, std::int64_t k) {
  if (k < 0 || k > n) return 0.0;
  const std::int64_t m = std::min(k, n - k);
  // C(n − m + i, i) for i = 1 … m: each partial result is a whole number,
  // exact in integers while it fits 64 bits, then carried on in doubles.
  // It overflows to +∞ before i reaches about 1030, so the loop is short.
  const auto base = static_cast<u128>(n - m);
  u128 r = 1;
  std::int64_t i = 1;
  for (; i <= m; ++i) {
    const u128 next = r * (base + static_cast<u128>(i)) / static_cast<u128>(i);
    if (next > UINT64_MAX) break;
    r = next;
  }
  double c = static_cast<double>(static_cast<std::uint64_t>(r));
  for (; i <= m && c != inf; ++i) {
    c = c * static_cast<double>(n - m + i) / static_cast<double>(i);
  }
  return c;
}

double logChoose(std::int64_t n, std::int64_t k) {
  if (k < 0 || k > n) return -inf;
  const std::int64_t m = std::min(k, n - k);
  if (m == 0) return 0.0;
  if (m < 30) {
    const double c = choose(n, m);
    if (c != inf) return std::log(c);
  }
  return -std::log1p(static_cast<double>(n)) -
         logBeta(static_cast<double>(n - m) + 1.0, static_cast<double>(m) + 1.0);
}

double stirlingError(double n) {
  if (std::isnan(n) || n < 0.0) return nan;
  if (n == 0.0) return inf;
  if (n <= 15.0) {
    const double twice = n + n;
    if (twice == std::floor(twice)) {
      return stirling_error_halves[static_cast<std::size_t>(twice) - 1];
    }
    return logGamma(n + 1.0) - (n + 0.5) * std::log(n) + n - ln_sqrt_2pi;
  }
  // The asymptotic series 1/(12n) − 1/(360n³) + 1/(1260n⁵) − …, seven
  // terms: the first one left out is below 1e-19 for n > 15.
  constexpr double s0 = 1.0 / 12.0;
  constexpr double s1 = 1.0 / 360.0;
  constexpr double s2 = 1.0 / 1260.0;
  constexpr double s3 = 1.0 / 1680.0;
  constexpr double s4 = 1.0 / 1188.0;
  constexpr double s5 = 691.0 / 360360.0;
  constexpr double s6 = 1.0 / 156.0;
  const double nn = n * n;
  return (s0 - (s1 - (s2 - (s3 - (s4 - (s5 - s6 / nn) / nn) / nn) / nn) / nn) / nn) / n;
}

double bd0(double x, double np) {
  if (!std::isfinite(x) || !std::isfinite(np) || np == 0.0) return nan;
  if (x == 0.0) return np;
  if (std::fabs(x - np) < 0.1 * (x + np)) return bd0Series(x, np, x - np);
  return x * std::log(x / np) + np - x;
}

double bd0Series(double x, double np, double d) {
  // With v = d/(x + np): a series of positive terms that shrink by v² at
  // least, so it ends long before the bound on the steps.
  double v = d / (x + np);
  double s = d * v;
  double ej = 2.0 * x * v;
  v = v * v;
  for (int j = 1; j < 1000; ++j) {
    ej *= v;
    const double s1 = s + ej / (2 * j + 1);
    if (s1 == s) break;
    s = s1;
  }
  return s;
}

int log2(std::int64_t n) {
  if (n <= 0) raise("Tabulon.Transform.log2: nonpositive input, got " + std::to_string(n));
  return 63 - std::countl_zero(static_cast<std::uint64_t>(n));
}

}  // namespace tabulon::detail::special
