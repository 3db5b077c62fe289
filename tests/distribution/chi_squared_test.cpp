/*
 * Checks the chi-squared distribution against reference values from R and mpmath, closed forms and
 * exact edge results. Distributions are built with chiSquared, which throws for a bad number of
 * degrees of freedom, or chiSquaredE, whose result is then empty, and are queried through members
 * or the free functions in td. Exact results are compared with EXPECT_BITS, while computed ones
 * get a tolerance fitted to how the value loses digits. Random draws use a fixed seed, and the
 * text, JSON and binary forms are checked both for round trips and for refusing a number of
 * degrees of freedom that is not positive.
 */
#include "tabulon/distribution/chi_squared.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "scripted_gen.hpp"
#include "tabulon/binary.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using namespace tabulon::distribution::chi_squared;
using tabulon::testing::SplitMix64;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Checked while compiling: a capability that is lost, or a FromSample that is gained, stops the
// build before a test runs.
static_assert(td::ContDistr<ChiSquared> && td::Variance<ChiSquared> && td::Entropy<ChiSquared> &&
              td::ContGen<ChiSquared> && !td::FromSample<ChiSquared>);

TEST(ChiSquared, Constructors) {
  const std::string msg =
      "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got ";
  EXPECT_THROW_MSG(chiSquared(0), tabulon::Error, msg + "0");
  EXPECT_THROW_MSG(chiSquared(-3), tabulon::Error, msg + "-3");
  // The most negative value has no positive counterpart in 64 bits, so the message has to print it
  // without negating it first.
  EXPECT_THROW_MSG(chiSquared(INT64_MIN), tabulon::Error, msg + "-9223372036854775808");
  EXPECT_FALSE(chiSquaredE(0).has_value());
  EXPECT_EQ(1, chiSquaredE(1)->chiSquaredNDF());
  // The result of chiSquaredE is compared as a whole: it must hold a value, and that value must
  // equal the one built by the throwing constructor.
  EXPECT_EQ(chiSquared(4), chiSquaredE(4));
  EXPECT_FALSE(chiSquared(4) == chiSquared(5));
}

TEST(ChiSquared, Values) {
  // R 4.2: pchisq, pchisq(lower.tail = FALSE), dchisq, dchisq(log = TRUE).
  // The incomplete gamma of Boost.Math stands in: relative 1e-13; the
  // complement is 1 − P, held to an absolute 1e-15.
  struct Row {
    std::int64_t n;
    double x, cdf, ccdf, pdf, logpdf;
  };
  // The rows cover both tails and the middle. At n = 30, x = 0.5 the cumulative probability is
  // about 5.6e-22 and the complement rounds to 1; at n = 1, x = 40 the complement is about 2.5e-10
  // and the cumulative probability is nearly 1.
  const Row rows[] = {
      {1, 0.5, 0.52049987781304652, 0.47950012218695348, 0.43939128946772243, -0.82236494292470019},
      {1, 3.0, 0.91673548333644939, 0.083264516663550558, 0.051393443267923104,
       -2.9682446775387277},
      {1, 40.0, 0.99999999974603715, 2.5396285894708649e-10, 1.3001409344135969e-10,
       -22.763378260261639},
      {2, 0.5, 0.22119921692859512, 0.77880078307140488, 0.38940039153570244, -0.94314718055994529},
      {2, 40.0, 0.99999999793884642, 2.0611536224385579e-09, 1.0305768112192789e-09,
       -20.693147180559944},
      {5, 3.0, 0.3000141641213725, 0.6999858358786275, 0.15418032980376928, -1.8696323888706181},
      {30, 0.5, 5.6345587204509913e-22, 1.0, 1.6639801960298379e-20, -45.542489418977098},
      {30, 40.0, 0.89513571889201538, 0.10486428110798465, 0.019368320074409379,
       -3.9441165335427533},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.x);
    const ChiSquared d = chiSquared(r.n);
    EXPECT_NEAR(r.cdf, d.cumulative(r.x), 1e-13 * r.cdf);
    // An absolute bound, since a subtraction from 1 leaves an error near 1e-16 however small the
    // result is. For the complement 2.5e-10 that is a relative error of up to about 1e-6, so the
    // relative bound used on the other lines would be too tight.
    EXPECT_NEAR(r.ccdf, d.complCumulative(r.x), 1e-15);
    EXPECT_NEAR(r.pdf, d.density(r.x), 1e-13 * r.pdf);
    EXPECT_NEAR(r.logpdf, d.logDensity(r.x), 1e-13 * std::fabs(r.logpdf));
  }
  // R: qchisq; complQuantile is quantile(1 − p).
  struct Q {
    std::int64_t n;
    double p, q;
  };
  const Q qs[] = {
      {1, 0.05, 0.0039321400000195249}, {1, 0.5, 0.45493642311957283},
      {1, 0.999, 10.827566170662729},   {5, 0.05, 1.145476226061769},
      {5, 0.999, 20.515005652432876},   {30, 0.05, 18.492660981953467},
      {30, 0.5, 29.336031516661588},    {30, 0.999, 59.70306430442993},
  };
  for (const auto& r : qs) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.p);
    const ChiSquared d = chiSquared(r.n);
    EXPECT_NEAR(r.q, d.quantile(r.p), 1e-13 * r.q);
    // The same 1 − p is formed on both sides, so its rounding cancels out and the results must
    // agree to the last bit.
    EXPECT_BITS(d.quantile(1.0 - r.p), d.complQuantile(r.p));
  }
}

