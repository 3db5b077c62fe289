/*
 * Checks the Laplace record against closed-form values, from construction through evaluation to
 * its stored forms. Records come either from the checked constructors, which reject a negative or
 * NaN scale, or from a sample, which bypasses that check, so the limit cases of both routes are
 * pinned down. The member functions are compared with hand-derived or R values, and some also with
 * the generic functions in td, which must give the same answers. Scripted generator words then
 * make the random draws predictable, and the text, JSON and binary readers are shown to apply the
 * constructor's check again.
 */
#include "tabulon/distribution/laplace.hpp"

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
#include "tabulon/quantile.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using namespace tabulon::distribution::laplace;
using tabulon::testing::ScriptedGen;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double ln2 = 0.6931471805599453;

// A prefix: each test appends the offending value as the library prints it. The JSON and binary
// readers are expected to report the same text.
const char* const scale_msg =
    "Tabulon.Distribution.Laplace.laplace: scale parameter must be positive. Got ";
// Expected from both quantile and complQuantile, so the text says quantile in either case.
const char* const range_msg =
    "Tabulon.Distribution.Laplace.quantile: p must be in [0,1] range. Got: ";

// Checked at compile time: if the record stops meeting one of these concepts, the build fails
// before a test runs.
static_assert(td::ContDistr<LaplaceDistribution> && td::Variance<LaplaceDistribution> &&
              td::Entropy<LaplaceDistribution> && td::FromSample<LaplaceDistribution> &&
              td::ContGen<LaplaceDistribution>);

TEST(Laplace, Constructors) {
  struct Row {
    double s;
    const char* shown;
  };
  // NaN belongs here because s ≥ 0 is false for it; a check written as s < 0 would let it through.
  const Row bad[] = {{-1.0, "-1.0"}, {nan, "NaN"}, {-inf, "-Infinity"}, {-0.5, "-0.5"}};
  for (const auto& r : bad) {
    SCOPED_TRACE(r.s);
    EXPECT_THROW_MSG(laplace(0.0, r.s), tabulon::Error, std::string(scale_msg) + r.shown);
    // The same rejection without an exception: laplaceE hands back a result with no value.
    EXPECT_FALSE(laplaceE(0.0, r.s).has_value());
  }
  // Zero is a legal scale.
  const LaplaceDistribution z = laplace(3.0, 0.0);
  EXPECT_BITS(3.0, z.ldLocation());
  EXPECT_BITS(0.0, z.ldScale());
  EXPECT_EQ(laplaceE(3.0, 0.0), z);
  EXPECT_EQ(laplaceE(-1.0, 2.0), laplace(-1.0, 2.0));
  // s ≥ 0 is the whole test: +∞ passes, and so does every location, NaN and
  // the infinities included.
  EXPECT_BITS(inf, laplace(0.0, inf).ldScale());
  for (const double mu : {nan, inf, -inf}) {
    SCOPED_TRACE(mu);
    EXPECT_BITS(mu, laplace(mu, 1.0).ldLocation());
    EXPECT_TRUE(laplaceE(mu, inf).has_value());
  }
  // A NaN location makes the record unequal to itself.
  const LaplaceDistribution n = laplace(nan, 1.0);
  EXPECT_FALSE(n == n);
}

