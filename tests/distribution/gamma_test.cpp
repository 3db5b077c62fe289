#include "tabulon/distribution/gamma.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "read_back.hpp"
#include "scripted_gen.hpp"
#include "tabulon/binary.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/distribution/exponential.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using namespace tabulon::distribution::gamma;
using tabulon::testing::ScriptedGen;
using tabulon::testing::SplitMix64;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::ContDistr<GammaDistribution> && td::Variance<GammaDistribution> &&
              td::MaybeEntropy<GammaDistribution> && td::ContGen<GammaDistribution> &&
              !td::Entropy<GammaDistribution> && !td::FromSample<GammaDistribution>);

TEST(Gamma, Constructors) {
  // The tests are comparisons: +∞ passes all four constructors.
  EXPECT_BITS(inf, gammaDistr(inf, 1.0).gdShape());
  EXPECT_BITS(inf, improperGammaDistr(0.0, inf).gdScale());
  EXPECT_EQ(gammaDistr(1.0, inf), gammaDistrE(1.0, inf));
  EXPECT_EQ(improperGammaDistr(inf, 0.0), improperGammaDistrE(inf, 0.0));
  EXPECT_THROW_MSG(gammaDistr(1.0, 0.0), tabulon::Error,
                   "Tabulon.Distribution.Gamma.gammaDistr: k=1.0theta=0.0 but must be positive");
  EXPECT_THROW_MSG(gammaDistr(-1.0, 2.0), tabulon::Error,
                   "Tabulon.Distribution.Gamma.gammaDistr: k=-1.0theta=2.0 but must be positive");
  EXPECT_THROW_MSG(gammaDistr(2.0, nan), tabulon::Error,
                   "Tabulon.Distribution.Gamma.gammaDistr: k=2.0theta=NaN but must be positive");
  EXPECT_FALSE(gammaDistrE(1.0, 0.0).has_value());
  EXPECT_FALSE(gammaDistrE(0.0, 1.0).has_value());
  EXPECT_FALSE(gammaDistrE(nan, 1.0).has_value());
  EXPECT_EQ(improperGammaDistr(1.0, 0.0), improperGammaDistrE(1.0, 0.0));
  EXPECT_BITS(0.0, improperGammaDistr(1.0, 0.0).gdScale());
  EXPECT_BITS(0.0, improperGammaDistr(0.0, 0.0).gdShape());
  EXPECT_THROW_MSG(
      improperGammaDistr(-0.5, 1.0), tabulon::Error,
      "Tabulon.Distribution.Gamma.gammaDistr: k=-0.5theta=1.0 but must be non-negative");
  EXPECT_FALSE(improperGammaDistrE(1.0, -0.0 - 1.0).has_value());
  EXPECT_FALSE(improperGammaDistrE(nan, 1.0).has_value());
  EXPECT_EQ("Tabulon.Distribution.Gamma.gammaDistr: k=2.5theta=-3.0 but must be non-negative",
            errMsgI(2.5, -3.0));
  const GammaDistribution d = gammaDistr(2.5, 3.0);
  EXPECT_BITS(2.5, d.gdShape());
  EXPECT_BITS(3.0, d.gdScale());
  EXPECT_EQ(d, improperGammaDistr(2.5, 3.0));
  EXPECT_FALSE(d == gammaDistr(2.5, 3.5));
}

