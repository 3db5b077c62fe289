/*
 * Checks the Weibull distribution against reference values from R and mpmath, and against exact
 * limits at the ends of its range. Parameters are refused only when they are zero or negative, so
 * NaN and +∞ get into records, and a separate test follows them through the formulas and the
 * read-back. Fits from a mean and standard deviation, and from a sample, pass through a ratio
 * check before the ordinary parameter check. Computed values get tolerances relative to their
 * size, while limits and special cases are compared with EXPECT_BITS.
 */
#include "tabulon/distribution/weibull.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "read_back.hpp"
#include "scripted_gen.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using namespace tabulon::distribution::weibull;
using tabulon::testing::ScriptedGen;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A prefix: the checks append the shape, " and lambda " and the scale, so both values appear even
// if only one is at fault.
const std::string both_msg =
    "Tabulon.Distribution.Weibull.weibullDistr: both shape and lambda must be positive. Got shape ";
// The message gives the standard deviation before the mean, the reverse of the argument order of
// weibullDistrApproxMeanStddevErr.
const std::string ratio_msg =
    "Tabulon.Distribution.Weibull.weibullDistr: stddev-mean ratio outside approximation accuracy "
    "range [0.033, 1.45]. Got stddev ";

static_assert(td::ContDistr<WeibullDistribution> && td::Variance<WeibullDistribution> &&
              td::Entropy<WeibullDistribution> && td::FromSample<WeibullDistribution> &&
              td::ContGen<WeibullDistribution>);

TEST(Weibull, Constructors) {
  struct Row {
    double k, lambda;
    const char* text;
  };
  // One bad parameter is enough. In the last row −∞ alone causes the refusal, since NaN passes the
  // test; NaN is there to check how it is printed.
  const Row bad[] = {
      {0.0, 1.0, "0.0 and lambda 1.0"},
      {1.0, -1.0, "1.0 and lambda -1.0"},
      {-2.5, 0.0, "-2.5 and lambda 0.0"},
      {-inf, nan, "-Infinity and lambda NaN"},
  };
  for (const auto& r : bad) {
    SCOPED_TRACE(r.text);
    const std::string msg = both_msg + r.text;
    // The message function, the throwing constructor and the one returning an error must all give
    // the same text.
    EXPECT_EQ(msg, errMsg(r.k, r.lambda));
    EXPECT_THROW_MSG(weibullDistr(r.k, r.lambda), tabulon::Error, msg);
    const auto e = weibullDistrErr(r.k, r.lambda);
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(msg, e.error());
  }
  const WeibullDistribution d = weibullDistr(1.5, 2.0);
  EXPECT_BITS(1.5, d.wdShape());
  EXPECT_BITS(2.0, d.wdLambda());
  EXPECT_EQ(weibullDistrErr(1.5, 2.0), d);

  EXPECT_EQ(weibullStandard(2.0), weibullDistr(2.0, 1.0));
  // The caller gave only a shape, yet the message also shows the implied scale of 1.
  EXPECT_THROW_MSG(weibullStandard(0.0), tabulon::Error, both_msg + "0.0 and lambda 1.0");

  // The tests look for k ≤ 0 and λ ≤ 0, so NaN passes them, and so does +∞.
  for (const double v : {nan, inf}) {
    SCOPED_TRACE(v);
    EXPECT_BITS(v, weibullDistr(v, 1.0).wdShape());
    EXPECT_BITS(v, weibullDistr(1.0, v).wdLambda());
    EXPECT_TRUE(weibullDistrErr(v, v).has_value());
    EXPECT_BITS(v, weibullStandard(v).wdShape());
  }
}