// Records with a NaN or infinite location or an infinite scale give what
// the formulas give, and read back from every form.
TEST(Laplace, NonFiniteParameters) {
  const LaplaceDistribution n = laplace(nan, 1.0);
  EXPECT_BITS(nan, n.cumulative(0.0));
  EXPECT_BITS(nan, n.complCumulative(0.0));
  EXPECT_BITS(nan, n.density(0.0));
  EXPECT_BITS(nan, n.quantile(0.5));
  EXPECT_BITS(nan, n.quantile(0.25));
  EXPECT_BITS(nan, n.mean());
  // The variance is 2·s² and the entropy 1 + ln(2s). Neither contains the location, so a NaN there
  // leaves them intact.
  EXPECT_BITS(2.0, n.variance());
  EXPECT_BITS(laplace(0.0, 1.0).entropy(), n.entropy());

  // With the location at +∞, (x − location)/s is −∞ for a finite x. Its exponential is 0, which
  // gives 0 below, 1 above and a zero density.
  const LaplaceDistribution far = laplace(inf, 1.0);
  EXPECT_BITS(0.0, far.cumulative(1e308));
  EXPECT_BITS(1.0, far.complCumulative(1e308));
  EXPECT_BITS(0.0, far.density(0.0));
  EXPECT_BITS(-inf, far.logDensity(0.0));
  EXPECT_BITS(inf, far.quantile(0.25));

  // s = +∞: every finite x is at the centre.
  const LaplaceDistribution wide = laplace(1.0, inf);
  // (x − 1)/∞ is 0 in magnitude, so both tails are 0.5·e^0 = 0.5 however far out x lies.
  EXPECT_BITS(0.5, wide.cumulative(-1e300));
  EXPECT_BITS(0.5, wide.complCumulative(-1e300));
  EXPECT_BITS(0.5, wide.cumulative(1e300));
  EXPECT_BITS(0.0, wide.density(1.0));
  EXPECT_BITS(-inf, wide.logDensity(1.0));
  EXPECT_BITS(-inf, wide.quantile(0.25));
  // The formula would compute ∞·ln 1 = ∞·0, which is NaN. Getting the location back needs p = 1/2
  // to be handled apart from the logarithm.
  EXPECT_BITS(1.0, wide.quantile(0.5));
  EXPECT_BITS(inf, wide.complQuantile(0.25));
  EXPECT_BITS(inf, wide.variance());
  EXPECT_BITS(inf, wide.entropy());
  // 3·2^62 is three quarters of 2^64, so u = 3/4 and the draw is 1 − ∞·ln 0.5 = +∞.
  ScriptedGen g{std::uint64_t{3} << 62};
  EXPECT_BITS(inf, wide.genContVar(g));

  // Comparing whole records would fail for n, which is unequal to itself, so the fields are handed
  // over one by one.
  const auto fields = [](const LaplaceDistribution& d) {
    return std::array{d.ldLocation(), d.ldScale()};
  };
  for (const LaplaceDistribution& d : {n, far, laplace(-inf, 0.0), wide}) {
    tabulon::testing::expect_read_back(d, fields);
  }
}

TEST(Laplace, StandardValues) {
  const LaplaceDistribution d = laplace(0.0, 1.0);
  EXPECT_BITS(0.5, d.cumulative(0.0));
  EXPECT_BITS(0.5, d.complCumulative(0.0));
  // 0.5·e^(−ln 2) = 0.5·0.5 = 0.25, the inverse of the quantile on the next line.
  EXPECT_BITS(0.25, d.cumulative(-ln2));
  EXPECT_BITS(-ln2, d.quantile(0.25));  // ln 0.5
  EXPECT_BITS(ln2, d.quantile(0.75));   // −ln 0.5
  EXPECT_BITS(0.5, d.density(0.0));
  EXPECT_BITS(-ln2, d.logDensity(0.0));
  EXPECT_BITS(1.6931471805599454, d.entropy());  // 1 + ln 2
  EXPECT_BITS(0.0, d.mean());
  EXPECT_BITS(2.0, d.variance());
  EXPECT_BITS(std::sqrt(2.0), d.stdDev());
  // The generic accessors must agree with the members for a record whose moments are finite.
  EXPECT_EQ(0.0, td::maybeMean(d));
  EXPECT_EQ(2.0, td::maybeVariance(d));
  EXPECT_EQ(std::sqrt(2.0), td::maybeStdDev(d));
  EXPECT_EQ(d.entropy(), td::maybeEntropy(d));
}