TEST(Gamma, Values) {
  // R 4.2: pgamma, pgamma(lower.tail = FALSE), dgamma, dgamma(log = TRUE)
  // with shape k and scale θ. The incomplete gamma of Boost.Math stands in
  // (relative 1e-13); the complement is 1 − P, so it is held to an absolute
  // 1e-15; the density goes through the Poisson mass (relative 1e-13).
  struct Row {
    double k, theta, x, cdf, ccdf, pdf, logpdf;
  };
  const Row rows[] = {
      {0.5, 2.0, 0.3, 0.41611757922963483, 0.58388242077036523, 0.62691009922752061,
       -0.46695213104170485},
      {0.5, 2.0, 7.0, 0.99184902840649725, 0.0081509715935027018, 0.0045533429216401749,
       -5.3918936077323298},
      {3.0, 1.5, 2.0, 0.15063144384932489, 0.84936855615067508, 0.15620571147598625,
       -1.856581477097881},
      {3.0, 1.5, 20.0, 0.99983282161999354, 0.00016717838000649058, 9.5976106211117664e-05,
       -9.2514112911097897},
      {1.0, 3.0, 2.0, 0.48658288096740798, 0.51341711903259202, 0.17113903967753066,
       -1.7652789553347765},
      {50.0, 0.1, 4.0, 0.070335066659394957, 0.92966493334060507, 0.22133771940795308,
       -1.5080656017679619},
      {2.5, 1.0, 1e-3, 9.5085345986079475e-09, 0.99999999049146537, 2.3764545117351958e-05,
       -10.647315788946123},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.k << ", " << r.theta << ", " << r.x);
    const GammaDistribution d = gammaDistr(r.k, r.theta);
    EXPECT_NEAR(r.cdf, d.cumulative(r.x), 1e-13 * r.cdf);
    EXPECT_NEAR(r.ccdf, d.complCumulative(r.x), 1e-15);
    EXPECT_BITS(1.0 - d.cumulative(r.x), d.complCumulative(r.x));
    EXPECT_NEAR(r.pdf, d.density(r.x), 1e-13 * r.pdf);
    EXPECT_NEAR(r.logpdf, d.logDensity(r.x), 1e-13 * std::fabs(r.logpdf));
  }
  // R: qgamma and qgamma(lower.tail = FALSE); complQuantile is quantile(1 − p).
  struct Q {
    double k, theta, p, q;
  };
  const Q qs[] = {
      {0.5, 2.0, 0.3, 0.14847186183254543},
      {3.0, 1.5, 0.9, 7.9834805067513166},
      {50.0, 0.1, 1e-6, 2.3250665357946594},
  };
  for (const auto& r : qs) {
    SCOPED_TRACE(::testing::Message() << r.k << ", " << r.theta << ", " << r.p);
    const GammaDistribution d = gammaDistr(r.k, r.theta);
    EXPECT_NEAR(r.q, d.quantile(r.p), 1e-13 * r.q);
    EXPECT_BITS(d.quantile(1.0 - r.p), d.complQuantile(r.p));
  }
}

// Where x/θ falls below the normal doubles the density comes from its
// logarithm: at x = 5e-324 with k = 1/2 it is huge, not 0. mpmath, 30
// digits: x^(k−1) e^(−x/θ) / (Γ(k) θ^k).
TEST(Gamma, DensityAtTheFarEnds) {
  EXPECT_REL(1.7948069285245253358e161, gammaDistr(0.5, 2.0).density(5e-324), 1e-13);
  EXPECT_REL(5.6418958354775626186e-146, gammaDistr(0.5, 1e300).density(1e-10), 1e-13);
  EXPECT_BITS(std::exp(gammaDistr(0.5, 2.0).logDensity(5e-324)),
              gammaDistr(0.5, 2.0).density(5e-324));
  // At +∞ the log density is −∞, not the ∞ − ∞ of its terms.
  for (const double k : {0.5, 1.0, 3.0}) EXPECT_BITS(-inf, gammaDistr(k, 2.0).logDensity(inf));
  // For k = 1 the mass e^(−x/θ) is exactly 1 there: 1/θ.
  EXPECT_BITS(1.0 / 1e300, gammaDistr(1.0, 1e300).density(1e-10));
}

// The density away from shape 1, in its tails and at small and large
// shapes (scale 1, so y = x exactly): the Poisson term keeps it to 1e-13.
// mpmath, 40 digits: exp((k − 1)·ln x − x − lnΓ(k)).
TEST(Gamma, DensityInTheTails) {
  struct Row {
    double k, x, pdf;
  };
  const Row rows[] = {
      {10.0, 166.75, 1.0476704462226100896e-58},   {16.2, 0.5, 7.1130854775232919682e-18},
      {0.999, 372.25, 2.1431730421055511914e-162}, {0.3, 1e-250, 3.3427275256419266467e+174},
      {99.0, 615.0, 1.755037964217640426e-148},    {50.0, 592.5, 5.7298596412546381164e-185},
      {0.01, 300.0, 1.8271603241804879218e-135},   {77.7, 0.101, 9.8221939613525962429e-190},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.k << ", " << r.x);
    EXPECT_REL(r.pdf, gammaDistr(r.k, 1.0).density(r.x), 1e-13);
  }
}

