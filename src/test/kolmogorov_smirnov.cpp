#include "tabulon/test/kolmogorov_smirnov.hpp"

#include <cmath>      // std::fabs, std::exp, std::log, std::sqrt, std::pow
#include <cstddef>    // std::size_t
#include <cstdint>    // std::int64_t, INT64_MAX, INT64_MIN
#include <limits>     // std::numeric_limits
#include <stdexcept>  // std::length_error
#include <utility>    // std::in_place
#include <vector>     // std::vector

#include "detail/constants.hpp"        // detail::constants::pi_sq, ln_sqrt_2pi
#include "detail/exact_arith.hpp"      // detail::Pair, two_sum, two_product
#include "detail/integer_power.hpp"    // detail::integer_power
#include "detail/special.hpp"          // detail::special::stirlingError
#include "tabulon/detail/convert.hpp"  // detail::floor_to_int64
#include "tabulon/error.hpp"           // tabulon::raise
#include "tabulon/function.hpp"        // function::sort
#include "tabulon/types.hpp"           // types::mkPValue

namespace tabulon::test::kolmogorov_smirnov {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The exact distribution serves s = n·d² up to 7.24, and up to 3.76 once n
// is above 99; beyond, the closed form 1 − 2·exp(−c·s) with
// c = 0.331/√n + 2.000071 + 1.409/n.
constexpr double exact_s_max = 7.24;
constexpr double exact_s_max_large_n = 3.76;
constexpr std::int64_t small_n_max = 99;
constexpr double closed_form_sqrt_coefficient = 0.331;
constexpr double closed_form_constant = 2.000071;
constexpr double closed_form_inverse_coefficient = 1.409;

// The bounds of the decimal exponent's rescales.
constexpr double big = 1e140;
constexpr double small = 1e-140;
constexpr std::int64_t big_exponent = 140;

// 10^j of the integer power is +∞ from j = 309 on; the final scaling takes
// no power beyond 10^400, the same factor (0 or +∞) as any larger one.
constexpr std::int64_t ten_power_overflow = 309;
constexpr std::int64_t ten_power_cap = 400;

// The final scaling forms n!/nⁿ one step per factor up to this n, where its
// loop ends in a fraction of a second; beyond, from Stirling's formula.
constexpr std::int64_t stepwise_scaling_max = 10'000'000;

// ln 10 as the unevaluated sum of two doubles (mpmath, 40 digits).
constexpr double ln10_hi = 2.302585092994046;
constexpr double ln10_lo = -2.1707562233822494e-16;
// e^t is 0 or +∞ in doubles for |t| beyond this.
constexpr double ln_beyond_doubles = 1024.0;

// The limiting distribution K(z): below 1.18 the series
// √(2π)/z·Σ y^((2i−1)²), y = exp(−π²/(8z²)), whose factor √(2π)/z is
// 4/√π·√(−ln y); from 1.18 on, 1 − 2·Σ (−1)^(i−1)·x^(i²), x = exp(−2z²).
// Four and three terms; the first term of each is y and x themselves.
constexpr double limit_series_switch = 1.18;
constexpr double pi_sq_over_8 = tabulon::detail::constants::pi_sq / 8;
constexpr double four_over_sqrt_pi = 2.0 * tabulon::detail::constants::two_over_sqrt_pi;
constexpr double odd_squares[] = {9.0, 25.0, 49.0};
constexpr double two_squared = 4.0;
constexpr double three_squared = 9.0;

// The two-sample statistic's scaling: z = D·(en + 0.12 + 0.11/en).
constexpr double two_sample_shift = 0.12;
constexpr double two_sample_slope = 0.11;

// The statistics' maximum: b when a ≤ b, else a, so a NaN first argument is
// kept and a NaN second argument is passed over.
constexpr double ks_max(double a, double b) noexcept { return a <= b ? b : a; }

// Exponents only grow by 140 per product and shrink by 140 per step of the
// final scaling, far from the limits; a caller's own extreme exponent
// saturates instead of overflowing (the value it stands for is 0 or ∞ either
// way).
std::int64_t exponent_add(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
  return r;
}

// Every m × m matrix here is m = 2k − 1 rows; m² doubles must be countable
// in bytes.
constexpr std::int64_t max_k = std::int64_t{1} << 29;

// A value held as the unevaluated sum hi + lo of two doubles, |lo| at most
// half an ulp of hi: about 106 bits, enough to cancel two terms near 10^19
// and keep what is left to the last bit of a double.
using Wide = tabulon::detail::Pair;
using tabulon::detail::two_product;
using tabulon::detail::two_sum;

Wide add(Wide a, Wide b) noexcept {
  const Wide s = two_sum(a.hi, b.hi);
  return two_sum(s.hi, s.lo + (a.lo + b.lo));
}

Wide multiply(Wide a, Wide b) noexcept {
  const Wide p = two_product(a.hi, b.hi);
  return two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// Any 64-bit integer exactly, from its two halves.
Wide wide(std::int64_t x) noexcept {
  constexpr double two_32 = 4294967296.0;
  const auto high = static_cast<double>(x >> 32);
  const auto low = static_cast<double>(x & 0xffffffff);
  return two_sum(high * two_32, low);
}

// c · n!/nⁿ · 10^e for a positive finite c, in logarithms:
// ln(n!/nⁿ) = ln √(2πn) − n + the error of Stirling's formula. e·ln 10 − n
// is formed in Wide, where the two can cancel.
double final_scaling_stirling(double c, std::int64_t e, std::int64_t n) {
  const double en = static_cast<double>(n);
  const Wide scale = add(multiply(wide(e), Wide{ln10_hi, ln10_lo}), wide(-n));
  const double rest = ((tabulon::detail::constants::ln_sqrt_2pi + 0.5 * std::log(en)) +
                       tabulon::detail::special::stirlingError(en)) +
                      std::log(c);
  const Wide t = add(scale, Wide{rest, 0.0});
  // Beyond ±1024 the value is 0 or +∞ by t.hi alone, and t.lo, up to half
  // an ulp of t.hi, could be far from small.
  if (!(std::fabs(t.hi) < ln_beyond_doubles)) return std::exp(t.hi);
  return std::exp(t.hi) * (1.0 + t.lo);
}

// On a sorted copy, whose NaNs the sort puts last.
bool holds_nan(const std::vector<double>& xs) noexcept {
  return !xs.empty() && xs.back() != xs.back();
}

// Whether the rescale by 1e-140 is due: the centre element above 1e140.
bool rescale_due(const Matrix& m) {
  return m.rows() != 0 && m.cols() != 0 && m(m.rows() / 2, m.cols() / 2) > big;
}

// ksMatrixRescale of a product that no one else holds, scaled where it is.
KSMatrix rescaled(std::int64_t e, Matrix m) {
  if (!rescale_due(m)) return KSMatrix(e, std::move(m));
  m *= small;
  return KSMatrix(exponent_add(e, big_exponent), std::move(m));
}

KSMatrix power_from(const KSMatrix& a, std::int64_t n) {
  if (n == 1) return a;
  const KSMatrix half = power_from(a, n / 2);
  Matrix p = matrix::multiply(half.scaledMatrix(), half.scaledMatrix());
  const std::int64_t e = exponent_add(half.scaleExponent(), half.scaleExponent());
  if (n % 2 == 0) return rescaled(e, std::move(p));
  return rescaled(exponent_add(e, a.scaleExponent()), matrix::multiply(p, a.scaledMatrix()));
}

}  // namespace

namespace detail {

double one_sample_d(CdfRef f, Sample sample) {
  if (sample.empty()) return 0.0;
  const std::vector<double> xs = function::sort(sample);
  if (holds_nan(xs)) return nan;
  const double en = static_cast<double>(xs.size());
  double d = 0.0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double p = f.call(f.f, xs[i]);
    const double below = static_cast<double>(i) / en;
    const double above = static_cast<double>(i + 1) / en;
    const double t = ks_max(std::fabs(p - below), std::fabs(p - above));
    d = i == 0 ? t : ks_max(d, t);
  }
  return d;
}

std::optional<types::Test<types::Unit>> one_sample_test(CdfRef f, Sample xs) {
  if (xs.empty()) return std::nullopt;
  const double d = one_sample_d(f, xs);
  const double p = 1.0 - kolmogorovSmirnovProbability(static_cast<std::int64_t>(xs.size()), d);
  return std::optional<types::Test<types::Unit>>(std::in_place, tabulon::types::mkPValue(p), d,
                                                 types::Unit{});
}

}  // namespace detail

