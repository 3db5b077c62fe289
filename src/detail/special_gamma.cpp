#include "detail/special.hpp"

// The gamma family: ln Γ, ψ and the regularised incomplete gamma ratio, by
// Boost.Math except where the ratio is our own. From moderate shapes on:
// Temme's expansion near the mean, the series of P and the continued
// fraction of Q in the tails, all on one deviance carried to twice the
// doubles' digits. Below them, at shapes 1 and ½ the closed forms, and
// below the mean at small shapes (and at the half shapes, whole ones
// included) the series of P with its prefix from pow, exp and 1/Γ(1 + a).

#include <array>    // std::array
#include <cmath>    // std::erfc, std::exp, std::floor, std::fma, std::frexp, std::log1p, ...
#include <cstddef>  // std::size_t
#include <numbers>  // std::numbers::ln2

#include <boost/math/special_functions/digamma.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include "detail/atanh_series.hpp"
#include "detail/boost_policy.hpp"
#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special {

using internal::atanh_tail;
using internal::check_shape;
using internal::guarded;
using internal::inf;
using internal::moderate_gamma_shape;
using internal::nan;
using internal::show;

namespace {

using constants::ln_sqrt_2pi;
using constants::sqrt_2pi;

// 1/√π.
constexpr double inv_sqrt_pi = 0.5641895835477563;

bool is_nonpositive_integer(double x) { return x <= 0.0 && std::floor(x) == x; }

// Uniform asymptotic expansion of the incomplete gamma ratio for a large
// shape (Temme): with λ = x/a and η = sign(λ − 1)·√(2(λ − 1 − ln λ)),
//   P(a, x) = ½·erfc(−η·√(a/2)) − e^(−aη²/2)/√(2πa) · Σ_k c_k(η)/a^k.
// a·η²/2 is the deviance a·ln(a/x) + x − a. The c_k are kept as Taylor
// series in η (exact rationals from the recursion
// c_k = c'_(k−1)/η + (−1)^k·g_k/(λ − 1), g_k those of Stirling's series,
// rounded to double). They serve up to |η| = temme_eta, where the series
// shrink by about 0.14 per term; five c_k leave a relative error of 6e-15
// at a = 120 (measured against mpmath), below 1e-18 from a = 1e4.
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

// Σ c_i·x^i, as E(x²) + x·O(x²) over the even and odd coefficients: two
// chains of half the length, which the processor runs side by side.
template <std::size_t N>
double polynomial(const std::array<double, N>& c, double x) {
  const double x2 = x * x;
  constexpr std::size_t top_even = (N - 1) / 2 * 2;
  constexpr std::size_t top_odd = (N - 2) / 2 * 2 + 1;
  double even = c[top_even];
  double odd = c[top_odd];
  for (std::size_t i = top_even; i >= 2; i -= 2) even = even * x2 + c[i - 2];
  for (std::size_t i = top_odd; i >= 3; i -= 2) odd = odd * x2 + c[i - 2];
  return even + x * odd;
}

// A value as the unevaluated sum hi + lo, |lo| within an ulp of hi.
using Split = internal::Pair;
using internal::two_sum;

// ln r as hi + lo, for a normal r > 0 given as r + r_err: with r = 2^e·m,
// m in [√½, √2), ln m = 2·atanh w, w = (m − 1)/(m + 1), |w| < 0.18, whose
// series past its first term 2w is below 1.1% of it.
Split log_split(double r, double r_err) {
  constexpr double sqrt_half = 0.7071067811865476;
  constexpr double ln2_hi = 0.6931471805599453;
  constexpr double ln2_lo = 2.3190468138462996e-17;
  int e = 0;
  double m = std::frexp(r, &e);
  if (m < sqrt_half) {
    m *= 2.0;
    --e;
  }
  const double num = m - 1.0;  // exact
  const auto [den, den_err] = two_sum(m, 1.0);
  const double w = num / den;
  const double w_err = (std::fma(-w, den, num) - w * den_err) / den;
  const double w2 = w * w;
  const double tail = atanh_tail(w2, 1);  // Σ_(j≥1) w^(2j)/(2j + 1)
  const double scaled = e;
  const double p = scaled * ln2_hi;
  const double p_err = std::fma(scaled, ln2_hi, -p) + scaled * ln2_lo;
  const auto [h1, e1] = two_sum(p, 2.0 * w);
  const auto [h2, e2] = two_sum(h1, 2.0 * w * tail);
  return two_sum(h2, (e1 + e2) + (p_err + 2.0 * w_err + r_err / r));
}

// The deviance a·ln(a/x) + x − a, beyond 4 to about a tenth of an ulp.
// Far in the tails it decides the ratio's digits (e^−dev at dev = 700
// moves by 7e-14 an ulp of dev), and in doubles, by its series or its
// closed form, it was off by up to a few ulps. With S = a + x, d = a − x
// and v = d/S, ln(a/x) = 2·atanh v gives
//   dev = d·v + 2a·v³/3 + 2a·v⁵·(1/5 + v²/7 + …);
// the first two terms carry the roundings of S and v along, the rest is
// below 1% of the whole. Where |v| > ¼ the closed form, whose terms cancel
// there to a fifth at most, takes a·ln(a/x) from log_split.
Split gamma_deviance(double a, double x) {
  // Beyond these the deviance is far above 750 anyway, or a·x overflows.
  if (!(x > 0x1p-900 * a && x < 0x1p900 * a) || a > 1e300) return {bd0(a, x), 0.0};
  if (!(x > 0.6 * a && x < (5.0 / 3.0) * a)) {
    const double r = a / x;
    const Split log_r = log_split(r, std::fma(-r, x, a) / x);
    const double prod = a * log_r.hi;
    const double prod_err = std::fma(a, log_r.hi, -prod) + a * log_r.lo;
    const auto [t, t_err] = two_sum(x, -a);
    const auto [h, e] = two_sum(prod, t);
    return two_sum(h, e + (prod_err + t_err));
  }
  const double d = a - x;  // exact: x is within a factor 2 of a
  const auto [s, s_err] = two_sum(a, x);
  const double v = d / s;
  const double lin = d * v;
  const double u = v * v;
  const double w = (2.0 * a) * v;
  // Up to a deviance of 4 (2.8 standard deviations) the roundings move the
  // ratio by 7e-16 at most; they are left as they fall.
  if (lin < 4.0) return {lin + w * atanh_tail(u, 1), 0.0};
  const double v_err = (std::fma(-v, s, d) - v * s_err) / s;
  const double lin_err = std::fma(d, v, -lin) + d * v_err;
  const double u_err = std::fma(v, v, -u) + 2.0 * v * v_err;
  const double w_err = std::fma(2.0 * a, v, -w) + 2.0 * a * v_err;
  const double cube = w * u;  // 2a·v³
  const double cube_err = std::fma(w, u, -cube) + (w * u_err + w_err * u);
  const double third = cube / 3.0;
  const double third_err = (std::fma(-third, 3.0, cube) + cube_err) / 3.0;
  const double rest = cube * atanh_tail(u, 2);  // Σ_(j≥2) 2a·v^(2j+1)/(2j + 1)
  const auto [h1, e1] = two_sum(lin, third);
  const auto [h2, e2] = two_sum(h1, rest);
  return two_sum(h2, ((e1 + e2) + (lin_err + third_err)));
}

// Up to this |η| the ratio comes from Temme's expansion; beyond it (at
// shapes below 6000, where |η| reaches it before e^−750) from the series
// of P or the fraction of Q. The Taylor series of the c_k lose
// nothing up to here (they shrink by about η/3.5 a term).
constexpr double temme_eta = 0.5;

// P(a, x) = D·Σ_k x^k/((a + 1)…(a + k)) with D = x^a·e^(−x)/Γ(a + 1): the
// sum, for x < a, where its terms shrink by x/(a + k) < 1.
double lower_series(double a, double x) {
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 100000; ++k) {
    term *= x / (a + k);
    sum += term;
    if (term <= 0x1p-56 * sum) break;
  }
  return sum;
}