TEST(Gamma, CumulativeAtLargeShapes) {
  // R 4.2: pgamma(1e9, 1e9), pgamma(1e9, 1e9, lower = FALSE), pchisq(2e8, 2e8)
  EXPECT_REL(0.5000042052208700794, gammaDistr(1e9, 1.0).cumulative(1e9), 1e-14);
  EXPECT_REL(0.4999957947791299206, gammaDistr(1e9, 1.0).complCumulative(1e9), 1e-14);
}

TEST(Gamma, ShapeOneIsExponential) {
  const GammaDistribution g = gammaDistr(1.0, 0.25);
  const auto e = tabulon::distribution::exponential::exponential(4.0);
  for (double x : {0.01, 0.5, 2.0, 9.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(e.cumulative(x), g.cumulative(x), 1e-15);
    EXPECT_NEAR(e.logDensity(x), g.logDensity(x), 1e-14 * std::fabs(e.logDensity(x)));
    // The Poisson mass at 0 is exactly e^(−λ), so the density is e^(−x/θ)/θ.
    EXPECT_BITS(std::exp(-(x / 0.25)) / 0.25, g.density(x));
  }
  for (double p : {0.01, 0.5, 0.99}) {
    EXPECT_NEAR(e.quantile(p), g.quantile(p), 1e-14 * e.quantile(p));
  }
}

TEST(Gamma, EdgesOfTheSupport) {
  for (double k : {0.5, 1.0, 3.0}) {
    SCOPED_TRACE(k);
    const GammaDistribution d = gammaDistr(k, 2.0);
    EXPECT_BITS(0.0, d.density(0.0));
    EXPECT_BITS(0.0, d.density(-1.0));
    EXPECT_BITS(-inf, d.logDensity(0.0));
    EXPECT_BITS(0.0, d.cumulative(0.0));
    EXPECT_BITS(1.0, d.complCumulative(0.0));
    EXPECT_BITS(0.0, d.cumulative(-3.0));
    EXPECT_BITS(1.0, d.complCumulative(-inf));
    EXPECT_BITS(1.0, d.cumulative(inf));
  }
}

TEST(Gamma, ImproperRecords) {
  const GammaDistribution zero_shape = improperGammaDistr(0.0, 2.0);
  const GammaDistribution zero_scale = improperGammaDistr(2.0, 0.0);
  for (double x : {-1.0, 0.0, 0.5, 3.0}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(0.0, zero_shape.density(x));
    EXPECT_BITS(nan, zero_scale.density(x));
  }
  // The log density has no test of the parameters: −∞ + ∞ in its terms.
  EXPECT_BITS(nan, zero_scale.logDensity(1.0));
  EXPECT_BITS(-inf, zero_scale.logDensity(0.0));
  // θ = 0 puts every positive x at +∞ of the standard variable.
  EXPECT_BITS(1.0, zero_scale.cumulative(1.0));
  EXPECT_BITS(0.0, zero_scale.quantile(0.5));
  // A zero shape reaches the special functions, which refuse it.
  EXPECT_THROW_MSG(zero_shape.cumulative(1.0), tabulon::Error,
                   "Tabulon.Special.incompleteGamma: shape must be positive, got 0.0");
  EXPECT_THROW_MSG(zero_shape.complCumulative(1.0), tabulon::Error,
                   "Tabulon.Special.incompleteGamma: shape must be positive, got 0.0");
  EXPECT_THROW_MSG(zero_shape.quantile(0.5), tabulon::Error,
                   "Tabulon.Special.invIncompleteGamma: shape must be positive, got 0.0");
  EXPECT_BITS(0.0, zero_shape.cumulative(0.0));
  EXPECT_BITS(inf, zero_shape.quantile(1.0));
  // Moments exist for every record; the entropy only for proper ones.
  EXPECT_BITS(0.0, *td::maybeMean(zero_shape));
  EXPECT_BITS(0.0, *td::maybeVariance(zero_scale));
  EXPECT_BITS(0.0, *td::maybeStdDev(zero_scale));
  EXPECT_FALSE(td::maybeEntropy(improperGammaDistr(0.0, 1.0)).has_value());
  EXPECT_FALSE(td::maybeEntropy(improperGammaDistr(1.0, 0.0)).has_value());
  ScriptedGen g{};
  EXPECT_THROW_MSG(zero_shape.genContVar(g), tabulon::Error,
                   "Tabulon.Distribution.Gamma.gamma: negative alpha parameter");
  EXPECT_EQ(g.draws64() + g.draws32(), 0u);
}

TEST(Gamma, Quantiles) {
  const GammaDistribution d = gammaDistr(2.0, 3.0);
  EXPECT_BITS(0.0, d.quantile(0.0));
  EXPECT_BITS(inf, d.quantile(1.0));
  EXPECT_BITS(inf, d.complQuantile(0.0));
  EXPECT_BITS(0.0, d.complQuantile(1.0));
  const std::string msg = "Tabulon.Distribution.Gamma.quantile: p must be in [0,1] range. Got: ";
  EXPECT_THROW_MSG(d.quantile(1.5), tabulon::Error, msg + "1.5");
  EXPECT_THROW_MSG(d.complQuantile(1.5), tabulon::Error, msg + "-0.5");
  EXPECT_THROW_MSG(d.quantile(nan), tabulon::Error, msg + "NaN");
}

// Far in the lower tail: p below the normal doubles, and roots among the
// subnormals, which were 1.1e248 and 0 (and the cumulative at a subnormal
// shape NaN). References: mpmath at 40 digits, the root of ln P(k, x/θ) =
// ln p; among the subnormals within one smallest double. The complement
// is 1 − P, whose true value there is below the smallest double (mpmath:
// k·E1(1) = 2.2e-311 at k = 1e-310).
TEST(Gamma, FarLowerTail) {
  struct Row {
    double k, theta, p, expected;
  };
  const Row rows[] = {
      {50.0, 1.0, 5e-324, 6.6609664669335174752e-6},
      {50.0, 4.0, 5e-324, 2.66438658677340699008e-5},
      {1e4, 1.0, 5e-324, 6629.606484352349285},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.k << ", " << r.theta << ", " << r.p);
    EXPECT_REL(r.expected, gammaDistr(r.k, r.theta).quantile(r.p), 1e-14);
  }
  constexpr double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_NEAR(7.8539816339744841085e-317, gammaDistr(0.5, 1.0).quantile(1e-158), tiny);
  EXPECT_NEAR(9.9999999999999694493e-311, gammaDistr(1.0, 1.0).quantile(1e-310), tiny);
  // complQuantile is quantile(1 − p): a tiny shape puts its root near 1e-322.
  EXPECT_NEAR(2.0268871565510499251e-322, gammaDistr(1.2e-18, 1.0).complQuantile(0x1p-50), tiny);
  for (const double k : {5e-324, 1e-310}) {
    SCOPED_TRACE(k);
    EXPECT_BITS(1.0, gammaDistr(k, 1.0).cumulative(1.0));
    EXPECT_BITS(0.0, gammaDistr(k, 1.0).complCumulative(1.0));
    EXPECT_BITS(0.0, gammaDistr(k, 1.0).quantile(0.5));
  }
}