double kolmogorovSmirnov2D(Sample sample1, Sample sample2) {
  if (sample1.empty() || sample2.empty()) return 0.0;
  const std::vector<double> xs1 = function::sort(sample1);
  const std::vector<double> xs2 = function::sort(sample2);
  // A NaN compares neither way, so the merge would never move past it.
  if (holds_nan(xs1) || holds_nan(xs2)) return nan;
  const std::size_t n1 = xs1.size();
  const std::size_t n2 = xs2.size();
  const double en1 = static_cast<double>(n1);
  const double en2 = static_cast<double>(n2);
  std::size_t i1 = 0;
  std::size_t i2 = 0;
  double d = 0.0;
  while (i1 < n1 && i2 < n2) {
    const double x1 = xs1[i1];
    const double x2 = xs2[i2];
    if (x1 <= x2) {
      do ++i1;
      while (i1 < n1 && xs1[i1] == x1);
    }
    if (x2 <= x1) {
      do ++i2;
      while (i2 < n2 && xs2[i2] == x2);
    }
    const double dist = std::fabs(static_cast<double>(i1) / en1 - static_cast<double>(i2) / en2);
    if (d <= dist) d = dist;
  }
  return d;
}

double kolmogorovSmirnovProbability(std::int64_t n, double d) {
  // The matrix power only ends at n = 1.
  if (n <= 0) {
    raise(
        "Tabulon.Test.KolmogorovSmirnov.kolmogorovSmirnovProbability: "
        "sample size must be positive");
  }
  const double en = static_cast<double>(n);
  const double s = (en * d) * d;
  if (s > exact_s_max || (s > exact_s_max_large_n && n > small_n_max)) {
    const double c = ((closed_form_sqrt_coefficient / std::sqrt(en)) + closed_form_constant) +
                     closed_form_inverse_coefficient / en;
    const double q = std::exp(-(c * s));
    return 1.0 - (q + q);
  }
  // Below 0 the matrix would have fewer than one row; the probability of
  // D < d there is that at 0.
  if (d < 0) return 0.0;
  const double x = en * d;
  // s ≤ 7.24 bounds x by √(7.24·n), so k + 1 cannot overflow; NaN gives k = 1.
  const std::int64_t k = tabulon::detail::floor_to_int64(x) + 1;
  const double h = static_cast<double>(k) - x;
  const KSMatrix p = ksMatrixPower(KSMatrix(0, ksInitialMatrix(k, h)), n);
  const Matrix& m = p.scaledMatrix();
  return ksFinalScaling(m(k - 1, k - 1), p.scaleExponent(), n);
}

