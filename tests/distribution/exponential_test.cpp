/*
 * Checks the exponential distribution with rate λ: construction, support, reference values from R,
 * quantiles, moments, draws, fitting to a sample, and the text, JSON and binary forms. The only
 * condition on the rate is λ > 0, so an infinite rate is a legal record, and its results are fixed
 * along with the ordinary ones. Signs of zero are part of the expected results, as several
 * formulas end in a negation. Scripted words fix single draws exactly, while a seeded generator
 * checks the mean of many.
 */
#include "tabulon/distribution/exponential.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "scripted_gen.hpp"
#include "tabulon/binary.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using namespace tabulon::distribution::exponential;
using tabulon::testing::ScriptedGen;
using tabulon::testing::SplitMix64;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::ContDistr<ExponentialDistribution> && td::Variance<ExponentialDistribution> &&
              td::Entropy<ExponentialDistribution> && td::FromSample<ExponentialDistribution> &&
              td::ContGen<ExponentialDistribution>);

TEST(Exponential, Constructors) {
  struct Row {
    double lambda;
    const char* shown;
  };
  // NaN is refused because λ > 0 is false for it; a check written as λ ≤ 0 would let it through.
  const Row bad[] = {{0.0, "0.0"}, {-1.0, "-1.0"}, {nan, "NaN"}};
  for (const auto& r : bad) {
    SCOPED_TRACE(r.lambda);
    EXPECT_THROW_MSG(exponential(r.lambda), tabulon::Error,
                     std::string("Tabulon.Distribution.Exponential.exponential: scale parameter "
                                 "must be positive. Got ") +
                         r.shown);
    EXPECT_FALSE(exponentialE(r.lambda).has_value());
  }
  // +∞ passes the test λ > 0.
  EXPECT_BITS(inf, exponential(inf).edLambda());
  EXPECT_EQ(exponential(inf), exponentialE(inf));
  EXPECT_EQ(exponential(2.0), exponentialE(2.0));
  EXPECT_FALSE(exponential(2.0) == exponential(3.0));
}

// Rate +∞, a point mass at 0: the formulas give their values, NaN where
// they meet ∞·0 or ∞/∞.
TEST(Exponential, InfiniteRate) {
  const ExponentialDistribution d = exponential(inf);
  // At x = 0 the product λ·x would be ∞·0, yet the results are the plain 0 and 1, so the support
  // has to be tested before the formula is used. Any x above 0 reaches exp(−∞) = 0.
  EXPECT_BITS(0.0, d.cumulative(0.0));
  EXPECT_BITS(1.0, d.cumulative(1e-300));
  EXPECT_BITS(1.0, d.complCumulative(0.0));
  EXPECT_BITS(0.0, d.complCumulative(1e-300));
  // λ·exp(−λx) is NaN at both points for different reasons: at 0 the exponent is ∞·0, and at 1 the
  // product is ∞·0. Below the support the density is 0 without using the rate. The log density at
  // 1 is ∞ − ∞.
  EXPECT_BITS(nan, d.density(0.0));
  EXPECT_BITS(nan, d.density(1.0));
  EXPECT_BITS(0.0, d.density(-1.0));
  EXPECT_BITS(nan, d.logDensity(1.0));
  EXPECT_BITS(0.0, d.quantile(0.5));
  // A finite rate gives +∞ at p = 1, but here the formula divides ∞ by ∞.
  EXPECT_BITS(nan, d.quantile(1.0));
  EXPECT_BITS(0.0, d.complQuantile(0.5));
  EXPECT_BITS(0.0, d.mean());
  EXPECT_BITS(0.0, d.variance());
  EXPECT_BITS(0.0, d.stdDev());
  EXPECT_BITS(-inf, d.entropy());
  ScriptedGen g{0, UINT64_MAX};
  EXPECT_BITS(0.0, d.genContVar(g));
  // The largest word gives u = 1 and ln 1 = 0, and negating 0/∞ leaves −0. For word 0 the
  // logarithm is negative, so the sign comes out positive.
  EXPECT_BITS(-0.0, d.genContVar(g));
}

