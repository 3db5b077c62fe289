#include "tabulon/distribution/poisson/internal.hpp"

#include <bit>      // std::bit_cast
#include <cmath>    // std::exp, std::floor, std::log, std::isinf
#include <cstdint>  // std::int64_t
#include <limits>   // std::numeric_limits
#include <span>     // std::span

#include "detail/constants.hpp"
#include "detail/integer_power.hpp"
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

// k! for k = 0 … 170, each the double nearest to it (exact up to 22!).
// clang-format off
constexpr double factorials[] = {
    1.0, 1.0, 2.0, 6.0, 24.0, 120.0, 720.0, 5040.0, 40320.0, 362880.0, 3628800.0, 39916800.0,
    479001600.0, 6227020800.0, 87178291200.0, 1307674368000.0, 20922789888000.0,
    355687428096000.0, 6402373705728000.0, 1.21645100408832e+17, 2.43290200817664e+18,
    5.109094217170944e+19, 1.1240007277776077e+21, 2.585201673888498e+22, 6.204484017332394e+23,
    1.5511210043330986e+25, 4.0329146112660565e+26, 1.0888869450418352e+28,
    3.0488834461171387e+29, 8.841761993739702e+30, 2.6525285981219107e+32, 8.222838654177922e+33,
    2.631308369336935e+35, 8.683317618811886e+36, 2.9523279903960416e+38, 1.0333147966386145e+40,
    3.7199332678990125e+41, 1.3763753091226346e+43, 5.230226174666011e+44, 2.0397882081197444e+46,
    8.159152832478977e+47, 3.345252661316381e+49, 1.40500611775288e+51, 6.041526306337383e+52,
    2.658271574788449e+54, 1.1962222086548019e+56, 5.502622159812089e+57, 2.5862324151116818e+59,
    1.2413915592536073e+61, 6.082818640342675e+62, 3.0414093201713376e+64, 1.5511187532873822e+66,
    8.065817517094388e+67, 4.2748832840600255e+69, 2.308436973392414e+71, 1.2696403353658276e+73,
    7.109985878048635e+74, 4.0526919504877214e+76, 2.3505613312828785e+78, 1.3868311854568984e+80,
    8.32098711274139e+81, 5.075802138772248e+83, 3.146997326038794e+85, 1.98260831540444e+87,
    1.2688693218588417e+89, 8.247650592082472e+90, 5.443449390774431e+92, 3.647111091818868e+94,
    2.4800355424368305e+96, 1.711224524281413e+98, 1.1978571669969892e+100,
    8.504785885678623e+101, 6.1234458376886085e+103, 4.4701154615126844e+105,
    3.307885441519386e+107, 2.48091408113954e+109, 1.8854947016660504e+111,
    1.4518309202828587e+113, 1.1324281178206297e+115, 8.946182130782976e+116,
    7.156945704626381e+118, 5.797126020747368e+120, 4.753643337012842e+122,
    3.945523969720659e+124, 3.314240134565353e+126, 2.81710411438055e+128,
    2.4227095383672734e+130, 2.107757298379528e+132, 1.8548264225739844e+134,
    1.650795516090846e+136, 1.4857159644817615e+138, 1.352001527678403e+140,
    1.2438414054641308e+142, 1.1567725070816416e+144, 1.087366156656743e+146,
    1.032997848823906e+148, 9.916779348709496e+149, 9.619275968248212e+151,
    9.426890448883248e+153, 9.332621544394415e+155, 9.332621544394415e+157, 9.42594775983836e+159,
    9.614466715035127e+161, 9.90290071648618e+163, 1.0299016745145628e+166,
    1.081396758240291e+168, 1.1462805637347084e+170, 1.226520203196138e+172,
    1.324641819451829e+174, 1.4438595832024937e+176, 1.588245541522743e+178,
    1.7629525510902446e+180, 1.974506857221074e+182, 2.2311927486598138e+184,
    2.5435597334721877e+186, 2.925093693493016e+188, 3.393108684451898e+190,
    3.969937160808721e+192, 4.684525849754291e+194, 5.574585761207606e+196,
    6.689502913449127e+198, 8.094298525273444e+200, 9.875044200833601e+202,
    1.214630436702533e+205, 1.506141741511141e+207, 1.882677176888926e+209,
    2.372173242880047e+211, 3.0126600184576594e+213, 3.856204823625804e+215,
    4.974504222477287e+217, 6.466855489220474e+219, 8.47158069087882e+221,
    1.1182486511960043e+224, 1.4872707060906857e+226, 1.9929427461615188e+228,
    2.6904727073180504e+230, 3.659042881952549e+232, 5.012888748274992e+234,
    6.917786472619489e+236, 9.615723196941089e+238, 1.3462012475717526e+241,
    1.898143759076171e+243, 2.695364137888163e+245, 3.854370717180073e+247,
    5.5502938327393044e+249, 8.047926057471992e+251, 1.1749972043909107e+254,
    1.727245890454639e+256, 2.5563239178728654e+258, 3.80892263763057e+260,
    5.713383956445855e+262, 8.62720977423324e+264, 1.3113358856834524e+267,
    2.0063439050956823e+269, 3.0897696138473508e+271, 4.789142901463394e+273,
    7.471062926282894e+275, 1.1729568794264145e+278, 1.853271869493735e+280,
    2.9467022724950384e+282, 4.7147236359920616e+284, 7.590705053947219e+286,
    1.2296942187394494e+289, 2.0044015765453026e+291, 3.287218585534296e+293,
    5.423910666131589e+295, 9.003691705778438e+297, 1.503616514864999e+300,
    2.5260757449731984e+302, 4.269068009004705e+304, 7.257415615307999e+306,
};
// clang-format on

// e^(−λ)·λ^x/x! for a whole x in 1 … 170 and a normal λ ≤ 700 as that
// product, or 0 where a factor leaves the normal doubles. The power is taken
// of λ's mantissa f in [1, 2), so f^x/x! lies between 1/170! and 2^170, and
// scaled by λ's power of two afterwards; its squarings are off by at most x/2
// units in the last place (2e-14 at 170). The saddle-point form's deviance
// term is as large as the exponent it stands for (up to 745) and rounds at
// that scale, and it costs a logarithm in long double.
double direct_mass(double lambda, double x) {
  const auto k = static_cast<std::int64_t>(x);
  const auto bits = std::bit_cast<std::uint64_t>(lambda);
  const double f = std::bit_cast<double>((bits & 0x000f'ffff'ffff'ffffULL) | 0x3ff0'0000'0000'0000ULL);
  const std::int64_t scale = (static_cast<std::int64_t>(bits >> 52) - 1023) * k;
  if (scale < -1022 || scale > 1023) return 0.0;
  const double two_scale = std::bit_cast<double>(static_cast<std::uint64_t>(scale + 1023) << 52);
  const double t = (tabulon::detail::integer_power(f, k) / factorials[k]) * two_scale;
  if (!(t >= smallest_normal)) return 0.0;
  const double r = t * std::exp(-lambda);
  return r >= smallest_normal ? r : 0.0;
}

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
  if (x <= 170.0 && lambda <= 700.0 && x == std::floor(x)) {
    const double r = direct_mass(lambda, x);
    if (r > 0.0) return r;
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