// Records with NaN or infinite parameters give what the closed forms give,
// and read back from every form.
TEST(Weibull, NonFiniteParameters) {
  for (const WeibullDistribution& n : {weibullDistr(nan, 1.0), weibullDistr(1.0, nan)}) {
    EXPECT_BITS(nan, n.cumulative(2.0));
    EXPECT_BITS(nan, n.complCumulative(2.0));
    EXPECT_BITS(nan, n.density(2.0));
    EXPECT_BITS(nan, n.quantile(0.5));
    EXPECT_BITS(nan, n.mean());
    EXPECT_BITS(nan, n.variance());
    EXPECT_BITS(nan, n.entropy());
    // Below 0 the formulas are not reached.
    EXPECT_BITS(0.0, n.cumulative(-1.0));
    EXPECT_BITS(0.0, n.density(-1.0));
  }
  // k = +∞: a step at λ.
  const WeibullDistribution step = weibullDistr(inf, 2.0);
  // (1.5/2)^∞ is 0, so the cumulative is 0; at x = 3 the base is above 1, the power is +∞ and the
  // cumulative reaches 1.
  EXPECT_BITS(0.0, step.cumulative(1.5));
  EXPECT_BITS(1.0, step.cumulative(3.0));
  EXPECT_BITS(1.0, step.complCumulative(1.5));
  // Any positive finite value to the power 1/k = 0 is 1, which leaves just the scale.
  EXPECT_BITS(2.0, step.quantile(0.3));
  EXPECT_BITS(2.0, step.mean());
  EXPECT_BITS(0.0, step.variance());
  // The entropy contains log(λ/k), here log(0).
  EXPECT_BITS(-inf, step.entropy());
  // λ = +∞: every finite x lies below the scale.
  const WeibullDistribution wide = weibullDistr(2.0, inf);
  EXPECT_BITS(0.0, wide.cumulative(1e300));
  EXPECT_BITS(1.0, wide.complCumulative(1e300));
  EXPECT_BITS(inf, wide.quantile(0.3));
  EXPECT_BITS(inf, wide.mean());
  EXPECT_BITS(inf, wide.entropy());
  // This word converts to the probability 1/2, so a finite positive factor is multiplied by the
  // infinite scale.
  ScriptedGen g{std::uint64_t{1} << 63};
  EXPECT_BITS(inf, wide.genContVar(g));

  // Hands over the bare parameters, because == on doubles cannot confirm that a NaN came back.
  const auto fields = [](const WeibullDistribution& d) {
    return std::array{d.wdShape(), d.wdLambda()};
  };
  for (const WeibullDistribution& d :
       {weibullDistr(nan, 1.0), weibullDistr(1.0, nan), step, wide, weibullDistr(inf, inf)}) {
    tabulon::testing::expect_read_back(d, fields);
  }
}

TEST(Weibull, ExponentialCase) {
  // Shape 1 is the exponential distribution with scale λ (R 4.2: pweibull,
  // qweibull with shape 1, scale 2; 1 + log(2)).
  const WeibullDistribution d = weibullDistr(1.0, 2.0);
  // At x = λ the power (x/λ)^k is 1 for any finite shape, so this is 1 − 1/e and the complement is
  // 1/e.
  EXPECT_BITS(0.6321205588285577, d.cumulative(2.0));
  EXPECT_BITS(0.36787944117144233, d.complCumulative(2.0));
  EXPECT_BITS(1.3862943611198906, d.quantile(0.5));
  EXPECT_BITS(1.6931471805599454, d.entropy());
}

// The density far out in both tails, where the log form's terms grow:
// mpmath, 40 digits, (k/λ)·exp((k − 1)·ln y − y^k) with y = x/λ exact.
TEST(Weibull, DensityInTheTails) {
  struct Row {
    double k, lambda, x, pdf;
  };
  // First row by hand: y = 2, so 3.7·exp(2.7·ln 2 − 2^3.7) ≈ 3.7·exp(−11.12) ≈ 5.46e-5. The rows
  // with k < 1 sit close to 0, where the density grows without bound.
  const Row rows[] = {
      {3.7, 1.0, 2.0, 0.000054560076923725123605},
      {40.0, 1.0, 1.15, 4.3412593566784890838e-113},
      {0.5, 2.0, 1e-100, 3.5355339059327375867e+49},
      {10.0, 2.0, 3.5, 7.7980656270549482937e-115},
      {1.5, 0.5, 20.0, 2.5666828326473113764e-109},
      {0.1, 1.0, 1e-300, 9.9999999999999619838e+268},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.k << ", " << r.lambda << ", " << r.x);
    // Relative, since an absolute bound would mean nothing at 1e-113. For k = 40 the power 1.15^40
    // is about 268, and rounding it once can already shift the result by nearly 3e-14.
    EXPECT_REL(r.pdf, weibullDistr(r.k, r.lambda).density(r.x), 5e-14);
  }
}