TEST(Exponential, EdgesOfTheSupport) {
  const ExponentialDistribution d = exponential(2.0);
  EXPECT_BITS(0.0, d.cumulative(0.0));
  EXPECT_BITS(1.0, d.complCumulative(0.0));
  // Zero belongs to the support, so the density there is the full rate λ, and its logarithm is ln
  // λ rather than −∞.
  EXPECT_BITS(2.0, d.density(0.0));
  EXPECT_BITS(std::log(2.0), d.logDensity(0.0));
  EXPECT_BITS(0.0, d.cumulative(-1.0));
  EXPECT_BITS(1.0, d.complCumulative(-1.0));
  EXPECT_BITS(0.0, d.density(-1.0));
  EXPECT_BITS(-inf, d.logDensity(-1.0));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  EXPECT_BITS(nan, d.cumulative(nan));
  EXPECT_BITS(nan, d.density(nan));
}

TEST(Exponential, Values) {
  // R 4.2: pexp, pexp(lower.tail = FALSE), dexp, dexp(log = TRUE) at rate 2;
  // the C library's expm1, exp and log: relative 1e-15.
  struct Row {
    double x, cdf, ccdf, pdf, logpdf;
  };
  // The row x = 1e-10 needs expm1: exp(−2e-10) is so close to 1 that subtracting it from 1 would
  // keep only about six digits of 2e-10. The log density is ln 2 − 2x, for example 0.6931 − 0.6 =
  // 0.0931 at x = 0.3.
  const Row rows[] = {
      {0.3, 0.45118836390597356, 0.54881163609402639, 1.0976232721880528, 0.093147180559945308},
      {5.0, 0.99995460007023751, 4.5399929762484854e-05, 9.0799859524969708e-05,
       -9.3068528194400546},
      {1e-10, 1.9999999997999999e-10, 0.99999999979999998, 1.9999999996, 0.69314718035994527},
  };
  const ExponentialDistribution d = exponential(2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_NEAR(r.cdf, d.cumulative(r.x), 1e-15 * r.cdf);
    // The complement gets a relative bound, which it can meet only if exp(−λx) is evaluated
    // directly. At x = 5 it is 4.5e-05, and forming it as 1 − P would lose several digits.
    EXPECT_NEAR(r.ccdf, d.complCumulative(r.x), 1e-15 * r.ccdf);
    EXPECT_NEAR(r.pdf, d.density(r.x), 1e-15 * r.pdf);
    EXPECT_NEAR(r.logpdf, d.logDensity(r.x), 1e-15 * std::fabs(r.logpdf));
  }
  // R: qexp and qexp(lower.tail = FALSE) at rate 2.
  struct Q {
    double p, q, cq;
  };
  // The quantile is −ln(1 − p)/λ and the complementary one −ln(p)/λ: for p = 0.3 they are 0.3567/2
  // and 1.2040/2. Tiny p strains the first and p near 1 the second.
  const Q qs[] = {
      {0.3, 0.17833747196936617, 0.60198640216296806},
      {1e-10, 5.00000000025e-11, 11.512925464970229},
      {0.999, 3.453877639491068, 0.00050025016679176718},
  };
  for (const auto& r : qs) {
    SCOPED_TRACE(r.p);
    EXPECT_NEAR(r.q, d.quantile(r.p), 1e-15 * r.q);
    EXPECT_NEAR(r.cq, d.complQuantile(r.p), 1e-15 * r.cq);
  }
  // Up to the rounding of 1 − p.
  EXPECT_NEAR(d.quantile(0.7), d.complQuantile(0.3), 1e-15);
}

