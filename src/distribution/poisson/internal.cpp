#include "tabulon/distribution/poisson/internal.hpp"

#include <cmath>   // std::exp, std::log, std::isinf
#include <limits>  // std::numeric_limits
#include <span>    // std::span

#include "detail/constants.hpp"
#include "detail/special.hpp"

namespace tabulon::distribution::poisson::internal {
namespace {

namespace sf = tabulon::detail::special;

using tabulon::detail::constants::smallest_normal;

// Coefficients of λ^−1, λ^−2, … of the two asymptotic series of the
// entropy on each interval of λ: A bounds it from above, A − B from below.
// 10 < λ ≤ 12
// clang-format off
constexpr double a0[] = {
    0.08333333333333333, 0.041666666666666664, -0.5722222222222222, -0.325,
    -0.004761904761904762};
constexpr double b0[] = {
    0.0, 0.0, 0.0, -26.25, -210.0, -126.38888888888889, -7.9523809523809526,
    -0.013888888888888888};
// 12 < λ ≤ 18
constexpr double a1[] = {
    0.08333333333333333, 0.041666666666666664, 0.05277777777777778, 0.1125,
    -15.407539682539683, -74.2609126984127, -28.992460317460317, -1.148611111111111,
    -0.00101010101010101};
constexpr double b1[] = {
    0.0, 0.0, 0.0, 0.0, 0.0, -1732.5, -45045.0, -116558.75, -59101.77777777778,
    -5628.7, -57.18181818181818, -0.00641025641025641};
// 18 < λ ≤ 24
constexpr double a2[] = {
    0.08333333333333333, 0.041666666666666664, 0.05277777777777778, 0.1125,
    0.34246031746031746, 1.3640873015873016, -1199.8257936507937, -21075.06527777778,
    -39029.547306397304, -14339.099242424243, -970.9555611055611, -6.494780219780219,
    -0.0003663003663003663};
constexpr double b2[] = {
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -253378.125, -15315300.0, -105252147.0,
    -178127950.0, -85977141.25, -10929270.0, -265796.35714285716, -513.9333333333333,
    -0.003676470588235294};
// 24 < λ ≤ 30
constexpr double a3[] = {
    0.08333333333333333, 0.041666666666666664, 0.05277777777777778, 0.1125,
    0.34246031746031746, 1.3640873015873016, 6.736706349206349, 39.77847222222222,
    -191167.64452861954, -8429967.153409092, -44003782.71250555, -57471556.33575244,
    -21451580.341926128, -2083523.7725198413, -37195.21505991285, -47.90257352941177,
    -0.0001719986240110079};
constexpr double b3[] = {
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -65472907.5, -7638505875.0,
    -109564060856.25, -435477637540.0, -592087745654.1666, -285870572368.3333,
    -45471246330.583336, -1931563509.3333333, -13769870.452380951, -5255.962406015037,
    -0.002380952380952381};
// λ > 30
constexpr double a4[] = {
    0.08333333333333333, 0.041666666666666664, 0.05277777777777778, 0.1125,
    0.34246031746031746, 1.3640873015873016, 6.736706349206349, 39.77847222222222,
    273.6054713804714, 2149.721590909091, -52061718.96250555, -4673501659.5440855,
    -53065591251.75859, -169362621292.19513, -186060984356.75726, -72525405600.52757,
    -9226308775.237568, -306396856.8284252, -1626357.8559011165, -414.45443722943725,
    -9.410878976096367e-05};
constexpr double b4[] = {
    0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -26352845268.75,
    -5270569053750.0, -136454028883672.5, -1051953238104769.0, -3069646061251144.5,
    -3683261873403112.0, -1820639579434008.8, -347362037754732.0, -22058854524345.21,
    -349634162808.17145, -769408260.0454545, -43296.006451612906,
    -0.0016666666666666668};
// clang-format on

// x ≤ λ·m, without forming λ·m where the outcome is known: it is subnormal
// for λ < 1, and a subnormal product costs a hundred cycles. λ·m is at
// least 0 for λ ≥ 0, below 4 for every finite λ and below m for λ < 1.
bool at_or_below(double x, double lambda) {
  if (x == 0.0 && lambda >= 0.0) return true;
  if (x > 4.0) return false;
  if (lambda < 1.0 && x > smallest_normal) return false;
  return x <= lambda * smallest_normal;
}

double power_series(std::span<const double> coef, double y) {
  // Powers by repeated multiplication, terms added from the lowest power up.
  double power = y;
  double sum = power * coef[0];
  for (std::size_t i = 1; i < coef.size(); ++i) {
    power = power * y;
    sum = sum + power * coef[i];
  }
  return sum;
}

double asymptotic_entropy(double lambda, std::span<const double> a, std::span<const double> b) {
  const double y = 1.0 / lambda;
  const double upper =
      (0.5 * std::log(lambda) + tabulon::detail::constants::half_ln_2pi_e) - power_series(a, y);
  return upper + 0.5 * power_series(b, y);
}

double direct_entropy(double lambda) {
  const double threshold = lambda * -2.220446049250313e-16;
  const auto term = [lambda](double k) {
    const double p = probability(lambda, k);
    return p * std::log(p);  // NaN where p is 0
  };
  double k = 0.0;
  double t = term(k);
  // Leading terms that are not below the threshold are skipped. For
  // 0 < λ ≤ 10 the term at k = 0 or k = 1 is already below it.
  while (!(t < threshold)) {
    k += 1.0;
    t = term(k);
  }
  double sum = 0.0;
  while (t < threshold) {
    sum += t;
    k += 1.0;
    t = term(k);
  }
  return -sum;
}

}  // namespace

double probability(double lambda, double x) {
  if (lambda == 0.0) {
    if (x == 0.0) return 1.0;
    if (x == 1.0) return 0.0;
  }
  if (std::isinf(lambda)) return 0.0;
  if (x < 0.0) return 0.0;
  if (at_or_below(x, lambda)) return std::exp(-lambda);
  // x·m is subnormal for x < 1, and then below m.
  if ((x >= 1.0 || lambda < smallest_normal) && lambda < x * smallest_normal) {
    return std::exp((-lambda + x * std::log(lambda)) - sf::logGamma(x + 1.0));
  }
  return sf::poissonTerm(x, lambda);
}

double poissonEntropy(double lambda) {
  if (lambda == 0.0) return 0.0;
  // Every term of the direct sum is NaN for a negative rate, so it would
  // never end; there is no entropy to give.
  if (lambda < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (lambda <= 10.0) return direct_entropy(lambda);
  if (lambda <= 12.0) return asymptotic_entropy(lambda, a0, b0);
  if (lambda <= 18.0) return asymptotic_entropy(lambda, a1, b1);
  if (lambda <= 24.0) return asymptotic_entropy(lambda, a2, b2);
  if (lambda <= 30.0) return asymptotic_entropy(lambda, a3, b3);
  return asymptotic_entropy(lambda, a4, b4);
}

}  // namespace tabulon::distribution::poisson::internal