// Far in the lower tail at moderate shapes: just below k = 1e4 the
// cumulative was 1.4e-12 off and jumped by 2.4e-12 between neighbouring
// doubles of x (the true steps are 4.4e-13); it is now right to 1e-14.
// References: mpmath 1.3 at 50 digits, gammainc(k, 0, x/θ), regularised.
TEST(Gamma, FarLowerTailAtModerateShapes) {
  struct Row {
    double k, theta, x, expected;
  };
  const Row rows[] = {
      {9999.999999999998, 1.0, 6742.4448806938217, 9.999999999981927911125e-300},
      {9999.999999999998, 1.0, 6742.4448806938226, 9.999999999986324845286e-300},
      {9999.999999999998, 1.0, 6742.4448806938235, 9.999999999990721779447e-300},
      {1e4, 1.0, 6742.4448806938226, 9.999999999979150403996e-300},
      {5000.5, 1.0, 3371.0, 3.644528545522554518799e-151},
      {1000.0, 2.0, 931.2494595020321, 3.052057411496003503527e-102},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.k << ", " << r.theta << ", " << r.x);
    EXPECT_REL(r.expected, gammaDistr(r.k, r.theta).cumulative(r.x), 1e-14);
  }
}

TEST(Gamma, MomentsAndEntropy) {
  const GammaDistribution d = gammaDistr(3.0, 1.5);
  EXPECT_BITS(4.5, td::mean(d));
  EXPECT_BITS(6.75, td::variance(d));
  EXPECT_BITS(std::sqrt(6.75), td::stdDev(d));
  // R: k + log(θ) + lgamma(k) + (1 − k)·digamma(k).
  struct Row {
    double k, theta, h;
  };
  const Row rows[] = {
      {0.5, 2.0, 0.78375711047393382},
      {3.0, 1.5, 2.2530436184711751},
      {50.0, 0.1, 1.0656648553841137},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.k);
    EXPECT_NEAR(r.h, *td::maybeEntropy(gammaDistr(r.k, r.theta)), 1e-13 * r.h);
  }
  // k = 1: 1 + ln θ.
  EXPECT_NEAR(1.0 + std::log(7.0), *td::maybeEntropy(gammaDistr(1.0, 7.0)), 1e-15);
}