TEST(Exponential, Quantiles) {
  const ExponentialDistribution d = exponential(2.0);
  EXPECT_BITS(0.0, d.quantile(0.0));
  EXPECT_BITS(inf, d.quantile(1.0));
  EXPECT_BITS(inf, d.complQuantile(0.0));
  EXPECT_BITS(-0.0, d.complQuantile(1.0));  // −(ln 1/λ)
  struct Bad {
    double p;
    const char* shown;
  };
  const Bad bad[] = {{-0.1, "-0.1"}, {1.1, "1.1"}, {nan, "NaN"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.p);
    // Both name `quantile`.
    const std::string msg =
        std::string("Tabulon.Distribution.Exponential.quantile: p must be in [0,1] range. Got: ") +
        b.shown;
    EXPECT_THROW_MSG(d.quantile(b.p), tabulon::Error, msg);
    // The message shows p as it was passed. For 1.1 that is 1.1 and not 1 − p, so complQuantile
    // has to check its own argument before using it.
    EXPECT_THROW_MSG(d.complQuantile(b.p), tabulon::Error, msg);
  }
}

TEST(Exponential, MomentsAndEntropy) {
  const ExponentialDistribution d = exponential(2.0);
  // Mean and standard deviation are both 1/λ, the variance is 1/λ² and the entropy 1 − ln λ. The
  // maybe functions must give the same bits.
  EXPECT_BITS(0.5, td::mean(d));
  EXPECT_BITS(0.25, td::variance(d));
  EXPECT_BITS(0.5, td::stdDev(d));
  EXPECT_BITS(1.0 - std::log(2.0), td::entropy(d));
  EXPECT_BITS(0.5, *td::maybeMean(d));
  EXPECT_BITS(0.25, *td::maybeVariance(d));
  EXPECT_BITS(0.5, *td::maybeStdDev(d));
  EXPECT_BITS(1.0 - std::log(2.0), *td::maybeEntropy(d));
}

TEST(Exponential, Draws) {
  // Word 0 gives u = 2^−65 and the largest variate, 65·ln 2/λ.
  ScriptedGen g0{0};
  EXPECT_BITS(-(std::log(0x1p-65) / 2.0), exponential(2.0).genContVar(g0));
  // Ties the expected expression above to the closed form, about 22.5; no draw is made here.
  EXPECT_NEAR(65.0 * std::log(2.0) / 2.0, -(std::log(0x1p-65) / 2.0), 1e-14);
  // The largest word rounds to u = 1: −0.
  ScriptedGen g1{UINT64_MAX};
  EXPECT_BITS(-0.0, exponential(2.0).genContVar(g1));
  // Each variate takes one 64-bit word, with no redraw and no 32-bit words.
  EXPECT_EQ(g1.draws64(), 1u);
  EXPECT_EQ(g1.draws32(), 0u);
  // Half-way: u = 1/2 + 2^−65, which rounds to 1/2.
  ScriptedGen g2{1ULL << 63};
  EXPECT_BITS(-(std::log(0.5) / 4.0), td::genContVar(exponential(4.0), g2));
  // The mean of many draws.
  SplitMix64 s(99);
  double sum = 0.0;
  for (int i = 0; i < 100000; ++i) sum += exponential(4.0).genContVar(s);
  // One variate has standard deviation 1/λ = 0.25, and the mean of 100000 about 0.00079; the bound
  // is four of these.
  EXPECT_NEAR(0.25, sum / 100000.0, 4.0 * 0.25 / std::sqrt(100000.0));
}