TEST(Laplace, CumulativeAndDensity) {
  // R 4.2, the closed forms with location 1 and scale 2 (0.5*exp(y),
  // 1 - 0.5*exp(-y), exp(-|x-1|/2)/4, -|x-1|/2 - log(4)), 17 digits;
  // relative 1e-14.
  struct Row {
    double x, cdf, ccdf, pdf, logpdf;
  };
  const Row rows[] = {
      {-5.0, 0.024893534183931972, 0.97510646581606808, 0.012446767091965986, -4.3862943611198908},
      {0.0, 0.30326532985631671, 0.69673467014368329, 0.15163266492815836, -1.8862943611198906},
      {1.0, 0.5, 0.5, 0.25, -1.3862943611198906},
      {3.0, 0.81606027941427883, 0.18393972058572117, 0.091969860292860584, -2.3862943611198908},
      {20.0, 0.99996257408505618, 3.7425914943850299e-05, 1.871295747192515e-05,
       -10.886294361119891},
  };
  // For x = 3 the scaled distance is |3 − 1|/2 = 1, so the density is e^−1/4 ≈ 0.09197 and the
  // upper tail e^−1/2 ≈ 0.18394.
  const LaplaceDistribution d = laplace(1.0, 2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_NEAR(r.cdf, d.cumulative(r.x), 1e-14 * r.cdf);
    // The tolerance is relative to the tail itself. At x = 20 it is about 3.7e-19, while 1 −
    // cumulative could be off by some 5e-17, so the upper tail has to be computed directly.
    EXPECT_NEAR(r.ccdf, d.complCumulative(r.x), 1e-14 * r.ccdf);
    EXPECT_NEAR(r.pdf, d.density(r.x), 1e-14 * r.pdf);
    EXPECT_NEAR(r.logpdf, d.logDensity(r.x), 1e-14 * std::fabs(r.logpdf));
    EXPECT_BITS(d.density(r.x), td::density(d, r.x));
  }
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  EXPECT_BITS(1.0, d.complCumulative(-inf));
  EXPECT_BITS(nan, d.cumulative(nan));
  EXPECT_BITS(nan, d.complCumulative(nan));
  EXPECT_BITS(nan, d.density(nan));
  EXPECT_BITS(nan, d.logDensity(nan));
}

TEST(Laplace, Quantiles) {
  // R 4.2, the closed forms 1 + 2*log(2p) below 1/2 and 1 - 2*log(2 - 2p)
  // above; the complement mirrors them about the location. Relative 1e-14.
  struct Row {
    double p, q;
  };
  const Row rows[] = {
      {1e-10, -43.66540749876102}, {0.1, -2.2188758248682006}, {0.3, -0.021651247531981443},
      {0.7, 2.021651247531981},    {0.9, 4.218875824868201},   {0.999, 13.429216196844381},
  };
  const LaplaceDistribution d = laplace(1.0, 2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.p);
    EXPECT_NEAR(r.q, d.quantile(r.p), 1e-14 * std::fabs(r.q));
    // Mirroring about location 1 gives 2 − q: for p = 0.1 that is 2 + 2.2189 = 4.2189, the q of
    // the 0.9 row. The added 1e-15 covers p = 0.7, where 2 − 2.02165 cancels most digits and the
    // relative part alone, about 2e-16, is below the spacing of doubles near 2.
    EXPECT_NEAR(2.0 - r.q, d.complQuantile(r.p), 1e-14 * std::fabs(2.0 - r.q) + 1e-15);
  }
  // The NaN location shows that the ends are decided before any arithmetic: NaN plus an infinity
  // would be NaN, yet p = 0 and p = 1 must still give the infinities.
  for (const double mu : {-1.0, 0.0, 1e300, nan}) {
    const LaplaceDistribution l = laplace(mu, 3.0);
    EXPECT_BITS(mu, l.quantile(0.5));
    EXPECT_BITS(mu, l.complQuantile(0.5));
    EXPECT_BITS(-inf, l.quantile(0.0));
    EXPECT_BITS(-inf, l.quantile(-0.0));
    EXPECT_BITS(inf, l.quantile(1.0));
    EXPECT_BITS(inf, l.complQuantile(0.0));
    EXPECT_BITS(-inf, l.complQuantile(1.0));
  }
  struct Bad {
    double p;
    const char* shown;
  };
  const Bad bad[] = {{-0.1, "-0.1"}, {1.5, "1.5"}, {nan, "NaN"}, {inf, "Infinity"}};
  for (const auto& r : bad) {
    SCOPED_TRACE(r.p);
    const std::string msg = std::string(range_msg) + r.shown;
    EXPECT_THROW_MSG(d.quantile(r.p), tabulon::Error, msg);
    EXPECT_THROW_MSG(d.complQuantile(r.p), tabulon::Error, msg);
  }
}

