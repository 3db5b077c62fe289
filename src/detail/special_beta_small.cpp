#include "detail/special.hpp"

// Small shapes: the continued fraction of the tail on x's side of the mean,
// summed by its three-term recurrence, times x^a (1 − x)^b/B(a, b) in the
// saddle-point form, all in doubles. Where the deviances are large their
// logarithms are split into a multiple of ln 2, exact, and a remainder
// below ½ in size, so that a·ln(a/(s·x)) keeps its last bits however far
// out x is; near the mean the series of the deviance keeps them. Boost.Math's
// ratio is as exact here, but takes two to four times as long at the
// half-integer shapes of the Student t and F cumulatives (its steps in a
// and its series in incomplete gamma ratios), and twice as long at whole
// shapes from 100 up. Beside a shape ½ the tail below the mean comes from
// a series in gamma ratios instead (half_shape_tail).

#include <array>    // std::array
#include <bit>      // std::bit_cast
#include <cmath>    // std::exp, std::fabs, std::isnan, std::log, std::log1p, std::sqrt
#include <cstddef>  // std::size_t
#include <cstdint>  // std::uint64_t

#include <boost/math/special_functions/erf.hpp>

#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special::internal {
namespace {

using constants::sqrt_2pi;
using constants::two_over_sqrt_pi;

// ln 2 = ln2_hi + ln2_lo, ln2_hi with 40 significant bits, so that k·ln2_hi
// is exact for every binary exponent k of a double.
constexpr double ln2_hi = 0x1.62e42fefa2000p-1;
constexpr double ln2_lo = 7.371002565167799e-13;
constexpr double sqrt_2 = 1.4142135623730951;
constexpr double inv_sqrt_2pi = 1.0 / sqrt_2pi;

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

// The deviance c·ln(c/np) + np − c of a shape c from np = c − d, given
// d and ln(c/np) as k·ln 2 + r (r small). The product c·k·ln2_hi is kept
// with its rounding error; the rest is at most about c in size.
Pair far_deviance(double c, double d, int k, double r) {
  const Pair big = two_product(c, k * ln2_hi);
  return {big.hi, big.lo + (c * (k * ln2_lo + r) - d)};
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

// The series of the deviance, d·v + 2c·v·u·Σ_(j≥0) u^j/(2j + 3), v =
// d/(c + np), u = v², for |v| ≤ ¼: fourteen terms leave out less than
// 2^-58 of the sum, and Estrin's scheme takes them in four rounds of
// independent products, where a loop that stops at the last term that
// counts waits on each.
constexpr auto odd_reciprocals = [] {
  std::array<double, 14> r{};
  for (std::size_t j = 0; j < r.size(); ++j) r[j] = 1.0 / static_cast<double>(2 * j + 3);
  return r;
}();

double near_deviance(double c, double d, double np) {
  const auto& r = odd_reciprocals;
  const double v = d / (c + np);
  const double u = v * v;
  const double u2 = u * u;
  const double u4 = u2 * u2;
  const double u8 = u4 * u4;
  const double q0 = (r[0] + r[1] * u) + (r[2] + r[3] * u) * u2;
  const double q1 = (r[4] + r[5] * u) + (r[6] + r[7] * u) * u2;
  const double q2 = (r[8] + r[9] * u) + (r[10] + r[11] * u) * u2;
  const double q3 = r[12] + r[13] * u;
  const double series = (q0 + q1 * u4) + (q2 + q3 * u4) * u8;
  return d * v + 2.0 * (c * v) * u * series;
}

// A shape ½ beside A ≥ half_series_shape (the Student t): below the mean of
// I_x(A, ½) the fraction needs up to 60 steps at A = 500. There
//   I_x(A, ½) = G·Σ_k c_k·(½)_k/A^k·Q(½ + k, A·ξ),  ξ = −ln x,
// G = Γ(A + ½)/(Γ(A)·√A), c_k the coefficients of ((1 − e^−u)/u)^−½ in u
// (the integrand in u = −ln t, expanded about u = 0 and integrated term by
// term), takes a few terms: they shrink about as k/(2πA), until near
// k = 2πA, where they are below 1e-27 from A = 10 on. The ratios Q grow
// with k by Poisson terms, all positive. Beyond A·ξ = half_series_reach
// the fraction is faster: it settles in at most 14 steps there, where the
// series takes erfc and 10 to 30 terms. The c_k are rationals, k·c_k = Σ_j j·h_j·c_(k−j) with h_j
// those of −½·ln((1 − e^−u)/u) = u/4 − Σ_n B_2n·u^2n/(4n·(2n)!), rounded.
constexpr double half_series_shape = 10.0;
constexpr double half_series_reach = 8.0;
// clang-format off
constexpr std::array<double, 32> half_series_coefficients = {
    1.0, 0.25, 0.010416666666666666,
    -0.0026041666666666665, -9.765625e-05, 5.154079861111111e-05,
    1.2756024718915344e-06, -1.110097087880291e-06, -1.9670584004181822e-08,
    2.4836319884715677e-08, 3.3966619960386745e-10, -5.690071833942187e-10,
    -6.3372301556671304e-12, 1.3251315155878903e-11, 1.2468358960996804e-13,
    -3.1229993780631886e-13, -2.546988626356897e-15, 7.426702350918158e-15,
    5.3488858900327365e-17, -1.778579261088922e-16, -1.1473989542270475e-18,
    4.283476654726128e-18, 2.5030337435180244e-20, -1.0363862910759544e-19,
    -5.535498379178477e-22, 2.517185267159961e-21, 1.2381595956438125e-23,
    -6.133662439105411e-23, -2.7961370314294057e-25, 1.498765280596104e-24,
    6.366526460482833e-27, -3.671087546930156e-26,
};
// clang-format on

double half_shape_tail(double big, double xi) {
  const double z = big * xi;
  const double w = std::sqrt(z);
  double ratio = boost::math::erfc(w, BoostPolicy());    // Q(½, z)
  double poisson = w * std::exp(-z) * two_over_sqrt_pi;  // z^(½+k)·e^−z/Γ(3/2 + k)
  double sum = ratio;
  double rise = 1.0;  // (½)_k/A^k
  const double inverse = 1.0 / big;
  bool settled = false;
  for (std::size_t k = 1; k < half_series_coefficients.size(); ++k) {
    const double half_k = static_cast<double>(k) - 0.5;
    ratio += poisson;
    poisson *= z / (half_k + 1.0);
    rise *= half_k * inverse;
    const double weight = half_series_coefficients[k] * rise;
    sum += weight * ratio;
    if (std::fabs(weight) <= 1e-17 * sum) {
      settled = true;
      break;
    }
  }
  if (!settled) return nan;
  // ln G = −bd0(A, A + ½) + δ(A + ½) − δ(A).
  return std::exp(stirling_error_fast(big + 0.5) - stirling_error_fast(big) -
                  near_deviance(big, -0.5, big + 0.5)) *
         sum;
}

// What beta_power_times takes from the shapes alone: δ(a + b) − δ(a) − δ(b),
// δ = stirling_error_fast, and √(ab/s)/√(2π). A record's cumulatives and
// the steps of an inverse ask again and again at one pair of shapes (or at
// it swapped), and below 15, off the half-integers, each δ is a ln Γ and a
// logarithm, a third of the ratio's time at the t and F shapes: the last
// pair's are kept per thread, with the same bits as formed anew.
struct ShapeTerms {
  double stirling;
  double root;
};

struct LastShapes {
  double a;
  double b;
  double error_a;
  double error_b;
  double error_s;
  double root;          // at (a, b)
  double root_swapped;  // at (b, a), once asked for; 0 before
};
constinit thread_local LastShapes last_shapes{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};

double shape_root(double a, double b, double s) { return std::sqrt(a * (b / s)) * inv_sqrt_2pi; }

ShapeTerms shape_terms(double a, double b, double s) {
  LastShapes& c = last_shapes;
  if (a == c.a && b == c.b) return {c.error_s - c.error_a - c.error_b, c.root};
  if (a == c.b && b == c.a) {
    if (c.root_swapped == 0.0) c.root_swapped = shape_root(a, b, s);
    return {c.error_s - c.error_b - c.error_a, c.root_swapped};
  }
  c = {a,
       b,
       stirling_error_fast(a),
       stirling_error_fast(b),
       stirling_error_fast(s),
       shape_root(a, b, s),
       0.0};
  return {c.error_s - c.error_a - c.error_b, c.root};
}

}  // namespace

double beta_power_times(double a, double b, double x, double xc, double d, double m) {
  // s·x and s·(1 − x) follow from d, but the one on the side of the exact
  // argument comes from the product s·x itself, its rounding kept, where
  // a − d would have lost it to cancellation.
  const double s = a + b;
  const double b_part = s - a;
  const double s_err = (a - (s - b_part)) + (b - b_part);  // a + b − s exactly
  const bool x_exact = x <= xc;
  const Pair np_a = two_sum(a, -d);
  const Pair np_b = two_sum(b, d);

  // ln(c/np) as k·ln 2 + r for the far form, from one logarithm: the
  // quotient c/np with its remainder, and np's own rounding, put back to
  // first order (each below an ulp). Where s·part is too small for its
  // rounding to be a double, the logarithms of the three factors instead.
  const auto log_ratio = [&](double c, const Pair& np, bool exact_side, double part,
                             int* k) -> double {
    if (exact_side) {
      if (!(s * part >= 0x1p-960)) {
        const SplitLog lc = split_log(c);
        const SplitLog ls = split_log(s);
        const SplitLog lp = split_log(part);
        *k = lc.k - ls.k - lp.k;
        return (lc.log_m - ls.log_m - lp.log_m) - s_err / s;
      }
      // rem/c − err/prod = (rem − err·q)/c to first order; q·prod is
      // within an ulp of c, so c − q·prod is exact.
      const Pair prod = two_product(s, part);
      const double q = c / prod.hi;
      const Pair back = two_product(q, prod.hi);
      const double rem = (c - back.hi) - back.lo;
      const SplitLog lq = split_log(q);
      *k = lq.k;
      return lq.log_m + (rem - (prod.lo + s_err * part) * q) / c;
    }
    const double q = c / np.hi;
    const Pair back = two_product(q, np.hi);
    const double rem = (c - back.hi) - back.lo;
    const SplitLog lq = split_log(q);
    *k = lq.k;
    return lq.log_m + (rem - np.lo * q) / c;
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
  // rounding is at most a few ulps of the shapes; e^(hi + lo) = e^hi·(1 +
  // lo). √(ab/s)/√(2π) is a factor beside it, unless e^hi leaves the normal
  // doubles.
  const Pair big = two_sum(-dev_a.hi, -dev_b.hi);
  const ShapeTerms terms = shape_terms(a, b, s);
  const double rest = terms.stirling - (dev_a.lo + dev_b.lo);
  const Pair sum = two_sum(big.hi, rest);
  const double scale = terms.root * m;
  if (sum.hi > -700.0) return std::exp(sum.hi) * (1.0 + (sum.lo + big.lo)) * scale;
  const Pair shifted = two_sum(sum.hi, std::log(scale));
  return std::exp(shifted.hi) * (1.0 + ((shifted.lo + sum.lo) + big.lo));
}

double incomplete_beta_small(double a, double b, double x, bool upper) {
  if (!(x > 0.0 && x < 1.0)) return nan;
  const double s = a + b;
  const double xc = 1.0 - x;
  // The fraction's own side: below (a + 1)/(a + b + 2) the lower tail,
  // else the upper one as the lower tail of I_(1−x)(b, a).
  const bool lower = x < (a + 1.0) / (s + 2.0);
  // That tail's shapes (p, q), and 1 − z given exactly where q = ½ and
  // p ≥ half_series_shape (z is then above 0.9, and 1 − x exact).
  const double p = lower ? a : b;
  const double q = lower ? b : a;
  if (q == 0.5 && p >= half_series_shape) {
    const double xi = -std::log1p(-(lower ? xc : x));
    if (p * xi <= half_series_reach) {
      const double tail = half_shape_tail(p, xi);
      if (!std::isnan(tail)) return lower != upper ? tail : 1.0 - tail;
    }
  }
  const double h = lower ? small_fraction(a, b, x) : small_fraction(b, a, xc);
  if (!(h > 0.0)) return nan;

  const double tail = beta_power_times(a, b, x, xc, mean_distance(a, b, x, xc), h / p);
  return lower != upper ? tail : 1.0 - tail;
}

}  // namespace tabulon::detail::special::internal