TEST(ChiSquared, TwoDegreesOfFreedomIsExponential) {
  const ChiSquared d = chiSquared(2);
  for (double p : {1e-8, 0.1, 0.5, 0.9, 0.999999}) {
    SCOPED_TRACE(p);
    // With n = 2 the cumulative probability is 1 − exp(−x/2), so the quantile is −2·ln(1 − p).
    // log1p keeps the digits of p = 1e-8 that forming 1 − p first would round away.
    const double q = -2.0 * std::log1p(-p);
    EXPECT_NEAR(q, d.quantile(p), 1e-14 * q);
  }
  for (double x : {1e-6, 0.5, 3.0, 30.0}) {
    SCOPED_TRACE(x);
    // expm1 does the same for small x: at x = 1e-6 the result is near 5e-7, and subtracting an
    // exponential close to 1 would lose digits that the 1e-14 bound needs.
    const double c = -std::expm1(-x / 2.0);
    EXPECT_NEAR(c, d.cumulative(x), 1e-14 * c);
  }
}

// At huge n the quantile is never decreasing in p (n = 2^53 + 1 becomes
// 2^53 as a double). R 4.2: qchisq(c(1e-300, 1e-20, 0.9), 2e10).
TEST(ChiSquared, QuantileAtHugeDegreesOfFreedom) {
  const ChiSquared d = chiSquared((std::int64_t{1} << 53) + 1);
  // The standard deviation is √(2n) = 2^27 here, so moving p from 0.5 to 0.5025 shifts the
  // quantile by roughly 0.0063 · 2^27, or 840000. Doubles of this size are 1 or 2 apart, so equal
  // results would mean that the root was not resolved.
  EXPECT_LT(d.quantile(0.5), d.quantile(0.5025));
  EXPECT_LT(d.quantile(0.4975), d.quantile(0.5));
  // n = 2e10 has standard deviation √(4e10) = 200000. The 0.9 point lies 1.28155 deviations above
  // the mean, about 256310, which agrees with the third reference below.
  const ChiSquared e = chiSquared(20000000000);
  EXPECT_REL(19992591495.036919, e.quantile(1e-300), 1e-15);
  EXPECT_REL(19998147588.508930, e.quantile(1e-20), 1e-15);
  EXPECT_REL(20000256310.741356, e.quantile(0.9), 1e-15);
}