TEST(Weibull, CumulativeAndDensity) {
  // R 4.2: pweibull, pweibull(lower.tail = FALSE), dweibull, dweibull(log =
  // TRUE) with shape 1.5, scale 2, 17 digits; the C library's pow, exp,
  // expm1 and log: relative 1e-14.
  struct Row {
    double x, cdf, ccdf, pdf, logpdf;
  };
  // In the last row the cumulative has rounded to 1 while the complement is still 5.9e-26.
  // Computing the complement as 1 − cdf would give 0 there and fail.
  const Row rows[] = {
      {0.01, 0.00035349089795831841, 0.99964650910204167, 0.053014261903163509,
       -2.9371943091163928},
      {0.5, 0.1175030974154046, 0.88249690258459546, 0.33093633846922332, -1.1058292530117262},
      {2.0, 0.63212055882855767, 0.36787944117144233, 0.27590958087858175, -1.2876820724517808},
      {5.0, 0.98080003984499042, 0.019199960155009545, 0.022768351902866125, -3.7823837817251778},
      {30.0, 1.0, 5.8853265325262608e-26, 1.709532873560014e-25, -57.028407165011927},
  };
  const WeibullDistribution d = weibullDistr(1.5, 2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_NEAR(r.cdf, d.cumulative(r.x), 1e-14 * r.cdf);
    EXPECT_NEAR(r.ccdf, d.complCumulative(r.x), 1e-14 * r.ccdf);
    EXPECT_NEAR(r.pdf, d.density(r.x), 1e-14 * r.pdf);
    // The log density is negative in these rows, and without fabs the tolerance would be negative
    // too and never met.
    EXPECT_NEAR(r.logpdf, d.logDensity(r.x), 1e-14 * std::fabs(r.logpdf));
    // The free function must give the member's own result, not a log taken of the density, which
    // could differ in the last bits.
    EXPECT_BITS(d.logDensity(r.x), td::logDensity(d, r.x));
  }
  EXPECT_BITS(0.0, d.cumulative(0.0));
  EXPECT_BITS(1.0, d.complCumulative(0.0));
  // The last value is simply −1e-300: however close to 0, a negative x is outside the support.
  for (const double x : {-1.0, -inf, -0.0 - 1e-300}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(0.0, d.cumulative(x));
    EXPECT_BITS(1.0, d.complCumulative(x));
    EXPECT_BITS(0.0, d.density(x));
    EXPECT_BITS(-inf, d.logDensity(x));
  }
  // A NaN argument must come out as NaN from all four functions, and not be caught by the branch
  // for x below 0.
  EXPECT_BITS(nan, d.cumulative(nan));
  EXPECT_BITS(nan, d.complCumulative(nan));
  EXPECT_BITS(nan, d.density(nan));
  EXPECT_BITS(nan, d.logDensity(nan));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
}

TEST(Weibull, DensityAtTheEnds) {
  // At 0: 0 for k > 1, +∞ for k < 1, 1/λ for k = 1 (R 4.2: dweibull(0, 1,
  // 0.3) = 3.3333333333333335, log 1.2039728043259361).
  struct Row {
    double k, lambda, pdf, logpdf;
  };
  // For k = 1 the log form's term (k − 1)·ln y would be 0·(−∞), a NaN, at x = 0. The expected
  // value is the limit 1/λ, here 1/2.
  const Row at_zero[] = {
      {1.5, 2.0, 0.0, -inf},
      {0.5, 2.0, inf, inf},
      {1.0, 2.0, 0.5, -0.6931471805599453},
      {1.0, 1.0, 1.0, 0.0},
  };
  for (const auto& r : at_zero) {
    SCOPED_TRACE(r.k);
    const WeibullDistribution d = weibullDistr(r.k, r.lambda);
    EXPECT_BITS(r.pdf, d.density(0.0));
    EXPECT_BITS(r.logpdf, d.logDensity(0.0));
  }
  const WeibullDistribution small = weibullDistr(1.0, 0.3);
  // 1/0.3 is not exact in binary, so this scale is kept out of the exact rows above and gets a
  // tolerance.
  EXPECT_NEAR(3.3333333333333335, small.density(0.0), 1e-15 * 3.4);
  EXPECT_NEAR(1.2039728043259361, small.logDensity(0.0), 1e-15 * 1.3);
  // At +∞ the density is 0 for every shape (R 4.2: dweibull(Inf, 3, 2) = 0).
  for (const double k : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(k);
    const WeibullDistribution d = weibullDistr(k, 2.0);
    // With k = 3 the log form at +∞ would be ∞ − ∞, a NaN; the power dominates, so the limit 0 is
    // required.
    EXPECT_BITS(0.0, d.density(inf));
    EXPECT_BITS(-inf, d.logDensity(inf));
  }
}