// 1/Γ(1 + z) for |z| ≤ ½: the Taylor series of the entire function,
// from mpmath at 50 digits; the first term left out is below 1e-19·2^−21.
// clang-format off
constexpr std::array<double, 22> rgamma_1p = {
    1.0, 0.5772156649015329, -0.6558780715202539,
    -0.04200263503409524, 0.16653861138229148, -0.04219773455554433,
    -0.009621971527876973, 0.0072189432466631, -0.0011651675918590652,
    -0.00021524167411495098, 0.0001280502823881162, -2.013485478078824e-05,
    -1.2504934821426706e-06, 1.133027231981696e-06, -2.056338416977607e-07,
    6.116095104481416e-09, 5.002007644469223e-09, -1.18127457048702e-09,
    1.0434267116911005e-10, 7.782263439905071e-12, -3.696805618642206e-12,
    5.100370287454476e-13
};
// clang-format on

// 1/Γ(1 + j/2) for j = 0 … 240, rounded to double from mpmath at 50
// digits: the shapes of the chi-squared distribution and of the Poisson
// tails.
// clang-format off
constexpr std::array<double, 241> rgamma_1p_halves = {
    1.0, 1.1283791670955126, 1.0, 0.7522527780636751,
    0.5, 0.30090111122547003, 0.16666666666666666, 0.08597174606442,
    0.041666666666666664, 0.01910483245876, 0.008333333333333333, 0.0034736059015927274,
    0.001388888888888889, 0.0005344009079373427, 0.0001984126984126984, 7.125345439164569e-05,
    2.48015873015873e-05, 8.38275934019361e-06, 2.7557319223985893e-06, 8.823957200203801e-07,
    2.755731922398589e-07, 8.403768762098858e-08, 2.505210838544172e-08, 7.307625010520746e-09,
    2.08767569878681e-09, 5.846100008416597e-10, 1.6059043836821613e-10, 4.330444450678961e-11,
    1.1470745597729725e-11, 2.986513414261352e-12, 7.647163731819816e-13, 1.9267828479105497e-13,
    4.779477332387385e-14, 1.1677471805518484e-14, 2.8114572543455206e-15, 6.672841031724848e-16,
    1.5619206968586225e-16, 3.606941098229647e-17, 8.22063524662433e-18, 1.8497133837075115e-18,
    4.110317623312165e-19, 9.022992115646397e-20, 1.9572941063391263e-20, 4.196740518905301e-21,
    8.896791392450574e-22, 1.8652180084023562e-22, 3.868170170630684e-23, 7.937097908095133e-24,
    1.6117375710961184e-24, 3.239631799222503e-25, 6.446950284384474e-26, 1.2704438428323542e-26,
    2.4795962632247976e-27, 4.794127708801336e-28, 9.183689863795546e-29, 1.7433191668368497e-29,
    3.279889237069838e-30, 6.116909357322279e-31, 1.1309962886447716e-31, 2.0735285957024674e-32,
    3.7699876288159054e-33, 6.798454412139238e-34, 1.216125041553518e-34, 2.1582394959172183e-35,
    3.8003907548547434e-36, 6.640736910514518e-37, 1.151633562077195e-37, 1.9823095255267216e-38,
    3.387157535521162e-39, 5.745824711671657e-40, 9.67759295863189e-41, 1.6185421723018752e-41,
    2.6882202662866363e-42, 4.434362115895549e-43, 7.265460179153071e-44, 1.182496564238813e-44,
    1.911963205040282e-45, 3.0714196473735403e-46, 4.902469756513544e-47, 7.775745942717823e-48,
    1.2256174391283858e-48, 1.91993726980687e-49, 2.9893108271424046e-50, 4.626354867004506e-51,
    7.117406731291439e-52, 1.0885540863540014e-52, 1.6552108677421951e-53, 2.5024231870206928e-54,
    3.7618428812322616e-55, 5.623422892181332e-56, 8.359650847182804e-57, 1.2359171191607324e-57,
    1.817315401561479e-58, 2.657886277765016e-59, 3.866628513960594e-60, 5.595550058452665e-61,
    8.055476070751236e-62, 1.153721661536632e-62, 1.643974708316579e-63, 2.3307508313871353e-64,
    3.287949416633158e-65, 4.6153481809646245e-66, 6.446959640457172e-67, 8.961841128086649e-68,
    1.2397999308571486e-68, 1.7070173577307903e-69, 2.3392451525606576e-70, 3.190686649964094e-71,
    4.331935467704922e-72, 5.85447091736531e-73, 7.876246304918039e-74, 1.0548596247505063e-74,
    1.4064725544496498e-75, 1.8670081853991262e-76, 2.4674957095607893e-77, 3.2469707572158717e-78,
    4.254302947518602e-79, 5.550377362762174e-80, 7.2106829618959365e-81, 9.328365315566679e-82,
    1.2017804936493226e-82, 1.541878564556476e-83, 1.9701319568021682e-84, 2.5071196171650015e-85,
    3.1776321883905942e-86, 4.0113913874640022e-87, 5.043860616493007e-88, 6.317151791281894e-89,
    7.881032213270323e-90, 9.794033784933168e-91, 1.2124664943492804e-91, 1.4952723335775829e-92,
    1.8370704459837581e-93, 2.248529824928696e-94, 2.74189618803546e-95, 3.3311552961906607e-96,
    4.0322002765227353e-97, 4.863000432395125e-98, 5.843768516699616e-99, 6.997122924309533e-100,
    8.34824073814231e-101, 9.924997055758203e-102, 1.1758085546679308e-102, 1.3881114763298185e-103,
    1.633067437038793e-104, 1.914636519075612e-105, 2.2370786808750587e-106, 2.6049476450008323e-107,
    3.023079298479809e-108, 3.4965740201353455e-109, 4.030772397973079e-110, 4.631223867728934e-111,
    5.30364789206984e-112, 6.053887408795992e-113, 6.887854405285506e-114, 7.811467624252894e-115,
    8.830582570878855e-116, 9.950914171022795e-117, 1.117795262136564e-117, 1.2516873171097854e-118,
    1.397244077670705e-119, 1.554891077155013e-120, 1.7249926884823517e-121, 1.9078418124601387e-122,
    2.103649620100429e-123, 2.3125355302547135e-124, 2.53451761457883e-125, 2.769503629047561e-126,
    3.0172828744986073e-127, 3.27751908763025e-128, 3.5497445582336554e-129, 3.833355658047076e-130,
    4.127609951434483e-131, 4.431625038204712e-132, 4.7443792545223946e-133, 5.064714329376814e-134,
    5.3913400619572666e-135, 5.7228410501432926e-136, 6.057685462873333e-137, 6.394235810215969e-138,
    6.730761625414815e-139, 7.065453933940297e-140, 7.396441346609687e-141, 7.721807578076828e-142,
    8.039610159358355e-143, 8.347900084407381e-144, 8.64474210683694e-145, 8.928235384392921e-146,
    9.196534156209511e-147, 9.44786813163272e-148, 9.680562269694223e-149, 9.893055635217508e-150,
    1.0083919030931482e-150, 1.0251871124577728e-151, 1.039579281539328e-152, 1.0514739614951516e-153,
    1.0607951852442122e-154, 1.067486255325027e-155, 1.071510288125467e-156, 1.0728505078643488e-157,
    1.071510288125467e-158, 1.0675129431486058e-159, 1.0609012753717494e-160, 1.0517368898015821e-161,
    1.0400992895801465e-162, 1.0260847705381288e-163, 1.0098051355147053e-164, 9.913862517276608e-166,
    9.709664764564474e-167, 9.48694977729819e-168, 9.24729977577569e-169, 8.992369457154681e-170,
    8.723867712995935e-171, 8.443539396389372e-172, 8.153147395323303e-173, 7.85445525245523e-174,
    7.54921055122528e-175, 7.239129264935695e-176, 6.92588123965622e-177, 6.611076954279174e-178,
    6.296255672414745e-179, 5.982875071745859e-180, 5.672302407580852e-181, 5.3658072392339546e-182,
    5.064555721054332e-183, 4.769606434874626e-184, 4.4819077177471965e-185, 4.202296418391741e-186,
    3.9314979980238567e-187, 3.670127876324665e-188, 3.4186939113250927e-189, 3.1775998929217876e-190,
    2.9471499235561144e-191, 2.7275535561560407e-192, 2.5189315585949697e-193, 2.3213221754519496e-194,
    2.1346877615211607e-195, 1.9589216670480588e-196, 1.7938552617824882e-197, 1.639264993345656e-198,
    1.49487938481874e-199
};
// clang-format on

