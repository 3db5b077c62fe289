#include "detail/special.hpp"

// The gamma family: ln Γ, ψ and the regularised incomplete gamma ratio, by
// Boost.Math except at large shapes, where Temme's expansion takes over.

#include <array>    // std::array
#include <cmath>    // std::erfc, std::exp, std::floor, std::fma, std::frexp, std::log1p, ...
#include <cstddef>  // std::size_t
#include <numbers>  // std::numbers::ln2

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special {

using internal::check_shape;
using internal::guarded;
using internal::inf;
using internal::large_gamma_shape;
using internal::nan;
using internal::show;

namespace {

using constants::ln_sqrt_2pi;
using constants::sqrt_2pi;

bool is_nonpositive_integer(double x) { return x <= 0.0 && std::floor(x) == x; }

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

}  // namespace

double internal::incomplete_gamma_large(double a, double x, bool upper, double* density) {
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

// With P(a, x) = x^a·e^(−x)/Γ(a + 1) · Σ_k x^k/((a + 1)…(a + k)), whose
// terms shrink by x/(a + k) once a + k passes x. Near the mean the prefix
// is taken in Stirling's form, −bd0(a, x) − δ(a) − ln √(2πa), free of the
// cancellation between a·ln x and ln Γ(a + 1). Below, a·ln x − ln p is
// formed from the mantissas and exponents of x and p, so that the rounding
// of ln x and ln p (up to 745 in size) does not enter: it would move a root
// at a small shape by up to 1e-13.
double internal::log_lower_gamma_ratio(double a, double x, double p, double* slope) {
  double term = 1.0;
  double tail = 0.0;  // the sum less its first term
  for (int k = 1; k < (1 << 24); ++k) {
    term *= x / (a + k);
    tail += term;
    if (term <= 1e-17 * (1.0 + tail)) break;
  }
  *slope = a / (1.0 + tail);
  const double log_sum = std::log1p(tail);
  if (a >= 1.0 && x > 0.5 * a) {
    return -bd0(a, x) - stirlingError(a) - ln_sqrt_2pi - 0.5 * std::log(a) + log_sum - std::log(p);
  }
  int ex = 0;
  int ep = 0;
  const double mx = std::frexp(x, &ex);
  const double mp = std::frexp(p, &ep);
  // a·ex − ep, with the rounding of a·ex taken back by fma.
  const double hi = a * ex;
  const double exponents = (hi - ep) + std::fma(a, static_cast<double>(ex), -hi);
  // ln Γ(1 + a) from Γ(1 + a) − 1 below 1, where it keeps its digits.
  const double log_gamma =
      a < 1.0 ? std::log1p(boost::math::tgamma1pm1(a, BoostPolicy())) : logGamma(a + 1.0);
  return (a * std::log(mx) - std::log(mp)) + exponents * std::numbers::ln2 - x - log_gamma +
         log_sum;
}

double internal::upper_gamma_ratio(const char* function, double a, double y) {
  return a >= large_gamma_shape
             ? incomplete_gamma_large(a, y, true)
             : guarded(function, [a, y] { return boost::math::gamma_q(a, y, BoostPolicy()); });
}

double logGamma(double x) {
  if (std::isnan(x)) return x;
  if (std::isinf(x) || is_nonpositive_integer(x)) return inf;
  return guarded("logGamma", [x] { return boost::math::lgamma(x, BoostPolicy()); });
}

double incompleteGamma(double a, double x) {
  check_shape("incompleteGamma", a);
  if (std::isnan(x)) return x;
  if (x < 0.0) {
    raise("Tabulon.Special.incompleteGamma: argument must be non-negative, got " + show(x));
  }
  if (std::isinf(x)) return std::isinf(a) ? nan : 1.0;
  if (std::isinf(a)) return 0.0;
  // (Boost.Math gives NaN at subnormal shapes.)
  if (a < internal::tiny_gamma_shape) return x > 0.0 ? 1.0 : 0.0;
  if (a >= large_gamma_shape && x > 0.0) return internal::incomplete_gamma_large(a, x);
  return guarded("incompleteGamma", [a, x] { return boost::math::gamma_p(a, x, BoostPolicy()); });
}

double digamma(double x) {
  if (std::isnan(x)) return x;
  if (x == inf) return inf;
  if (x == -inf || is_nonpositive_integer(x)) return nan;
  return guarded("digamma", [x] { return boost::math::digamma(x, BoostPolicy()); });
}

}  // namespace tabulon::detail::special