TEST(Exponential, FromSample) {
  const std::vector<double> none, zeros{0.0, 0.0}, negative_mean{-1.0, 0.5}, ok{1.0, 3.0},
      with_negative{-1.0, 3.0}, with_inf{1.0, inf}, with_nan{1.0, nan};
  EXPECT_FALSE(ExponentialDistribution::fromSample(none).has_value());
  // A zero mean gives no result, although 1/0 would be +∞, a rate the constructor accepts.
  EXPECT_FALSE(ExponentialDistribution::fromSample(zeros).has_value());
  EXPECT_FALSE(ExponentialDistribution::fromSample(negative_mean).has_value());
  EXPECT_EQ(exponential(0.5), ExponentialDistribution::fromSample(ok));
  // Only the mean counts: −1 and 3 average to 1 and give rate 1, even though −1 lies outside the
  // support.
  EXPECT_EQ(exponential(1.0), ExponentialDistribution::fromSample(with_negative));
  // A sample with an infinity has a NaN compensated mean: no result.
  EXPECT_FALSE(ExponentialDistribution::fromSample(with_inf).has_value());
  EXPECT_FALSE(ExponentialDistribution::fromSample(with_nan).has_value());
  EXPECT_EQ(exponential(0.5), td::fromSample<ExponentialDistribution>(std::vector<int>{1, 3}));
  // The rate is 1/mean as it comes: +∞ for a mean below 1/DBL_MAX.
  EXPECT_EQ(exponential(inf), ExponentialDistribution::fromSample(std::vector{1e-320}));
}

TEST(Exponential, Forms) {
  using tabulon::json::Json;
  const ExponentialDistribution d = exponential(2.0);
  EXPECT_EQ("exponential 2.0", tabulon::text::show(d));
  EXPECT_EQ("(exponential 2.0)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<ExponentialDistribution>("exponential 2.0"));
  // The reader takes outer parentheses and a rate written as an integer.
  EXPECT_EQ(d, tabulon::text::read<ExponentialDistribution>("(exponential 2)"));
  EXPECT_FALSE(tabulon::text::read<ExponentialDistribution>("exponential 0.0").has_value());
  // The text is well formed, but the rate fails the same positivity condition as in the
  // constructor. The next line fails on the capital letter.
  EXPECT_FALSE(tabulon::text::read<ExponentialDistribution>("exponential (-1.0)").has_value());
  EXPECT_FALSE(tabulon::text::read<ExponentialDistribution>("Exponential 2.0").has_value());

  EXPECT_EQ(Json({{"edLambda", 2.0}}), tabulon::json::toJson(d));
  EXPECT_EQ(d, tabulon::json::fromJson<ExponentialDistribution>(tabulon::json::toJson(d)));
  // The integer 0 is read as a double, which is why the message shows 0.0.
  const auto zero = tabulon::json::fromJson<ExponentialDistribution>(Json{{"edLambda", 0}});
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(
      "Tabulon.Distribution.Exponential.exponential: scale parameter must be positive. "
      "Got 0.0",
      zero.error().message());
  EXPECT_EQ("empty",
            tabulon::json::fromJson<ExponentialDistribution>(Json::array({2.0})).error().message());

  const auto bytes = tabulon::binary::encode(d);
  // The binary form is that of the bare double, with no tag before it. This is also what lets the
  // test below encode −1.0 alone to produce a bad record.
  EXPECT_EQ(tabulon::binary::encode(2.0), bytes);
  EXPECT_EQ(d, tabulon::binary::decode<ExponentialDistribution>(bytes));
  const auto neg = tabulon::binary::decode<ExponentialDistribution>(tabulon::binary::encode(-1.0));
  ASSERT_FALSE(neg.has_value());
  EXPECT_EQ(
      "Tabulon.Distribution.Exponential.exponential: scale parameter must be positive. "
      "Got -1.0",
      neg.error().message);
  // An infinite rate is a record too, and survives every form.
  const ExponentialDistribution inf_rate = exponential(inf);
  EXPECT_EQ(inf_rate, tabulon::text::read<ExponentialDistribution>(tabulon::text::show(inf_rate)));
  // JSON has no literal for infinity, so the writer and the reader must agree on another form.
  // Only the round trip is checked here, not the form itself.
  EXPECT_EQ(inf_rate,
            tabulon::json::fromJson<ExponentialDistribution>(tabulon::json::toJson(inf_rate)));
  EXPECT_EQ(inf_rate,
            tabulon::binary::decode<ExponentialDistribution>(tabulon::binary::encode(inf_rate)));
}

}  // namespace