// Infinite parameters: the operations give what their formulas give (the
// compensated sum of the log density is NaN once a term is infinite), and
// the records read back from every form.
TEST(Gamma, InfiniteParameters) {
  for (const GammaDistribution& d : {gammaDistr(inf, 1.0), gammaDistr(2.0, inf)}) {
    SCOPED_TRACE(tabulon::text::show(d));
    EXPECT_BITS(0.0, d.cumulative(1.0));
    EXPECT_BITS(1.0, d.complCumulative(1.0));
    EXPECT_BITS(0.0, d.density(-1.0));
    EXPECT_BITS(nan, d.logDensity(0.5));
    EXPECT_BITS(inf, d.mean());
    EXPECT_BITS(inf, d.variance());
    EXPECT_BITS(0.0, d.quantile(0.0));
    EXPECT_BITS(inf, d.quantile(1.0));
    SplitMix64 g(7);
    EXPECT_BITS(inf, d.genContVar(g));
  }
  EXPECT_BITS(inf, gammaDistr(2.0, inf).quantile(0.3));
  EXPECT_BITS(inf, *gammaDistr(2.0, inf).maybeEntropy());
  const auto fields = [](const GammaDistribution& d) {
    return std::array{d.gdShape(), d.gdScale()};
  };
  for (const GammaDistribution& d : {gammaDistr(inf, 1.0), gammaDistr(2.0, inf),
                                     improperGammaDistr(0.0, inf), improperGammaDistr(inf, 0.0)}) {
    tabulon::testing::expect_read_back(d, fields);
  }
}

TEST(Gamma, Draws) {
  SplitMix64 g(7);
  const GammaDistribution d = gammaDistr(2.5, 2.0);
  double sum = 0.0;
  constexpr int n = 100000;
  for (int i = 0; i < n; ++i) sum += td::genContVar(d, g);
  EXPECT_NEAR(5.0, sum / n, 4.0 * std::sqrt(10.0 / n));
}

