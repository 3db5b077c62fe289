#include "detail/special.hpp"

#include <algorithm>  // std::min, std::max
#include <array>      // std::array
#include <bit>        // std::countl_zero
#include <cmath>      // std::isnan, std::isinf, std::log, std::log1p, ...
#include <exception>  // std::exception
#include <limits>     // std::numeric_limits
#include <string>     // std::string, std::to_string

#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::detail::special {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using constants::ln_sqrt_2pi;
using constants::sqrt_2pi;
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
    raise(std::string("Tabulon.Special.") + function + ": shape must be positive, got " + show(a));
  }
}

void check_probability(const char* function, double p) {
  if (!(p >= 0.0 && p <= 1.0)) {
    raise(std::string("Tabulon.Special.") + function + ": probability must be in [0,1], got " +
          show(p));
  }
}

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

// Uniform asymptotic expansion of the incomplete gamma ratio for a large
// shape (Temme): with λ = x/a and η = sign(λ − 1)·√(2(λ − 1 − ln λ)),
//   P(a, x) = ½·erfc(−η·√(a/2)) − e^(−aη²/2)/√(2πa) · Σ_k c_k(η)/a^k.
// a·η²/2 is the deviance term bd0(a, x), free of cancellation. The c_k are
// kept as Taylor series in η (exact rationals from the recursion
// c_k = c'_(k−1)/η + (−1)^k·g_k/(λ − 1), g_k those of Stirling's series,
// rounded to double). Beyond e^(−750) the ratio is 0 or 1, so only
// |η| ≤ √(1500/a) is ever evaluated: below 0.4 from the shape where this
// path starts, where the series shrink by about 0.11 per term and five
// c_k leave a relative error below 1e-18.
constexpr double kLargeGammaShape = 1.0e4;  // measured: see the benchmarks
constexpr std::array<double, 20> temme_c0 = {
    -3.3333333333333333e-1,  8.3333333333333333e-2,   -1.4814814814814815e-2,
    1.1574074074074074e-3,   3.527336860670194e-4,    -1.7875514403292181e-4,
    3.9192631785224378e-5,   -2.1854485106799922e-6,  -1.85406221071516e-6,
    8.296711340953086e-7,    -1.7665952736826079e-7,  6.7078535434014986e-9,
    1.0261809784240308e-8,   -4.3820360184533532e-9,  9.1476995822367902e-10,
    -2.551419399494625e-11,  -5.8307721325504251e-11, 2.4361948020667416e-11,
    -5.0276692801141756e-12, 1.1004392031956135e-13};
constexpr std::array<double, 16> temme_c1 = {
    -1.8518518518518519e-3, -3.4722222222222222e-3,  2.6455026455026455e-3,
    -9.9022633744855967e-4, 2.0576131687242798e-4,   -4.0187757201646091e-7,
    -1.8098550334489978e-5, 7.6491609160811101e-6,   -1.6120900894563446e-6,
    4.6471278028074343e-9,  1.378633446915721e-7,    -5.752545603517705e-8,
    1.1951628599778147e-8,  -1.7543241719747648e-11, -1.0091543710600413e-9,
    4.1627929918425826e-10};
constexpr std::array<double, 14> temme_c2 = {
    4.1335978835978836e-3,  -2.6813271604938272e-3, 7.7160493827160494e-4,  2.0093878600823045e-6,
    -1.0736653226365161e-4, 5.2923448829120125e-5,  -1.2760635188618728e-5, 3.4235787340961381e-8,
    1.3721957309062933e-6,  -6.298992138380055e-7,  1.4280614206064242e-7,  -2.0477098421990866e-10,
    -1.4092529910867521e-8, 6.228974084922022e-9};
constexpr std::array<double, 12> temme_c3 = {
    6.4943415637860082e-4,  2.2947209362139918e-4,   -4.6918949439525571e-4, 2.6772063206283885e-4,
    -7.5618016718839764e-5, -2.3965051138672967e-7,  1.1082654115347302e-5,  -5.6749528269915966e-6,
    1.4230900732435884e-6,  -2.7861080291528142e-11, -1.6958404091930277e-7, 8.0994649053880824e-8};