Matrix ksInitialMatrix(std::int64_t k, double h) {
  if (k < 1) raise("Tabulon.Test.KolmogorovSmirnov.ksInitialMatrix: k must be positive");
  if (k > max_k) throw std::length_error("Tabulon.Test.KolmogorovSmirnov: matrix too large");
  const Eigen::Index m = 2 * k - 1;
  Matrix hm(m, m);
  for (Eigen::Index i = 0; i < m; ++i) {
    for (Eigen::Index j = 0; j < m; ++j) hm(i, j) = j <= i + 1 ? 1.0 : 0.0;
  }
  for (Eigen::Index i = 0; i < m; ++i) {
    const double p = tabulon::detail::integer_power(h, i + 1);
    hm(i, 0) -= p;
    hm(m - 1, m - 1 - i) -= p;
  }
  if (h + h > 1) hm(m - 1, 0) += tabulon::detail::integer_power((h + h) - 1, m);
  // The i-th subdiagonal is divided once by (i + 1)!, a running product that
  // becomes +∞ beyond 170! and so sends those elements to 0.
  double f = 2.0;
  for (Eigen::Index i = 1; i < m; ++i) {
    for (Eigen::Index r = i; r < m; ++r) hm(r, r - i) /= f;
    f = f * static_cast<double>(i + 2);
  }
  return hm;
}

