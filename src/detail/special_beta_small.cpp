#include "detail/special.hpp"

// Small shapes: the continued fraction of the tail on x's side of the mean,
// summed by its three-term recurrence, times x^a (1 − x)^b/B(a, b) in the
// saddle-point form, all in doubles. Where the deviances are large their
// logarithms are split into a multiple of ln 2, exact, and a remainder
// below ½ in size, so that a·ln(a/(s·x)) keeps its last bits however far
// out x is; near the mean the series of the deviance keeps them. Boost.Math's
// ratio is as exact here, but takes two to four times as long at
// half-integer shapes (its steps in a and its series in incomplete gamma
// ratios), and the Student t and F cumulatives live on those.

#include <array>    // std::array
#include <bit>      // std::bit_cast
#include <cmath>    // std::exp, std::fabs, std::fma, std::log, std::sqrt
#include <cstddef>  // std::size_t
#include <cstdint>  // std::uint64_t

#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special::internal {
namespace {

using constants::ln_sqrt_2pi;

// ln 2 = ln2_hi + ln2_lo, ln2_hi with 40 significant bits, so that k·ln2_hi
// is exact for every binary exponent k of a double.
constexpr double ln2_hi = 0x1.62e42fefa2000p-1;
constexpr double ln2_lo = 7.371002565167799e-13;
constexpr double sqrt_2 = 1.4142135623730951;

// v = 2^k·m with m in [√½, √2), for v > 0 finite (subnormals included):
// ln v = k·ln 2 + ln m, where |ln m| ≤ ½·ln 2 keeps its rounding at 2e-17.
struct SplitLog {
  int k;
  double log_m;
};

SplitLog split_log(double v) {
  int shift = 0;
  if (v < 0x1p-1000) {
    v *= 0x1p100;
    shift = -100;
  }
  const auto bits = std::bit_cast<std::uint64_t>(v);
  int k = static_cast<int>((bits >> 52) & 0x7ff) - 1023;
  double m = std::bit_cast<double>((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
  if (m > sqrt_2) {
    m *= 0.5;
    ++k;
  }
  return {k + shift, std::log(m)};
}

// A sum kept as hi + lo.
struct Pair {
  double hi;
  double lo;
};

// hi + lo = u + v exactly.
Pair two_sum(double u, double v) {
  const double hi = u + v;
  const double w = hi - u;
  return {hi, (u - (hi - w)) + (v - w)};
}

// The deviance c·ln(c/np) + np − c of a shape c from np = c − d, given
// d and ln(c/np) as k·ln 2 + r (r small). The product c·k·ln2_hi is kept
// with its rounding error; the rest is at most about c in size.
Pair far_deviance(double c, double d, int k, double r) {
  const double big = k * ln2_hi;
  const double hi = c * big;
  return {hi, std::fma(c, big, -hi) + (c * (k * ln2_lo + r) - d)};
}

// Near np the series in v = d/(c + np) keeps the deviance to its last bits;
// it needs |v| well below 1 (its terms shrink by v²).
bool near_mean(double c, double d, double np) { return std::fabs(d) < 0.25 * (c + np); }

// The fraction of the lower tail of I_z(p, q), z < (p + 1)/(p + q + 2):
//   I_z(p, q) = z^p (1 − z)^q/(p·B(p, q)) · 1/(1 + d₁/(1 + d₂/(1 + …))),
// that is the value of 1/(1 + d₁/(1 + …)), from the convergents
// A_n = A_(n−1) + d_n·A_(n−2) (likewise B_n) of 1 + d₁/(1 + …): B_n/A_n.
// Two neighbours differ by D_n/(A_n·A_(n−1)), D_n = ±d₁…d_n, so the end
// needs no division: one per pair of steps, for the two coefficients.
// NaN if it does not settle.
double small_fraction(double p, double q, double z) {
  const double s = p + q;
  double a_prev = 1.0;
  double b_prev = 1.0;
  double a_cur = 1.0 - s * z / (p + 1.0);  // 1 + d₁
  double b_cur = 1.0;
  double det = a_cur - 1.0;  // −(B₁A₀ − B₀A₁)
  for (int m = 1; m <= 1000; ++m) {
    const double p2m = p + 2.0 * m;
    const double scale = z / ((p2m - 1.0) * p2m * (p2m + 1.0));
    const double even = m * (q - m) * (p2m + 1.0) * scale;
    const double odd = -(p + m) * (s + m) * (p2m - 1.0) * scale;
    const double a_next = a_cur + even * a_prev;
    const double b_next = b_cur + even * b_prev;
    a_prev = a_next;
    b_prev = b_next;
    a_cur = a_next + odd * a_cur;
    b_cur = b_next + odd * b_cur;
    det *= even * odd;
    if (std::fabs(a_cur) > 0x1p500) {
      a_cur *= 0x1p-500;
      b_cur *= 0x1p-500;
      a_prev *= 0x1p-500;
      b_prev *= 0x1p-500;
      det *= 0x1p-1000;
    }
    if (std::fabs(det) <= 0x1p-53 * std::fabs(b_cur * a_prev)) return b_cur / a_cur;
  }
  return nan;
}

// stirlingError, past 15 from its asymptotic series in 1/z² with a single
// division.
double stirling_error(double z) {
  if (z <= 15.0) return stirlingError(z);
  const double r = 1.0 / z;
  const double r2 = r * r;
  constexpr double c0 = 1.0 / 12.0;
  constexpr double c1 = 1.0 / 360.0;
  constexpr double c2 = 1.0 / 1260.0;
  constexpr double c3 = 1.0 / 1680.0;
  constexpr double c4 = 1.0 / 1188.0;
  constexpr double c5 = 691.0 / 360360.0;
  constexpr double c6 = 1.0 / 156.0;
  return r * (c0 - r2 * (c1 - r2 * (c2 - r2 * (c3 - r2 * (c4 - r2 * (c5 - r2 * c6))))));
}

// The series of the deviance, d·v + 2c·Σ_(j≥1) v^(2j+1)/(2j+1), v =
// d/(c + np), for |v| ≤ ¼, with the reciprocals of the odd numbers at hand.
constexpr auto odd_reciprocals = [] {
  std::array<double, 32> r{};
  for (std::size_t j = 0; j < r.size(); ++j) r[j] = 1.0 / static_cast<double>(2 * j + 3);
  return r;
}();

double near_deviance(double c, double d, double np) {
  const double v = d / (c + np);
  const double v2 = v * v;
  double sum = d * v;
  double term = 2.0 * (c * v);
  for (const double r : odd_reciprocals) {
    term *= v2;
    const double next = sum + term * r;
    if (next == sum) break;
    sum = next;
  }
  return sum;
}

}  // namespace

double incomplete_beta_small(double a, double b, double x, bool upper) {
  if (!(x > 0.0 && x < 1.0)) return nan;
  const double s = a + b;
  const double xc = 1.0 - x;
  // The fraction's own side: below (a + 1)/(a + b + 2) the lower tail,
  // else the upper one as the lower tail of I_(1−x)(b, a).
  const bool lower = x < (a + 1.0) / (s + 2.0);
  const double h = lower ? small_fraction(a, b, x) : small_fraction(b, a, xc);
  if (!(h > 0.0)) return nan;

  // d = a − s·x from the smaller of x and 1 − x, which is exact, and s's
  // rounding; s·x and s·(1 − x) then follow from d, but the one on the
  // exact side comes in logarithms from ln s + ln x, which keep it where
  // a − d would have lost it to cancellation.
  const double b_part = s - a;
  const double s_err = (a - (s - b_part)) + (b - b_part);  // a + b − s exactly
  const bool x_exact = x <= xc;
  const double d = x_exact ? std::fma(-s, x, a) - s_err * x : std::fma(s, xc, -b) + s_err * xc;
  const Pair np_a = two_sum(a, -d);
  const Pair np_b = two_sum(b, d);

  // ln(c/np) as k·ln 2 + r for the far form.
  const auto log_ratio = [&](double c, const Pair& np, bool exact_side, double part,
                             int* k) -> double {
    const SplitLog lc = split_log(c);
    if (exact_side) {
      const SplitLog ls = split_log(s);
      const SplitLog lp = split_log(part);
      *k = lc.k - ls.k - lp.k;
      return (lc.log_m - ls.log_m - lp.log_m) - s_err / s;
    }
    const SplitLog ln = split_log(np.hi);
    *k = lc.k - ln.k;
    return (lc.log_m - ln.log_m) - np.lo / np.hi;
  };
  const auto deviance = [&](double c, double shift, const Pair& np, bool exact_side,
                            double part) -> Pair {
    if (near_mean(c, shift, np.hi)) return {near_deviance(c, shift, np.hi), 0.0};
    int k = 0;
    const double r = log_ratio(c, np, exact_side, part, &k);
    return far_deviance(c, shift, k, r);
  };
  const Pair dev_a = deviance(a, d, np_a, x_exact, x);
  const Pair dev_b = deviance(b, -d, np_b, !x_exact, xc);
  // The exponent: the two large parts exactly summed, then the rest, whose
  // rounding is at most a few ulps of the shapes; e^(hi + lo) = e^hi·(1 + lo).
  const Pair big = two_sum(-dev_a.hi, -dev_b.hi);
  const double rest = (0.5 * std::log(a * (b / s)) - ln_sqrt_2pi +
                       (stirling_error(s) - stirling_error(a) - stirling_error(b))) -
                      (dev_a.lo + dev_b.lo);
  const Pair sum = two_sum(big.hi, rest);
  const double tail = std::exp(sum.hi) * (1.0 + (sum.lo + big.lo)) * (h / (lower ? a : b));
  if (!(tail >= 1e-290)) return nan;
  return lower != upper ? tail : 1.0 - tail;
}

}  // namespace tabulon::detail::special::internal