constexpr std::array<double, 10> temme_c4 = {
    -8.618882909167117e-4,  7.8403922172006663e-4,  -2.9907248030319018e-4, -1.4638452578843418e-6,
    6.6414982154651222e-5,  -3.9683650471794347e-5, 1.1375726970678419e-5,  2.5074972262375328e-10,
    -1.6954149536558306e-6, 8.9075075322053097e-7};

template <std::size_t N>
double horner(const std::array<double, N>& c, double x) {
  double r = c[N - 1];
  for (std::size_t i = N - 1; i-- > 0;) r = r * x + c[i];
  return r;
}

// P(a, x), or 1 − P(a, x) when `upper`, for a ≥ kLargeGammaShape and
// finite x > 0; with `density`, also the derivative in x.
double incomplete_gamma_large(double a, double x, bool upper = false, double* density = nullptr) {
  const double dev = bd0(a, x);  // a·η²/2
  if (density != nullptr) *density = 0.0;
  if (dev > 750.0) return (x < a) != upper ? 0.0 : 1.0;
  const double y = std::copysign(std::sqrt(dev), x - a);  // η·√(a/2)
  const double eta = y * std::sqrt(2.0 / a);
  const double ia = 1.0 / a;
  const double s = horner(temme_c0, eta) +
                   ia * (horner(temme_c1, eta) +
                         ia * (horner(temme_c2, eta) +
                               ia * (horner(temme_c3, eta) + ia * horner(temme_c4, eta))));
  const double scale = std::exp(-dev) / (sqrt_2pi * std::sqrt(a));
  // x^(a−1)·e^(−x)/Γ(a), with Γ(a) in Stirling's form.
  if (density != nullptr) *density = scale * std::exp(-stirlingError(a)) * a / x;
  if (upper) return 0.5 * std::erfc(y) + scale * s;
  return 0.5 * std::erfc(-y) - scale * s;
}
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
  if (a >= kLargeGammaShape && x > 0.0) return incomplete_gamma_large(a, x);
  return guarded("incompleteGamma", [a, x] { return boost::math::gamma_p(a, x, BoostPolicy()); });
}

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
    if (v > 0.0 && density > 0.0) {
      const double step = std::log(v / target) * v / density;
      next = upper ? x + step : x - step;
      if (std::fabs(step) <= tolerance(x)) return next;
    }
    if (!(next > lo && next < hi)) next = hi == inf ? 2.0 * x : lo + 0.5 * (hi - lo);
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