KSMatrix ksMatrixPower(const KSMatrix& a, std::int64_t n) {
  if (n < 1) raise("Tabulon.Test.KolmogorovSmirnov.ksMatrixPower: power must be positive");
  return power_from(a, n);
}

KSMatrix ksMatrixRescale(KSMatrix a) {
  if (!rescale_due(a.scaledMatrix())) return a;
  return KSMatrix(exponent_add(a.scaleExponent(), big_exponent), a.scaledMatrix() * small);
}

double ksFinalScaling(double c, std::int64_t e, std::int64_t n) {
  if (n > stepwise_scaling_max && c > 0 && c < inf) return final_scaling_stirling(c, e, n);
  const double en = static_cast<double>(n);
  double ss = c;
  for (std::int64_t i = 1; i <= n; ++i) {
    // Values the remaining steps cannot change: NaN and +∞ keep the
    // exponent, 0 and −∞ move it down by 140 at each step (a NaN d with a
    // huge n ends at once).
    if (ss != ss || ss == inf) break;
    if (ss == 0 || ss == -inf) {
      const std::int64_t left = n - i + 1;
      e = left > INT64_MAX / big_exponent ? INT64_MIN : exponent_add(e, -(left * big_exponent));
      break;
    }
    // A positive value stays finite and its exponent only falls: once the
    // final power of ten is 1/+∞, the result is 0.
    if (ss > 0 && e <= -ten_power_overflow) return 0.0;
    ss = (ss * static_cast<double>(i)) / en;
    if (ss < small) {
      ss = ss * big;
      e = exponent_add(e, -big_exponent);
    }
  }
  if (e > 0) return ss * tabulon::detail::integer_power(10.0, e);
  if (e < 0) {
    const std::int64_t j = e < -ten_power_cap ? ten_power_cap : -e;
    return ss * (1.0 / tabulon::detail::integer_power(10.0, j));
  }
  return ss;
}

double kolmogorovLimitCdf(double z) {
  if (z < 0) raise("kolmogorovSmirnov2D: internal error");
  if (z == 0) return 0.0;
  if (z < limit_series_switch) {
    const double y = std::exp(-(pi_sq_over_8 / (z * z)));
    // K(z) is then far below the smallest double; the series would give ∞·0.
    if (y == 0) return 0.0;
    double sum = y;
    for (const double power : odd_squares) sum = sum + std::pow(y, power);
    return (std::sqrt(-std::log(y)) * four_over_sqrt_pi) * sum;
  }
  const double x = std::exp(-((z + z) * z));
  const double t = (x - std::pow(x, two_squared)) + std::pow(x, three_squared);
  return 1.0 - (t + t);
}

std::optional<types::Test<types::Unit>> kolmogorovSmirnovTest2(Sample xs1, Sample xs2) {
  if (xs1.empty() || xs2.empty()) return std::nullopt;
  const double d = kolmogorovSmirnov2D(xs1, xs2);
  const double en1 = static_cast<double>(xs1.size());
  const double en2 = static_cast<double>(xs2.size());
  const double en = std::sqrt((en1 * en2) / (en1 + en2));
  const double z = d * ((en + two_sample_shift) + two_sample_slope / en);
  const double p = 1.0 - kolmogorovLimitCdf(z);
  return std::optional<types::Test<types::Unit>>(std::in_place, tabulon::types::mkPValue(p), z,
                                                 types::Unit{});
}

}  // namespace tabulon::test::kolmogorov_smirnov