TEST(Weibull, Quantiles) {
  // R 4.2: qweibull and qweibull(lower.tail = FALSE) with shape 1.5, scale
  // 2; relative 1e-14.
  struct Row {
    double p, q, cq;
  };
  // At p = 1e-10, forming 1 − p first would keep only about six digits of p, far too few for
  // 1e-14. The columns mirror each other: q at 0.1 equals cq at 0.9 up to rounding.
  const Row rows[] = {
      {1e-10, 4.3088693802074e-07, 16.187276612878954},
      {0.1, 0.4461510512738342, 3.487443027192823},
      {0.3, 1.0058774298314368, 2.2634684588927168},
      {0.7, 2.2634684588927163, 1.005877429831437},
      {0.9, 3.4874430271928234, 0.44615105127383414},
      {0.999, 7.2541738246789516, 0.020006670558273699},
  };
  const WeibullDistribution d = weibullDistr(1.5, 2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.p);
    EXPECT_NEAR(r.q, d.quantile(r.p), 1e-14 * r.q);
    EXPECT_NEAR(r.cq, d.complQuantile(r.p), 1e-14 * r.cq);
  }
  EXPECT_BITS(0.0, d.quantile(0.0));
  // −0.0 compares equal to 0, so it is in range and must give the lower end.
  EXPECT_BITS(0.0, d.quantile(-0.0));
  EXPECT_BITS(inf, d.quantile(1.0));
  EXPECT_BITS(inf, d.complQuantile(0.0));
  EXPECT_BITS(0.0, d.complQuantile(1.0));
  struct Bad {
    double p;
    const char* shown;
  };
  // One value on each side of the range, and NaN, which must be refused although it is neither
  // below 0 nor above 1.
  const Bad bad[] = {{-0.1, "-0.1"}, {2.0, "2.0"}, {nan, "NaN"}};
  for (const auto& r : bad) {
    SCOPED_TRACE(r.p);
    EXPECT_THROW_MSG(d.quantile(r.p), tabulon::Error,
                     std::string("Tabulon.Distribution.Weibull.quantile: p must be in [0,1] "
                                 "range. Got: ") +
                         r.shown);
    // This message calls its argument q while the one above says p, so the two prefixes cannot be
    // shared.
    EXPECT_THROW_MSG(d.complQuantile(r.p), tabulon::Error,
                     std::string("Tabulon.Distribution.Weibull.complQuantile: q must be in "
                                 "[0,1] range. Got: ") +
                         r.shown);
  }
}

TEST(Weibull, MomentsAndEntropy) {
  // R 4.2: 2*gamma(1 + 1/1.5), 4*(gamma(1 + 2/1.5) - gamma(1 + 1/1.5)^2),
  // -digamma(1)*(1 - 1/1.5) + log(2/1.5) + 1. ln Γ of Boost.Math stands in:
  // relative 1e-14.
  const WeibullDistribution d = weibullDistr(1.5, 2.0);
  EXPECT_NEAR(1.8054905859018673, d.mean(), 1e-14 * 1.81);
  EXPECT_NEAR(1.502761139255727, d.variance(), 1e-14 * 1.51);
  EXPECT_NEAR(std::sqrt(1.502761139255727), d.stdDev(), 1e-14 * 1.23);
  // The entropy needs no ln Γ, hence a tolerance ten times tighter than for the moments.
  EXPECT_NEAR(1.4800872940856249, d.entropy(), 1e-15 * 1.49);
  // Compares a double with an optional, so an empty optional fails as well as a different value.
  EXPECT_EQ(d.mean(), td::maybeMean(d));
  EXPECT_EQ(d.variance(), td::maybeVariance(d));
  EXPECT_EQ(d.stdDev(), td::maybeStdDev(d));
  EXPECT_EQ(d.entropy(), td::maybeEntropy(d));
}