// Up to this shape (and at the halves up to 120) P below the mean is its
// series with the prefix formed in pieces (below).
constexpr double series_shape = 10.0;

// 1/Γ(1 + a) for 0 < a ≤ 120 that is a half-integer or at most
// series_shape: a = n + z, |z| ≤ ½, by Γ(1 + a) = Γ(1 + z)·(1 + z)…(n + z),
// a rounding a factor.
double rgamma_1p_of(double a) {
  const double twice = a + a;
  if (twice == std::floor(twice)) return rgamma_1p_halves[static_cast<std::size_t>(twice)];
  const double n = std::floor(a + 0.5);
  const double z = a - n;  // exact
  const double r = polynomial(rgamma_1p, z);
  if (n == 0.0) return r;
  double prod = 1.0 + z;
  for (double j = 2.0; j <= n; j += 1.0) prod *= z + j;
  return r / prod;
}

// P(a, x) for x < a at the shapes of rgamma_1p_of, or a negative value
// where its prefix would leave the normal doubles. The prefix
// x^a·e^(−x)/Γ(a + 1) is the product of pow, exp and the reciprocal, each
// to an ulp or so: in the form e^(a·ln x − x − ln Γ(a + 1)) the rounding of
// an exponent up to 700 in size would cost 1e-13 of it.
double small_lower_gamma(double a, double x) {
  const double power = std::pow(x, a);
  if (!(power >= 0x1p-1000)) return -1.0;
  return ((power * std::exp(-x)) * rgamma_1p_of(a)) * lower_series(a, x);
}

}  // namespace