double invIncompleteGamma(double a, double p) {
  check_shape("invIncompleteGamma", a);
  check_probability("invIncompleteGamma", p);
  if (p == 0.0) return 0.0;
  if (p == 1.0) return inf;
  if (a >= huge_gamma_shape && a < inf) return inv_gamma_huge(a, p);
  if (a >= kLargeGammaShape && a < inf) {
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
// min(a, b)^−k beside the first: from the shape where this path starts,
// three terms are right to 1e-14 down to 1e-140 and to 3e-13 beyond, where
// the rounding of rη²/2 (up to 700) dominates. Boost.Math's ratio drifts
// as the shapes grow (4e-13 at 3000, 1.5e-11 at 1e5, 7e-3 at 1e15) and
// slows down (5 µs at 1e15).
constexpr double kLargeBetaShape = 3.0e3;

// Beyond this ratio of the shapes the Taylor coefficients, powers of Λ up
// to the sixth, overflow; the series in incomplete gamma ratios takes over.
constexpr double kLargeBetaRatio = 1e100;
// From here on both shapes are so large that only the leading term counts.
constexpr double kNormalLimitShape = 1e34;

// −x·ln(1 − d/x) − d: the deviance of a shape x moved by d. The closed
// form loses a factor 2x/|d| to cancellation; the series, whose terms
// shrink by (d/(2x − d))², is used up to |d| = x/2 (at most 20 terms).
double beta_deviance(double x, double d) {
  if (std::fabs(d) < 0.5 * x) return bd0Series(x, x - d, d);
  return -x * std::log1p(-d / x) - d;
}

// I_x(a, b), or 1 − I_x(a, b) when `upper`, for min(a, b) ≥
// kLargeBetaShape, both finite, and 0 < x < 1; with `density`, also the
// derivative in x.
double incomplete_beta_large(double a, double b, double x, bool upper, double* density = nullptr) {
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
  const double dev = (beta_deviance(sa, d) + beta_deviance(sb, -d)) / shrink;  // rη²/2
  if (dev > 750.0) return (d > 0.0) != upper ? 0.0 : 1.0;  // d > 0: below the mean
  const double y = std::copysign(std::sqrt(dev), -d);      // η·√(r/2)
  if (shrink != 1.0 || std::min(a, b) >= kNormalLimitShape) {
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
  if (std::fabs(y) < 0.7) {
    // Within a standard deviation of the mean, where the closed forms below
    // cancel: |η|·|Λ| < 1/√min(a, b), so a few terms of each series do.
    const double e = eta;
    g0 = phi1 + e * (phi2 + e * (phi3 + e * (phi4 + e * phi5)));
    g1 = 2.0 * phi3 + e * (3.0 * phi4 + e * (4.0 * phi5 + e * 5.0 * phi6));
    g2 = 8.0 * phi5 + e * 15.0 * phi6;
  } else {
    // f and its first two derivatives in closed form, from
    // dt/dζ = ζ·t·(1 − t)/(t − p).
    const double e = eta;
    const double t = x;
    const double tq = t * (1.0 - t);
    const double u = -d / r;  // t − p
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
  }
  const double sum = g0 + (g1 + g2 / r) / r;
  const double scale = std::exp(stirlingError(r) - stirlingError(a) - stirlingError(b) - dev) /
                       (sqrt_2pi * std::sqrt(r));
  // x^(a−1)·(1 − x)^(b−1)/B(a, b), with B in Stirling's form.
  if (density != nullptr) *density = scale * std::sqrt(a) * std::sqrt(b) / (x * (1.0 - x));
  if (upper) return 0.5 * std::erfc(y) + scale * sum;
  return 0.5 * std::erfc(-y) - scale * sum;
}

double log_beta_lower_tail(double a, double b, double log_beta, double x);

// Boost.Math's ratio loses digits below about 1e-260, and then all of them
// (0 at I = 1e-272 for a = 1000, b = 30): such a tail is taken again from
// the continued fraction in logarithms, where that converges.
constexpr double boost_tail_floor = 1e-250;
double refine_far_tail(double a, double b, double x, double boost_value) {
  if (!(boost_value < boost_tail_floor) || !(x > 0.0)) return boost_value;
  const double log_i = log_beta_lower_tail(a, b, logBeta(a, b), x);
  return std::isnan(log_i) ? boost_value : std::exp(log_i);
}

bool large_beta_shapes(double a, double b, double x) {
  const double small = std::min(a, b);
  const double large = std::max(a, b);
  return small >= kLargeBetaShape && large < inf &&
         (large <= kLargeBetaRatio * small || small >= kNormalLimitShape) && x > 0.0 && x < 1.0;
}

// One shape small, the other large: with u = −ln(1 − t) the integrand is
// u^(a−1)·((1 − e^−u)/u)^(a−1)·e^(−bu), and the middle factor's power series
// Σ c_k u^k integrates term by term to incomplete gamma ratios:
//   I_x(a, b) = G·Σ_k c_k·(a)_k/b^k·P(a + k, bξ),  ξ = −ln(1 − x),
// G = Γ(a + b)/(Γ(b)·b^a), and likewise 1 − I with Q. The terms shrink
// about as (a²/2b)^k/k!. Neighbouring ratios differ by a Poisson term, so
// one ratio is computed and the rest follow by adding positive terms:
// downwards for P, upwards for Q. Boost.Math's ratio was off by up to
// 1e-9 here (a = 2 … 30, b = 1e8); below a = 2 it is right and stays.
constexpr double kLopsidedSmall = 2.0;
constexpr double kLopsidedLarge = 1e5;

// I (or 1 − I when `upper`) for kLopsidedSmall ≤ a < kLargeBetaShape,
// b ≥ max(a², kLopsidedLarge), from ξ = −ln(1 − x) > 0; NaN where the series
// does not settle.
double incomplete_beta_lopsided(double a, double b, double xi, bool upper) {
  // ln((1 − e^−u)/u) = −u/2 + Σ B_2n·u^2n/(2n·(2n)!).
  constexpr std::array<double, 13> ell = {0.0,
                                          -0.5,
                                          1.0 / 24.0,
                                          0.0,
                                          -1.0 / 2880.0,
                                          0.0,
                                          1.0 / 181440.0,
                                          0.0,
                                          -1.0 / 9676800.0,
                                          0.0,
                                          1.0 / 479001600.0,
                                          0.0,
                                          -691.0 / 15692092416000.0};
  constexpr int max_terms = 60;
  std::array<double, max_terms + 1> c{};  // c_k
  std::array<double, max_terms + 1> t{};  // c_k·(a)_k/b^k
  c[0] = 1.0;
  t[0] = 1.0;
  double pochhammer = 1.0;  // (a)_k/b^k
  double size = 1.0;
  int last = -1;
  for (int k = 1; k <= max_terms; ++k) {
    // Coefficients of exp((a − 1)·ln(...)): k·c_k = Σ j·h_j·c_(k−j).
    double ck = 0.0;
    for (int j = 1; j <= k && j < static_cast<int>(ell.size()); ++j) {
      ck += j * (a - 1.0) * ell[static_cast<std::size_t>(j)] * c[static_cast<std::size_t>(k - j)];
    }
    c[static_cast<std::size_t>(k)] = ck / k;
    pochhammer *= (a + (k - 1)) / b;
    t[static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(k)] * pochhammer;
    size += std::fabs(t[static_cast<std::size_t>(k)]);
    if (std::fabs(t[static_cast<std::size_t>(k)]) <= 1e-17 * size &&
        std::fabs(t[static_cast<std::size_t>(k - 1)]) <= 1e-17 * size) {
      last = k;
      break;
    }
  }
  if (last < 0) return nan;
  const double y = b * xi;
  if (std::isinf(y)) return upper ? 0.0 : 1.0;
  double sum = 0.0;
  if (!upper && y <= 0.5 * a) {
    // Far below the mean the higher ratios underflow on the way down. With
    // D_k = y^(a+k)·e^−y/Γ(a + k + 1), P(a + k, y) = D_k·Σ_j y^j/((a+k+1)…(a+k+j)),
    // whose terms shrink by at least 1/2, and D_k/D_0 = y^k/((a+1)…(a+k)).
    double scaled = 1.0;  // D_k/D_0
    for (int k = 0; k <= last; ++k) {
      if (k > 0) scaled *= y / (a + k);
      double kummer = 1.0;
      double step = 1.0;
      for (int j = 1; j < 200; ++j) {
        step *= y / (a + (k + j));
        kummer += step;
        if (step <= 1e-17 * kummer) break;
      }
      sum += t[static_cast<std::size_t>(k)] * scaled * kummer;
    }
    sum *= poissonTerm(a, y);
  } else if (!upper) {
    double ratio = incompleteGamma(a + last, y);   // P(a + k, y) from k = last down
    double term = poissonTerm(a + (last - 1), y);  // y^(a+k)·e^−y/Γ(a + k + 1), k = last − 1
    sum = t[static_cast<std::size_t>(last)] * ratio;
    for (int k = last - 1; k >= 0; --k) {
      ratio += term;
      sum += t[static_cast<std::size_t>(k)] * ratio;
      term *= (a + k) / y;
    }
  } else {
    // Q(a + k, y) from k = 0 up.
    double ratio = a >= kLargeGammaShape ? incomplete_gamma_large(a, y, true)
                                         : guarded("complIncompleteBeta", [a, y] {
                                             return boost::math::gamma_q(a, y, BoostPolicy());
                                           });
    double term = poissonTerm(a, y);
    for (int k = 0; k <= last; ++k) {
      sum += t[static_cast<std::size_t>(k)] * ratio;
      ratio += term;
      term *= y / (a + (k + 1));
    }
  }
  // ln G = −bd0(b, a + b) + (a − ½)·ln(1 + a/b) + δ(a + b) − δ(b).
  const double log_g =
      -bd0(b, a + b) + (a - 0.5) * std::log1p(a / b) + stirlingError(a + b) - stirlingError(b);
  return std::exp(log_g) * sum;
}

// Where the series is used: also below kLopsidedSmall beside a shape
// beyond 1e100, where Boost.Math's ratio takes 0.2 ms and can give NaN,
// and with `any_small` wherever it has failed.
bool lopsided_shapes(double a, double b, bool any_small = false) {
  const double small = std::min(a, b);
  const double large = std::max(a, b);
  return (any_small || small >= kLopsidedSmall || large > kLargeBetaRatio) &&
         (small < kLargeBetaShape || large > kLargeBetaRatio * small) && large >= kLopsidedLarge &&
         large < inf && small * small <= large;
}

// The density x^(a−1)·(1 − x)^(b−1)/B(a, b) in the same limit, to the
// leading term (relative error about a²/2b, enough for Newton steps): in
// logarithms it would lose everything to cancellation at such shapes.
double lopsided_density(double a, double b, double x) {
  if (a > b) return lopsided_density(b, a, 1.0 - x);
  const double y = -b * std::log1p(-x);
  return b / (1.0 - x) * poissonTerm(a, y) * a / y;
}

// I_x(a, b), or 1 − I_x(a, b) when `upper`, by the series above where it
// applies; NaN elsewhere.
double incomplete_beta_lopsided_at(double a, double b, double x, bool upper,
                                   bool any_small = false) {
  if (!(lopsided_shapes(a, b, any_small) && x > 0.0 && x < 1.0)) return nan;
  // The tail that the series gives directly: below the mean P, above it Q.
  if (a <= b) {
    const double xi = -std::log1p(-x);
    const bool lower_small = b * xi < a;
    const double v = incomplete_beta_lopsided(a, b, xi, !lower_small);
    if (std::isnan(v)) return v;
    return lower_small != upper ? v : 1.0 - v;
  }
  // I_x(a, b) = 1 − I_(1−x)(b, a), and −ln(1 − (1 − x)) = −ln x exactly.
  const double xi = -std::log(x);
  const bool lower_small = a * xi < b;  // of the mirrored ratio
  const double v = incomplete_beta_lopsided(b, a, xi, !lower_small);
  if (std::isnan(v)) return v;
  return lower_small == upper ? v : 1.0 - v;
}

// I_x(a, b), or 1 − I_x(a, b) when `upper`, for `function`.
double beta_ratio(const char* function, double a, double b, double x, bool upper) {
  check_shape(function, a);
  check_shape(function, b);
  if (!(x >= 0.0 && x <= 1.0)) {
    raise(std::string("Tabulon.Special.") + function + ": x must be in [0,1], got " + show(x));
  }
  if (large_beta_shapes(a, b, x)) return incomplete_beta_large(a, b, x, upper);
  if (const double w = incomplete_beta_lopsided_at(a, b, x, upper); !std::isnan(w)) return w;
  if (upper && a < std::numeric_limits<double>::min() && x > 0.0 && x * b < 1e-17) {
    // A subnormal a, where Boost.Math's ratio underflows to 0: with
    // 1/B(a, b) = a·(1 + O(a)), 1 − I_x(a, b) = a·∫_x^1 (1 − t)^(b−1)/t dt
    // = a·(−ln x − ψ(b) − γ) + O(a·x·b).
    constexpr double euler_gamma = 0.57721566490153286;
    return a * (-std::log(x) - (digamma(b) + euler_gamma));
  }
  const double v = guarded(function, [a, b, x, upper] {
    return upper ? boost::math::ibetac(a, b, x, BoostPolicy())
                 : boost::math::ibeta(a, b, x, BoostPolicy());
  });
  if (std::isnan(v)) return incomplete_beta_lopsided_at(a, b, x, upper, true);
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

// ln I_x(a, b) below the mean, where the continued fraction
//   I_x(a, b) = x^a (1 − x)^b / (a B(a, b)) · 1/(1 + d₁/(1 + d₂/(1 + …)))
// converges fast; NaN elsewhere. Logarithms keep it finite far below the
// smallest double.
double log_beta_lower_tail(double a, double b, double log_beta, double x) {
  if (!(x < (a + 1.0) / (a + b + 2.0))) return nan;
  // Modified Lentz evaluation of the fraction.
  constexpr double tiny = 1e-300;
  double c = 1.0;
  double d = 1.0 - (a + b) * x / (a + 1.0);
  if (std::fabs(d) < tiny) d = tiny;
  d = 1.0 / d;
  double h = d;
  for (int m = 1; m <= 10000; ++m) {
    const double m2 = 2.0 * m;
    const double even = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
    d = 1.0 + even * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + even / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    h *= d * c;
    const double odd = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
    d = 1.0 + odd * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1.0 + odd / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) <= 1e-16) {
      return a * std::log(x) + b * std::log1p(-x) - std::log(a) - log_beta + std::log(h);
    }
  }
  return nan;
}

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
  if (std::min(a, b) >= huge_beta_shape) return inv_beta_huge(a, b, p);
  const bool upper = p > 0.5;
  const double target = upper ? 1.0 - p : p;
  const auto no_convergence = [&] {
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
    if (std::isnan(x)) no_convergence();
    return x;
  }
  if (p < far_tail) {
    const double x = inv_beta_lower_tail(a, b, std::log(p));
    if (!std::isnan(x)) return x;
  }
  // Newton steps on the forward ratio with one large shape, from the gamma
  // limit of the small one, Beta(a, b) ≈ Gamma(a)/b.
  const auto lopsided_inverse = [&] {
    double start = a <= b ? invIncompleteGamma(a, p) / b : 1.0 - invIncompleteGamma(b, 1.0 - p) / a;
    if (!(start > 0.0 && start < 1.0)) start = a / (a + b);
    return ratio_inverse(
        [a, b, upper](double t, double* density) {
          *density = lopsided_density(a, b, t);
          return upper ? complIncompleteBeta(a, b, t) : incompleteBeta(a, b, t);
        },
        start, target, upper);
  };
  if (lopsided_shapes(a, b)) {
    // Boost.Math's inverse solves on its own forward ratio, which is off
    // here, and its bracketing can run without end at such shapes (b =
    // 4e228).
    const double x = lopsided_inverse();
    if (std::isnan(x)) no_convergence();
    return x;
  }
  double x = nan;
  try {
    x = guarded("invIncompleteBeta",
                [a, b, p] { return boost::math::ibeta_inv(a, b, p, InversePolicy()); });
  } catch (const tabulon::Error&) {
    x = nan;
  }
  if (x >= 0.0 && x <= 1.0) return x;
  // A small shape below 2 beside a large one, where Boost.Math's inverse
  // failed.
  if (lopsided_shapes(a, b, true)) x = lopsided_inverse();
  x = inv_beta_tail(a, b, p);
  if (x >= 0.0 && x <= 1.0) return x;
  no_convergence();
  return nan;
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

int log2(std::int64_t n) {
  if (n <= 0) raise("Tabulon.Transform.log2: nonpositive input, got " + std::to_string(n));
  return 63 - std::countl_zero(static_cast<std::uint64_t>(n));
}

}  // namespace tabulon::detail::special