// Far in the lower tail: p below the normal doubles, and roots among the
// subnormals, which were 2.2e248 and 0. References: mpmath at 40 digits,
// twice the root of ln P(n/2, x) = ln p. Among the subnormals the result is
// v + v, twice a rounded root: within two smallest doubles.
TEST(ChiSquared, FarLowerTail) {
  struct Row {
    std::int64_t n;
    double p, expected;
  };
  // The literal 5e-324 is stored as the smallest double, about 4.94e-324, and the references
  // belong to the stored value. For n = 3, P is near 0.266·x^1.5 at small x, so x =
  // (4.94e-324/0.266)^(2/3) = 7.01e-216; an exact 5e-324 would give 7.07e-216.
  const Row rows[] = {
      {1000, 5e-324, 91.691285349305733272},
      {200, 1e-322, 0.045790630898512247864},
      {3, 5e-324, 7.014185276908185241e-216},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.p);
    EXPECT_REL(r.expected, chiSquared(r.n).quantile(r.p), 1e-14);
  }
  // An absolute bound, because subnormals have a fixed spacing of about 4.94e-324. The root
  // 1.57e-320 is only some 3200 steps above zero, so no relative bound of 1e-14 could be met
  // there.
  constexpr double two_tiny = 2.0 * std::numeric_limits<double>::denorm_min();
  // For n = 1 and small x, P is near √(2x/π), so x = π·p²/2: p = 1e-158 gives 1.57e-316. For n =
  // 2, P is near x/2 and the root is 2p.
  EXPECT_NEAR(1.5707963267948968217e-316, chiSquared(1).quantile(1e-158), two_tiny);
  EXPECT_NEAR(1.5707963267948965835e-320, chiSquared(1).quantile(1e-160), two_tiny);
  EXPECT_NEAR(1.9999999999999938899e-310, chiSquared(2).quantile(1e-310), two_tiny);
}

TEST(ChiSquared, Edges) {
  // The three cases differ near 0: the density formula grows without bound for n = 1, tends to 1/2
  // for n = 2 and to 0 for n = 7. All must still give 0 at x = 0, which counts as outside the
  // support.
  for (std::int64_t n : {1, 2, 7}) {
    SCOPED_TRACE(n);
    const ChiSquared d = chiSquared(n);
    for (double x : {0.0, -0.0, -1.0, -inf}) {
      EXPECT_BITS(0.0, d.cumulative(x));
      EXPECT_BITS(1.0, d.complCumulative(x));
      EXPECT_BITS(0.0, d.density(x));
      EXPECT_BITS(-inf, d.logDensity(x));
    }
    EXPECT_BITS(1.0, d.cumulative(inf));
    // At +∞ the density is 0, not the ∞ − ∞ of the formula.
    EXPECT_BITS(0.0, d.density(inf));
    EXPECT_BITS(-inf, d.logDensity(inf));
    EXPECT_BITS(nan, d.cumulative(nan));
    EXPECT_BITS(0.0, d.quantile(0.0));
    EXPECT_BITS(0.0, d.quantile(-0.0));
    EXPECT_BITS(inf, d.quantile(1.0));
    EXPECT_BITS(inf, d.complQuantile(0.0));
    EXPECT_BITS(0.0, d.complQuantile(1.0));
  }
  const ChiSquared d = chiSquared(3);
  const std::string msg =
      "Tabulon.Distribution.ChiSquared.quantile: p must be in [0,1] range. Got: ";
  EXPECT_THROW_MSG(d.quantile(1.5), tabulon::Error, msg + "1.5");
  EXPECT_THROW_MSG(d.quantile(nan), tabulon::Error, msg + "NaN");
  // The message shows 1 − p, not the argument: 1 − 1.5 = −0.5, because complQuantile hands its
  // complement to quantile, where the range check is made.
  EXPECT_THROW_MSG(d.complQuantile(1.5), tabulon::Error, msg + "-0.5");
}