TEST(Gamma, Forms) {
  using tabulon::json::Json;
  // Every record is written with the improper constructor's name.
  const GammaDistribution d = gammaDistr(2.0, 3.0);
  EXPECT_EQ("improperGammaDistr 2.0 3.0", tabulon::text::show(d));
  EXPECT_EQ("(improperGammaDistr 2.0 3.0)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<GammaDistribution>("improperGammaDistr 2.0 3.0"));
  const GammaDistribution improper = improperGammaDistr(0.0, 1.5);
  EXPECT_EQ(improper, tabulon::text::read<GammaDistribution>(tabulon::text::show(improper)));
  for (const char* bad : {"gammaDistr 2.0 3.0", "improperGammaDistr (-1.0) 3.0",
                          "improperGammaDistr 2.0 NaN", "improperGammaDistr 2.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tabulon::text::read<GammaDistribution>(bad).has_value());
  }

  EXPECT_EQ(Json({{"gdShape", 2.0}, {"gdScale", 3.0}}), tabulon::json::toJson(d));
  EXPECT_EQ(d, tabulon::json::fromJson<GammaDistribution>(tabulon::json::toJson(d)));
  EXPECT_EQ(improper, tabulon::json::fromJson<GammaDistribution>(tabulon::json::toJson(improper)));
  const auto neg =
      tabulon::json::fromJson<GammaDistribution>(Json{{"gdShape", -1}, {"gdScale", 2}});
  ASSERT_FALSE(neg.has_value());
  EXPECT_EQ("Tabulon.Distribution.Gamma.gammaDistr: k=-1.0theta=2.0 but must be non-negative",
            neg.error().message());
  const auto missing = tabulon::json::fromJson<GammaDistribution>(Json{{"gdScale", 2}});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(tabulon::json::keyNotFound("gdShape").message(), missing.error().message());
  EXPECT_EQ("empty", tabulon::json::fromJson<GammaDistribution>(Json(true)).error().message());

  auto bytes = tabulon::binary::encode(2.0);
  const auto theta = tabulon::binary::encode(3.0);
  bytes.insert(bytes.end(), theta.begin(), theta.end());
  EXPECT_EQ(bytes, tabulon::binary::encode(d));
  EXPECT_EQ(d, tabulon::binary::decode<GammaDistribution>(bytes));
  EXPECT_EQ(improper,
            tabulon::binary::decode<GammaDistribution>(tabulon::binary::encode(improper)));
  auto bad = tabulon::binary::encode(1.0);
  const auto negative = tabulon::binary::encode(-0.5);
  bad.insert(bad.end(), negative.begin(), negative.end());
  const auto r = tabulon::binary::decode<GammaDistribution>(bad);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ("Tabulon.Distribution.Gamma.gammaDistr: k=1.0theta=-0.5 but must be non-negative",
            r.error().message);
}

// Below the mean at small shapes, and at the half and whole shapes of the
// chi-squared and Poisson tails, the closed forms and the series with its
// prefix in pieces: right to an ulp or two, from the smallest doubles up.
// References: mpmath 1.3 at 50 digits, gammainc(k, 0, x), regularised.
TEST(Gamma, LowerSeriesAtSmallShapes) {
  struct Row {
    double k, x, expected;
  };
  const Row rows[] = {
      {0.3, 1e-100, 1.114242508547304699611e-30},
      {0.3, 0.29, 0.7211075057097329539847},
      {2.5, 0.1, 0.0008861387888124426067417},
      {7.3, 3.0, 0.02485582622785435628028},
      {9.999, 9.9, 0.5296262093501653928071},
      {0.5, 1e-20, 1.128379167095512542948e-10},
      {0.5, 0.4, 0.6289066304773024394874},
      {1.0, 1e-10, 9.999999999500000364339e-11},
      {1.0, 0.7, 0.5034146962085904632424},
      {59.5, 20.0, 7.376417107151805216311e-13},
      {119.0, 50.0, 8.888007318685957781564e-17},
      {0.001, 1e-300, 0.5014761980108866030581},
      {3.0, 1e-60, 1.666666666666666518834e-181},
      {0.001, 0.0009, 0.9935830559931685352024},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.k << ", " << r.x);
    EXPECT_REL(r.expected, gammaDistr(r.k, 1.0).cumulative(r.x), 2e-15);
  }
}

}  // namespace