double internal::upper_gamma_fraction(double a, double x, double tolerance) {
  // By the modified Lentz method: the convergents as running products, their
  // partial denominators x + 2k + 1 − a positive for x > a.
  constexpr double tiny = 1e-300;
  double b = x + 1.0 - a;
  double c = 1.0 / tiny;
  double d = 1.0 / b;
  double f = d;
  for (int k = 1; k <= 10000; ++k) {
    const double an = k * (a - k);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double step = d * c;
    f *= step;
    if (std::fabs(step - 1.0) <= tolerance) return f;
  }
  return nan;
}

double internal::incomplete_gamma_large(double a, double x, bool upper, double* density) {
  const Split dev = gamma_deviance(a, x);  // a·η²/2
  if (density != nullptr) *density = 0.0;
  if (dev.hi > 750.0) return (x < a) != upper ? 0.0 : 1.0;
  const double root_2pi_a = sqrt_2pi * std::sqrt(a);
  // e^(−dev)·g; among the subnormals (from dev = 708) rounded only once,
  // so that the ratio keeps falling there as x moves away from a.
  const auto tilted = [&dev](double g) {
    if (dev.hi < 700.0) return std::exp(-dev.hi) * (g * (1.0 - dev.lo));
    const double half = std::exp(-0.5 * dev.hi);
    return (half * (g * (1.0 - dev.lo))) * half;
  };
  // x^(a−1)·e^(−x)/Γ(a), with Γ(a) in Stirling's form.
  if (density != nullptr) *density = tilted(std::exp(-stirlingError(a)) / root_2pi_a * a / x);
  // The tail on x's side, and the other one as its complement: the sum
  // that gives the tail near 1 wobbles by an ulp as x grows.
  const auto from_small = [upper, x, a](double small) {
    return (x < a) != upper ? small : 1.0 - small;
  };
  if (2.0 * dev.hi > temme_eta * temme_eta * a) {
    const double factor = std::exp(-stirlingError(a)) / root_2pi_a;  // D·e^dev
    return from_small(x < a ? tilted(factor * lower_series(a, x))
                            : tilted(factor * a * upper_gamma_fraction(a, x)));
  }
  const double root = std::sqrt(dev.hi);  // |η|·√(a/2)
  const double eta = (x < a ? -root : root) * std::sqrt(2.0 / a);
  const double ia = 1.0 / a;
  // The c_k/a^k left out at the larger shapes are below 1e-18 of c_0.
  const double c0 = polynomial(temme_c0, eta);
  const double c1 = polynomial(temme_c1, eta);
  const double c2 = a < 1e8 ? polynomial(temme_c2, eta) : 0.0;
  double s = 0.0;
  if (a < 1e4) {
    const double c34 = polynomial(temme_c3, eta) + ia * polynomial(temme_c4, eta);
    s = c0 + ia * (c1 + ia * (c2 + ia * c34));
  } else if (a < 2e5) {
    s = c0 + ia * (c1 + ia * (c2 + ia * polynomial(temme_c3, eta)));
  } else {
    s = c0 + ia * (c1 + ia * c2);
  }
  if (x < a) s = -s;
  // The small tail is ½·erfc(√dev) ± e^(−dev)·s/√(2πa). Far out, erfc is
  // e^(−dev) times its asymptotic series in 1/(2·dev), whose terms shrink
  // by (2k − 1)/(2·dev) at most.
  if (dev.hi >= 500.0) {
    const double step = 0.5 / dev.hi;
    double term = 1.0;
    double series = 1.0;
    for (int k = 1; k < 30; ++k) {
      term *= -(2 * k - 1) * step;
      const double next = series + term;
      if (next == series) break;
      series = next;
    }
    return from_small(tilted(0.5 * inv_sqrt_pi / root * series + s / root_2pi_a));
  }
  // erfc at √dev rounded to doubles would carry 2·dev times the rounding
  // of the root (1e-13 at dev = 500): the root's residue δ moves it back,
  // erfc(r + δ) = erfc(r) − (2/√π)·e^(−dev)·δ.
  const double residue = root > 0.0 ? (std::fma(-root, root, dev.hi) + dev.lo) / (2.0 * root) : 0.0;
  return from_small(0.5 * std::erfc(root) + tilted(s / root_2pi_a - residue * inv_sqrt_pi));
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
  return a >= moderate_gamma_shape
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
  if (a >= moderate_gamma_shape && x > 0.0) return internal::incomplete_gamma_large(a, x);
  // Closed forms: 1 − e^(−x) and erf √x.
  if (a == 1.0) return -std::expm1(-x);
  if (a == 0.5) return std::erf(std::sqrt(x));
  if (x < a && x > 0.0 && (a <= series_shape || (a + a == std::floor(a + a) && x < 0.5 * a))) {
    const double p = small_lower_gamma(a, x);
    if (p >= 0.0) return p;
  }
  return guarded("incompleteGamma", [a, x] { return boost::math::gamma_p(a, x, BoostPolicy()); });
}

double digamma(double x) {
  if (std::isnan(x)) return x;
  if (x == inf) return inf;
  if (x == -inf || is_nonpositive_integer(x)) return nan;
  return guarded("digamma", [x] { return boost::math::digamma(x, BoostPolicy()); });
}

}  // namespace tabulon::detail::special