TEST(ChiSquared, MomentsAndEntropy) {
  const ChiSquared d = chiSquared(3);
  // The mean is n and the variance 2n, so n = 3 gives 3, 6 and √6. The maybe functions must return
  // the same bits wrapped in a result that holds a value.
  EXPECT_BITS(3.0, td::mean(d));
  EXPECT_BITS(6.0, td::variance(d));
  EXPECT_BITS(2.449489742783178, td::stdDev(d));
  EXPECT_BITS(3.0, *td::maybeMean(d));
  EXPECT_BITS(6.0, *td::maybeVariance(d));
  EXPECT_BITS(2.449489742783178, *td::maybeStdDev(d));
  // n = 2: 1 + ln 2 (lnΓ(1) = 0, the digamma term vanishes).
  EXPECT_BITS(1.0 + std::log(2.0), td::entropy(chiSquared(2)));
  // R: k + log(2) + lgamma(k) + (1 − k)·digamma(k), k = n/2.
  struct Row {
    std::int64_t n;
    double h;
  };
  const Row rows[] = {{1, 0.78375711047393382}, {3, 2.0541199559354117}, {30, 3.443515100047513}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    EXPECT_NEAR(r.h, td::entropy(chiSquared(r.n)), 1e-14 * r.h);
    EXPECT_BITS(td::entropy(chiSquared(r.n)), *td::maybeEntropy(chiSquared(r.n)));
  }
}

TEST(ChiSquared, Draws) {
  SplitMix64 g(11);
  const ChiSquared d = chiSquared(4);
  double sum = 0.0;
  constexpr int n = 100000;
  for (int i = 0; i < n; ++i) sum += td::genContVar(d, g);
  // One draw has variance 2n = 8, so the mean of 100000 has a standard deviation near 0.009; the
  // bound is four of these, about 0.036. The fixed seed makes the outcome repeatable.
  EXPECT_NEAR(4.0, sum / n, 4.0 * std::sqrt(8.0 / n));
}

TEST(ChiSquared, Forms) {
  using tabulon::json::Json;
  const ChiSquared d = chiSquared(5);
  EXPECT_EQ("chiSquared 5", tabulon::text::show(d));
  // A precedence of 11 asks for the form used as an argument, hence the parentheses; the call
  // without it gives the bare form.
  EXPECT_EQ("(chiSquared 5)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<ChiSquared>("chiSquared 5"));
  EXPECT_FALSE(tabulon::text::read<ChiSquared>("chiSquared 0").has_value());
  EXPECT_FALSE(tabulon::text::read<ChiSquared>("chiSquared (-2)").has_value());
  EXPECT_FALSE(tabulon::text::read<ChiSquared>("chisquared 5").has_value());

  const Json j = tabulon::json::toJson(chiSquared(4));
  EXPECT_EQ(Json({{"chiSquaredNDF", 4}}), j);
  // The number has to be stored as an integer. The equality above would not notice a 4.0, as the
  // JSON library compares integers and floats by value.
  EXPECT_TRUE(j.at("chiSquaredNDF").is_number_integer());
  EXPECT_EQ(chiSquared(4), tabulon::json::fromJson<ChiSquared>(Json{{"chiSquaredNDF", 4}}));
  // Two kinds of failure are told apart: an object with a bad number carries the constructor's
  // message, while a value of the wrong shape, such as the array below, gives "empty".
  const auto zero = tabulon::json::fromJson<ChiSquared>(Json{{"chiSquaredNDF", 0}});
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ("Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got 0",
            zero.error().message());
  EXPECT_EQ("empty", tabulon::json::fromJson<ChiSquared>(Json::array({4})).error().message());

  // Eight bytes, big-endian.
  const std::vector<std::uint8_t> five{0, 0, 0, 0, 0, 0, 0, 5};
  EXPECT_EQ(five, tabulon::binary::encode(d));
  EXPECT_EQ(d, tabulon::binary::decode<ChiSquared>(five));
  // Eight 0xff bytes are −1 in two's complement, so decoding has to read a signed number and then
  // apply the constructor's check.
  const std::vector<std::uint8_t> minus_one(8, 0xff);
  const auto r = tabulon::binary::decode<ChiSquared>(minus_one);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ("Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got -1",
            r.error().message);
}

}  // namespace