TEST(Laplace, MomentsAndEntropy) {
  const LaplaceDistribution d = laplace(-4.0, 2.0);
  EXPECT_BITS(-4.0, d.mean());
  // 2·s² = 2·4 = 8; the location does not enter.
  EXPECT_BITS(8.0, d.variance());
  EXPECT_BITS(std::sqrt(8.0), d.stdDev());
  // R 4.2: log(4) + 1.
  EXPECT_BITS(2.3862943611198908, d.entropy());
}

TEST(Laplace, ZeroScale) {
  // A zero scale divides by zero. Off the location the quotient is ±∞ and the cumulative settles
  // at 0 or 1; at x = 2 it is 0/0, hence NaN.
  const LaplaceDistribution d = laplace(2.0, 0.0);
  EXPECT_BITS(0.0, d.cumulative(1.0));
  EXPECT_BITS(1.0, d.cumulative(3.0));
  EXPECT_BITS(nan, d.cumulative(2.0));
  EXPECT_BITS(1.0, d.complCumulative(1.0));
  EXPECT_BITS(0.0, d.complCumulative(3.0));
  for (const double x : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(x);
    // Off the location this is e^−∞/0 = 0/0, and the logarithm becomes −∞ + ∞, so both are NaN
    // there as well as at the location.
    EXPECT_BITS(nan, d.density(x));
    EXPECT_BITS(nan, d.logDensity(x));
  }
  for (const double p : {1e-300, 0.25, 0.75, 0.9999}) {
    SCOPED_TRACE(p);
    // Strictly between 0 and 1 the logarithm is finite, and zero times it leaves the location.
    EXPECT_BITS(2.0, d.quantile(p));
    EXPECT_BITS(2.0, d.complQuantile(p));
  }
  EXPECT_BITS(0.0, d.variance());
  EXPECT_BITS(0.0, d.stdDev());
  // 1 + ln(2·0) is −∞.
  EXPECT_BITS(-inf, d.entropy());
}

TEST(Laplace, FromSample) {
  EXPECT_FALSE(LaplaceDistribution::fromSample(std::vector<double>{}));
  // Built without the constructor's check: an infinite element, or a spread
  // beyond the doubles, gives a NaN scale (the compensated mean of the
  // deviations meets an infinity or overflows).
  const auto with_inf = LaplaceDistribution::fromSample(std::vector{inf, 1.0, 2.0});
  ASSERT_TRUE(with_inf);
  // The infinity sorts last and the interpolation lies between 1 and 2, so the location equals
  // that of the sample 1, 2, 3 below.
  EXPECT_BITS(1.9999999999999998, with_inf->ldLocation());
  EXPECT_BITS(nan, with_inf->ldScale());
  const double big = std::numeric_limits<double>::max();
  const std::vector<double> wide{big, -big};
  const auto spread = LaplaceDistribution::fromSample(wide);
  ASSERT_TRUE(spread);
  // The arguments 1 and 2 ask for the 1/2 quantile, so the location must match the estimator bit
  // for bit even at the extremes of the range.
  EXPECT_BITS(tabulon::quantile::quantile(tabulon::quantile::medianUnbiased, 1, 2, wide),
              spread->ldLocation());
  EXPECT_BITS(nan, spread->ldScale());
  // One finite element: scale exactly 0, without the constructor.
  const auto one = td::fromSample<LaplaceDistribution>(std::vector{5.0});
  ASSERT_TRUE(one);
  EXPECT_BITS(5.0, one->ldLocation());
  EXPECT_BITS(0.0, one->ldScale());
  // The location is the estimator's interpolated median: one unit in the
  // last place below 2 for 1, 2, 3.
  const auto three = LaplaceDistribution::fromSample(std::vector{3.0, 1.0, 2.0});
  ASSERT_TRUE(three);
  EXPECT_BITS(1.9999999999999998, three->ldLocation());
  // R 4.2: m <- quantile(x, 0.5, type = 8); mean(abs(x - m)) for x = 2.5,
  // -1, 4, 0.25, 7, 3: m = 2.75, scale 2.0416666666666665.
  const std::vector<double> xs{2.5, -1.0, 4.0, 0.25, 7.0, 3.0};
  const auto d = LaplaceDistribution::fromSample(xs);
  ASSERT_TRUE(d);
  EXPECT_NEAR(2.75, d->ldLocation(), 1e-15 * 2.75);
  // The distances from 2.75 are 0.25, 3.75, 1.25, 2.5, 4.25 and 0.25; their sum 12.25 over 6 gives
  // 2.04167.
  EXPECT_NEAR(2.0416666666666665, d->ldScale(), 1e-15 * 2.05);
  // Any storage kind gives the same record.
  const std::deque<double> dq(xs.begin(), xs.end());
  EXPECT_EQ(d, td::fromSample<LaplaceDistribution>(dq));
  // A NaN passes the estimator's error through.
  EXPECT_THROW_MSG(LaplaceDistribution::fromSample(std::vector{1.0, nan, 2.0}), tabulon::Error,
                   "Tabulon.Quantile.continuousBy: Sample contains NaNs");
}