TEST(Weibull, ApproxMeanStddev) {
  // r = 1: k = 1, λ = 1/Γ(2).
  const auto one = weibullDistrApproxMeanStddevErr(1.0, 1.0);
  ASSERT_TRUE(one.has_value());
  // 1 to any power is exactly 1, so the shape can be compared exactly; the scale goes through the
  // gamma function and gets a tolerance.
  EXPECT_BITS(1.0, one->wdShape());
  EXPECT_NEAR(1.0, one->wdLambda(), 1e-15);
  // Both ends of the range are accepted (R 4.2: 1.45^-1.086 and
  // 0.033^-1.086).
  const auto hi = weibullDistrApproxMeanStddevErr(1.0, 1.45);
  ASSERT_TRUE(hi.has_value());
  EXPECT_NEAR(0.66796598841664478, hi->wdShape(), 1e-14);
  const auto lo = weibullDistrApproxMeanStddevErr(1.0, 0.033);
  ASSERT_TRUE(lo.has_value());
  EXPECT_NEAR(40.634400923295203, lo->wdShape(), 1e-14 * 40.7);

  struct Row {
    double m, s;
    std::string msg;
  };
  // In the last row both signs cancel in the ratio, so the range check passes. The shape is then 1
  // and the scale −1/Γ(2) = −1, and it is the ordinary parameter check that refuses, with its own
  // message.
  const Row bad[] = {
      {1.0, 1.46, ratio_msg + "1.46 and mean 1.0"},   {1.0, 0.01, ratio_msg + "0.01 and mean 1.0"},
      {20.0, 0.5, ratio_msg + "0.5 and mean 20.0"},    // r = 0.025
      {0.0, 1.0, ratio_msg + "1.0 and mean 0.0"},      // r = +∞
      {-1.0, -1.0, both_msg + "1.0 and lambda -1.0"},  // r = 1, λ < 0
  };
  for (const auto& r : bad) {
    SCOPED_TRACE(r.msg);
    const auto e = weibullDistrApproxMeanStddevErr(r.m, r.s);
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(r.msg, e.error());
  }
  // r = NaN passes both comparisons; so do the NaN parameters that follow.
  const auto n = weibullDistrApproxMeanStddevErr(0.0, 0.0);
  ASSERT_TRUE(n.has_value());
  EXPECT_BITS(nan, n->wdShape());
  EXPECT_BITS(nan, n->wdLambda());
}

TEST(Weibull, FromSample) {
  // One value, or several equal ones, shows no spread to fit; for {3, 3} the ratio is 0, below the
  // accepted 0.033.
  EXPECT_FALSE(WeibullDistribution::fromSample(std::vector{2.0}));
  EXPECT_FALSE(WeibullDistribution::fromSample(std::vector{3.0, 3.0}));
  // Negative mean, positive spread: the ratio is negative.
  EXPECT_FALSE(WeibullDistribution::fromSample(std::vector{-1.0, -2.0, -4.0}));
  // R 4.2: m <- 3; s <- sd(1:5); k <- (s/m)^-1.086; m/gamma(1 + 1/k).
  const std::vector<double> xs{1.0, 2.0, 3.0, 4.0, 5.0};
  // The standard deviation divides by n − 1: √(10/4) ≈ 1.581, so r ≈ 0.527, k ≈ 2.005 and λ =
  // 3/Γ(1.4988) ≈ 3.385.
  const auto d = WeibullDistribution::fromSample(xs);
  ASSERT_TRUE(d);
  EXPECT_NEAR(2.0048055591702219, d->wdShape(), 1e-14 * 2.01);
  EXPECT_NEAR(3.385283275131294, d->wdLambda(), 1e-14 * 3.39);
  // A deque is not contiguous, and the free function must still fit it to the same record as the
  // vector.
  const std::deque<double> dq(xs.begin(), xs.end());
  EXPECT_EQ(d, td::fromSample<WeibullDistribution>(dq));
  // A NaN, or an infinity (its compensated mean is NaN), gives a record with
  // NaN parameters rather than an error.
  for (const std::vector<double>& bad :
       {std::vector{1.0, nan}, std::vector{nan, 1.0, 2.0}, std::vector{inf, 1.0, 2.0}}) {
    const auto n = WeibullDistribution::fromSample(bad);
    ASSERT_TRUE(n);
    EXPECT_BITS(nan, n->wdShape());
    EXPECT_BITS(nan, n->wdLambda());
  }
}