TEST(Laplace, Draws) {
  const LaplaceDistribution d = laplace(1.0, 2.0);
  // The words are consumed in this order, each read as a fraction u of 2^64: 0, 1/2, 1/4, and for
  // UINT64_MAX a value that rounds to 1. Both ends can therefore occur, and they draw −∞ and +∞.
  ScriptedGen g{0, std::uint64_t{1} << 63, std::uint64_t{1} << 62, UINT64_MAX};
  EXPECT_BITS(-inf, td::genContVar(d, g));
  EXPECT_BITS(1.0, td::genContVar(d, g));
  EXPECT_BITS(1.0 + 2.0 * std::log(0.5), td::genContVar(d, g));  // u = 1/4
  EXPECT_BITS(inf, d.genContVar(g));
  // One 64-bit word per draw and no 32-bit ones; a change here would shift the sequence that a
  // given generator yields.
  EXPECT_EQ(4u, g.draws64());
  EXPECT_EQ(0u, g.draws32());
}

TEST(Laplace, Forms) {
  const LaplaceDistribution d = laplace(-1.0, 2.0);
  const LaplaceDistribution z = laplace(0.0, 0.0);
  // A negative argument is put in parentheses, and the reader accepts that form below.
  EXPECT_EQ("laplace (-1.0) 2.0", tabulon::text::show(d));
  EXPECT_EQ("(laplace 0.0 0.0)", tabulon::text::show(z, 11));
  for (const auto& r : {d, z}) {
    SCOPED_TRACE(tabulon::text::show(r));
    EXPECT_EQ(r, tabulon::text::read<LaplaceDistribution>(tabulon::text::show(r)));
    EXPECT_EQ(r, tabulon::json::fromJson<LaplaceDistribution>(tabulon::json::toJson(r)));
    EXPECT_EQ(r, tabulon::binary::decode<LaplaceDistribution>(tabulon::binary::encode(r)));
  }
  EXPECT_EQ(nlohmann::json::parse(R"({"ldLocation": -1.0, "ldScale": 2.0})"),
            tabulon::json::toJson(d));
  EXPECT_FALSE(tabulon::text::read<LaplaceDistribution>("laplace 0.0 (-1.0)"));
  // A NaN scale, which fromSample can produce, does not read back from text.
  EXPECT_FALSE(tabulon::text::read<LaplaceDistribution>("laplace 0.0 NaN"));

  // Integers are accepted for both members; the message shows -1.0 because the check sees the
  // converted double.
  const auto neg = tabulon::json::fromJson<LaplaceDistribution>(
      nlohmann::json::parse(R"({"ldLocation": 0, "ldScale": -1})"));
  ASSERT_FALSE(neg.has_value());
  EXPECT_EQ(std::string(scale_msg) + "-1.0", neg.error().message());
  // Anything but an object is refused before its members are looked up, with this fixed message.
  const auto array = tabulon::json::fromJson<LaplaceDistribution>(nlohmann::json::array());
  ASSERT_FALSE(array.has_value());
  EXPECT_EQ("empty", array.error().message());

  // The binary form is the location followed by the scale. The bytes are joined by hand because
  // laplace(0.0, -1.0) would throw before there was a record to encode.
  std::vector<std::uint8_t> bytes = tabulon::binary::encode(0.0);
  const std::vector<std::uint8_t> scale = tabulon::binary::encode(-1.0);
  bytes.insert(bytes.end(), scale.begin(), scale.end());
  const auto bad = tabulon::binary::decode<LaplaceDistribution>(bytes);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(std::string(scale_msg) + "-1.0", bad.error().message);
}

}  // namespace