TEST(Weibull, Draws) {
  const WeibullDistribution d = weibullDistr(1.0, 2.0);
  // The words become the probabilities 0, 1/2 and 1, each turned into a draw by the quantile.
  ScriptedGen g{0, std::uint64_t{1} << 63, UINT64_MAX};
  EXPECT_BITS(0.0, td::genContVar(d, g));
  EXPECT_BITS(1.3862943611198906, td::genContVar(d, g));  // 2·ln 2
  // UINT64_MAX rounds up to 2^64 when converted, so the probability is exactly 1 and the draw is
  // +∞.
  EXPECT_BITS(inf, d.genContVar(g));
  // One 64-bit word for each of the three draws, including those that land on the ends.
  EXPECT_EQ(3u, g.draws64());
  EXPECT_EQ(0u, g.draws32());
}

TEST(Weibull, Forms) {
  const WeibullDistribution d = weibullDistr(1.5, 2.0);
  EXPECT_EQ("weibullDistr 1.5 2.0", tabulon::text::show(d));
  EXPECT_EQ("(weibullDistr 1.5 2.0)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<WeibullDistribution>("weibullDistr 1.5 2.0"));
  // The JSON and binary checks compare a wrapped result with the record, so a failed read fails
  // the expectation too.
  EXPECT_EQ(d, tabulon::json::fromJson<WeibullDistribution>(tabulon::json::toJson(d)));
  EXPECT_EQ(d, tabulon::binary::decode<WeibullDistribution>(tabulon::binary::encode(d)));
  EXPECT_EQ(nlohmann::json::parse(R"({"wdShape": 1.5, "wdLambda": 2.0})"),
            tabulon::json::toJson(d));
  // The text is well formed here; it is the parameters that are refused, and the reader reports
  // that as an empty result.
  EXPECT_FALSE(tabulon::text::read<WeibullDistribution>("weibullDistr 0.0 1.0"));
  EXPECT_FALSE(tabulon::text::read<WeibullDistribution>("weibullDistr 1.0 (-1.0)"));

  const auto bad = tabulon::json::fromJson<WeibullDistribution>(
      nlohmann::json::parse(R"({"wdShape": 1, "wdLambda": -1})"));
  ASSERT_FALSE(bad.has_value());
  // The JSON integers 1 and −1 appear as doubles in the message, the same text the constructor
  // gives.
  EXPECT_EQ(both_msg + "1.0 and lambda -1.0", bad.error().message());
  const auto missing = tabulon::json::fromJson<WeibullDistribution>(nlohmann::json::object());
  ASSERT_FALSE(missing.has_value());
  // Both keys are absent, and the error is for wdShape, the one looked up first.
  EXPECT_EQ(tabulon::json::keyNotFound("wdShape").message(), missing.error().message());
  const auto str = tabulon::json::fromJson<WeibullDistribution>(nlohmann::json("x"));
  ASSERT_FALSE(str.has_value());
  EXPECT_EQ("empty", str.error().message());

  // Put together by hand, shape then scale, because no constructor gives a record with shape 0 to
  // encode. Decoding must apply the same check and return the same message.
  std::vector<std::uint8_t> bytes = tabulon::binary::encode(0.0);
  const std::vector<std::uint8_t> lambda = tabulon::binary::encode(1.0);
  bytes.insert(bytes.end(), lambda.begin(), lambda.end());
  const auto zero = tabulon::binary::decode<WeibullDistribution>(bytes);
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(both_msg + "0.0 and lambda 1.0", zero.error().message);
}

}  // namespace
