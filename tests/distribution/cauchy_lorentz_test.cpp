/*
 * Checks the Cauchy distribution from construction to its stored forms. Most numeric checks use
 * median −1 and scale 2 against R values within a relative tolerance, while the standard record
 * (median 0, scale 1) and the ends of the ranges are compared bit for bit. The rule that the scale
 * must be positive is tested first at the constructors and again through the text, JSON and binary
 * readers, which report it as a failed read. Non-finite medians and scales are legal records and
 * get a test of their own. Each test builds its own records, so the tests may run in any order.
 */
#include "tabulon/distribution/cauchy_lorentz.hpp"

#include <array>
#include <cmath>
#include <cstdint>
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
using namespace tabulon::distribution::cauchy_lorentz;
using tabulon::testing::ScriptedGen;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Only the front of the message: the tests append the offending scale as the library prints it, so
// −∞ must end in "-Infinity" and 0 in "0.0". The JSON and binary tests expect the same text.
const char* const scale_msg =
    "Tabulon.Distribution.CauchyLorentz.cauchyDistribution: FWHM must be positive. Got ";
// complQuantile reports its bad p under this prefix too, so the text alone does not tell the two
// operations apart.
const char* const range_msg =
    "Tabulon.Distribution.CauchyLorentz.quantile: p must be in [0,1] range. Got: ";

// No moments and no fit: only the interfaces that exist for every scale.
static_assert(td::ContDistr<CauchyDistribution> && td::Entropy<CauchyDistribution> &&
              td::ContGen<CauchyDistribution> && !td::MaybeMean<CauchyDistribution> &&
              !td::MaybeVariance<CauchyDistribution> && !td::FromSample<CauchyDistribution>);

TEST(CauchyLorentz, Constructors) {
  struct Row {
    double s;
    const char* shown;
  };
  // NaN belongs here because every comparison with it is false: it fails s > 0, whereas a check
  // written as s <= 0 would let it through.
  const Row bad[] = {{0.0, "0.0"}, {-1.0, "-1.0"}, {nan, "NaN"}, {-inf, "-Infinity"}};
  for (const auto& r : bad) {
    SCOPED_TRACE(r.s);
    // Both constructors run on the same rows, which keeps the raising form and the form that
    // returns a failure on one rule.
    EXPECT_THROW_MSG(cauchyDistribution(0.0, r.s), tabulon::Error,
                     std::string(scale_msg) + r.shown);
    EXPECT_FALSE(cauchyDistributionE(0.0, r.s).has_value());
  }
  const CauchyDistribution d = cauchyDistribution(-1.0, 2.0);
  EXPECT_BITS(-1.0, d.cauchyDistribMedian());
  EXPECT_BITS(2.0, d.cauchyDistribScale());
  EXPECT_EQ(cauchyDistributionE(-1.0, 2.0), d);
  // s > 0 is the whole test: +∞ passes, and so does every median, NaN and
  // the infinities included.
  EXPECT_BITS(inf, cauchyDistribution(0.0, inf).cauchyDistribScale());
  for (const double m : {nan, inf, -inf}) {
    SCOPED_TRACE(m);
    // Compared by bits because NaN == NaN is false, so EXPECT_EQ could not pass on the NaN median.
    EXPECT_BITS(m, cauchyDistribution(m, 1.0).cauchyDistribMedian());
    EXPECT_TRUE(cauchyDistributionE(m, inf).has_value());
  }
  // A NaN median makes the record unequal to itself.
  const CauchyDistribution n = cauchyDistribution(nan, 1.0);
  EXPECT_FALSE(n == n);
  EXPECT_EQ(standardCauchy(), cauchyDistribution(0.0, 1.0));
  // One address from two calls: standardCauchy() hands out a reference to a single object, which
  // lets later tests bind it by const reference.
  EXPECT_EQ(&standardCauchy(), &standardCauchy());
}

// Records with a NaN or infinite median or an infinite scale give what the
// formulas give, and read back from every form.
TEST(CauchyLorentz, NonFiniteParameters) {
  const CauchyDistribution n = cauchyDistribution(nan, 1.0);
  EXPECT_BITS(nan, n.cumulative(0.0));
  EXPECT_BITS(nan, n.complCumulative(0.0));
  EXPECT_BITS(nan, n.density(0.0));
  EXPECT_BITS(nan, n.quantile(0.5));
  EXPECT_BITS(nan, n.quantile(0.25));
  // The ends of the p range give an infinity without using the median, so a NaN median does not
  // show here, unlike at p = 0.5 and 0.25 above.
  EXPECT_BITS(inf, n.complQuantile(0.0));
  // The entropy, ln(4π·s), depends on the scale alone, so the NaN median leaves it unchanged.
  EXPECT_BITS(standardCauchy().entropy(), n.entropy());

  const CauchyDistribution far = cauchyDistribution(-inf, 1.0);
  // x − (−∞) is +∞ for a finite x, so the whole mass lies below x and the density there is 0.
  EXPECT_BITS(1.0, far.cumulative(0.0));
  EXPECT_BITS(0.0, far.complCumulative(0.0));
  EXPECT_BITS(0.0, far.density(1e308));
  EXPECT_BITS(-inf, far.logDensity(1e308));
  // The offset from the median is finite, about 3.08 at p = 0.9, and cannot move −∞.
  EXPECT_BITS(-inf, far.quantile(0.9));

  // s = +∞: every finite x is at the centre.
  const CauchyDistribution wide = cauchyDistribution(2.0, inf);
  EXPECT_BITS(0.5, wide.cumulative(1e300));
  EXPECT_BITS(0.5, wide.complCumulative(-1e300));
  EXPECT_BITS(0.0, wide.density(0.0));
  EXPECT_BITS(-inf, wide.quantile(0.25));
  // p = 0.5 has to return the median outright: tan(π/2) in doubles is huge but finite, so the
  // infinite scale divided by it would still be +∞ and swamp the 2.
  EXPECT_BITS(2.0, wide.quantile(0.5));
  EXPECT_BITS(inf, wide.complQuantile(0.25));
  EXPECT_BITS(inf, wide.entropy());
  // The word 2^62 gives u = 2^62 / 2^64 = 0.25, so the draw repeats the −∞ of quantile(0.25)
  // above.
  ScriptedGen g{std::uint64_t{1} << 62};
  EXPECT_BITS(-inf, wide.genContVar(g));

  // Hands over the two doubles of a record, because == on the records cannot confirm a round trip
  // when the median is NaN.
  const auto fields = [](const CauchyDistribution& d) {
    return std::array{d.cauchyDistribMedian(), d.cauchyDistribScale()};
  };
  for (const CauchyDistribution& d : {n, far, cauchyDistribution(inf, 3.0), wide}) {
    tabulon::testing::expect_read_back(d, fields);
  }
}

TEST(CauchyLorentz, CumulativeAndDensity) {
  // R 4.2: pcauchy, pcauchy(lower.tail = FALSE), dcauchy, dcauchy(log =
  // TRUE) with location −1, scale 2, 17 digits; the C library's atan and
  // log: relative 1e-14.
  struct Row {
    double x, cdf, ccdf, pdf, logpdf;
  };
  // With y = (x + 1)/2, the first row has y = −3 and density 1/(2π·(1 + 9)) = 0.0159.
  const Row rows[] = {
      {-7.0, 0.10241638234956672, 0.89758361765043326, 0.015915494309189534, -4.1404621594033912},
      {0.5, 0.70483276469913347, 0.29516723530086653, 0.10185916357881301, -2.2841641690377652},
      {10.0, 0.94275085295129979, 0.057249147048700183, 0.0050929581789406512, -5.2798964425917561},
      {1e6, 0.99999936338086426, 6.3661913574759692e-07, 6.3661849912740009e-13,
       -28.082605821221001},
  };
  const CauchyDistribution d = cauchyDistribution(-1.0, 2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    // EXPECT_NEAR takes an absolute tolerance, so it is scaled by the expected value: at x = 1e6
    // the upper tail, 6.4e-07, is held to about 6e-21.
    EXPECT_NEAR(r.cdf, d.cumulative(r.x), 1e-14 * r.cdf);
    EXPECT_NEAR(r.ccdf, d.complCumulative(r.x), 1e-14 * r.ccdf);
    EXPECT_NEAR(r.pdf, d.density(r.x), 1e-14 * r.pdf);
    // The log densities are negative; without fabs the tolerance would be too, and no result could
    // meet it.
    EXPECT_NEAR(r.logpdf, d.logDensity(r.x), 1e-14 * std::fabs(r.logpdf));
    // The free function must give the upper tail the member computes. 1 − cumulative would lose
    // digits: at x = 1e6 it subtracts 0.99999936 from 1.
    EXPECT_BITS(d.complCumulative(r.x), td::complCumulative(d, r.x));
  }

  const CauchyDistribution& s = standardCauchy();
  struct Exact {
    double x, cdf, ccdf;
  };
  // Median 0 and scale 1 make y equal to x, and atan(±1)/π is ±0.25, so the expected values are
  // exact doubles.
  const Exact exact[] = {
      {0.0, 0.5, 0.5},    {1.0, 0.75, 0.25},  // y = 1 takes the 0.5 − atan branch of the complement
      {-1.0, 0.25, 0.75},                     // y = −1 takes the 0.5 + atan branch
      {inf, 1.0, 0.0},    {-inf, 0.0, 1.0},  {nan, nan, nan},
  };
  for (const auto& r : exact) {
    SCOPED_TRACE(r.x);
    EXPECT_BITS(r.cdf, s.cumulative(r.x));
    EXPECT_BITS(r.ccdf, s.complCumulative(r.x));
  }
  // Deep tails keep their precision (R: pcauchy(-1e20), pcauchy(1e20,
  // lower.tail = FALSE)), where 1 − the other tail would be 0.
  EXPECT_NEAR(3.1830988618379067e-21, s.cumulative(-1e20), 1e-14 * 3.2e-21);
  // Beyond 1e20 the tail is about 1/(π·1e20) = 3.18e-21, far below the spacing of doubles near 1,
  // about 1e-16.
  EXPECT_NEAR(3.1830988618379067e-21, s.complCumulative(1e20), 1e-14 * 3.2e-21);

  EXPECT_BITS(0.3183098861837907, s.density(0.0));  // 1/π
  EXPECT_BITS(std::log(0.3183098861837907), s.logDensity(0.0));
  // The density underflows to 0 far out; its logarithm is then −∞.
  EXPECT_BITS(0.0, s.density(1e300));
  EXPECT_BITS(-inf, s.logDensity(1e300));
  EXPECT_BITS(nan, s.density(nan));
  EXPECT_BITS(nan, s.logDensity(nan));
}

TEST(CauchyLorentz, Quantiles) {
  // R 4.2: qcauchy and qcauchy(lower.tail = FALSE) with location −1, scale
  // 2; the C library's tan: relative 1e-14.
  struct Row {
    double p, q, cq;
  };
  // The two quantiles lie symmetrically about the median, so each row sums to −2. At p = 0.1 the
  // offset is 2/tan(0.1π) = 6.155, giving −7.155 and 5.155.
  const Row rows[] = {
      {1e-10, -6366197724.6758127, 6366197722.6758127},
      {0.1, -7.155367074350508, 5.155367074350508},
      {0.3, -2.453085056010722, 0.45308505601072202},
      {0.7, 0.45308505601072158, -2.4530850560107216},
      {0.9, 5.1553670743505089, -7.1553670743505089},
      {0.999, 635.61767797110031, -637.61767797110031},
  };
  const CauchyDistribution d = cauchyDistribution(-1.0, 2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.p);
    EXPECT_NEAR(r.q, d.quantile(r.p), 1e-14 * std::fabs(r.q));
    EXPECT_NEAR(r.cq, d.complQuantile(r.p), 1e-14 * std::fabs(r.cq));
  }
  // The results at 0, 0.5 and 1 must hold for every median here: 1e300 would hide a small error in
  // the offset, but 0.0 shows it, since 1/tan(π/2) in doubles is about 6e-17 and not 0.
  for (const double m : {-1.0, 0.0, 1e300, nan}) {
    const CauchyDistribution c = cauchyDistribution(m, 3.0);
    EXPECT_BITS(m, c.quantile(0.5));
    EXPECT_BITS(m, c.complQuantile(0.5));
    EXPECT_BITS(-inf, c.quantile(0.0));
    // −0.0 equals 0.0 and so is in range, but 1/tan(−0.0) is −∞: the plain formula m − s/tan(πp)
    // would give +∞, the wrong end.
    EXPECT_BITS(-inf, c.quantile(-0.0));
    EXPECT_BITS(inf, c.quantile(1.0));
    EXPECT_BITS(inf, c.complQuantile(0.0));
    EXPECT_BITS(-inf, c.complQuantile(1.0));
  }
  // 1/tan(π/4) in doubles: one unit in the last place above 1.
  EXPECT_BITS(1.0000000000000002, standardCauchy().quantile(0.75));

  struct Bad {
    double p;
    const char* shown;
  };
  const Bad bad[] = {{-0.1, "-0.1"}, {1.5, "1.5"}, {nan, "NaN"}, {-inf, "-Infinity"}};
  for (const auto& r : bad) {
    SCOPED_TRACE(r.p);
    const std::string msg = std::string(range_msg) + r.shown;
    EXPECT_THROW_MSG(d.quantile(r.p), tabulon::Error, msg);
    EXPECT_THROW_MSG(d.complQuantile(r.p), tabulon::Error, msg);
  }
  // The same text, raised from a site of each operation's own.
  int q_line = 0;
  // Both lines start at 0, which is no source line, so a q_line still 0 below means quantile(2.0)
  // did not throw.
  int cq_line = 0;
  try {
    d.quantile(2.0);
  } catch (const tabulon::Error& e) {
    q_line = static_cast<int>(e.where().line());
    // The recorded place is the library source, not the call in this test. Only the end of the
    // path is compared, as its front depends on where the build runs.
    EXPECT_TRUE(std::string(e.where().file_name()).ends_with("distribution/cauchy_lorentz.cpp"));
  }
  try {
    d.complQuantile(2.0);
  } catch (const tabulon::Error& e) {
    cq_line = static_cast<int>(e.where().line());
  }
  EXPECT_NE(0, q_line);
  // With identical text, the line is what tells a failed quantile from a failed complQuantile.
  EXPECT_NE(q_line, cq_line);
}

TEST(CauchyLorentz, Entropy) {
  // R 4.2: log(4*pi) and log(4*pi) + log(2).
  EXPECT_BITS(2.5310242469692907, standardCauchy().entropy());
  // Doubling the scale adds ln 2 = 0.693 to 2.531; the median of 5 plays no part.
  EXPECT_NEAR(3.2241714275292361, cauchyDistribution(5.0, 2.0).entropy(), 1e-15 * 3.3);
  EXPECT_BITS(inf, cauchyDistribution(0.0, inf).entropy());
  EXPECT_EQ(standardCauchy().entropy(), td::maybeEntropy(standardCauchy()));
}

TEST(CauchyLorentz, Draws) {
  // One 64-bit word per draw, u = w / 2^64 fed to the quantile.
  const CauchyDistribution d = cauchyDistribution(-1.0, 2.0);
  // In order u is 0, 0.5, 0.25, 1 and 1. Doubles just below 2^64 are 2048 apart, so UINT64_MAX −
  // 1023 = 2^64 − 1024 is a tie that rounds to even, up to 2^64. Hence u can reach 1 and a draw
  // can be +∞.
  ScriptedGen g{0, std::uint64_t{1} << 63, std::uint64_t{1} << 62, UINT64_MAX - 1023, UINT64_MAX};
  EXPECT_BITS(-inf, td::genContVar(d, g));
  EXPECT_BITS(-1.0, td::genContVar(d, g));
  EXPECT_BITS(d.quantile(0.25), td::genContVar(d, g));
  EXPECT_BITS(inf, td::genContVar(d, g));
  // The last word goes through the member, the others through the free function, and both must
  // read the generator alike.
  EXPECT_BITS(inf, d.genContVar(g));
  EXPECT_EQ(5u, g.draws64());
  EXPECT_EQ(0u, g.draws32());
}

TEST(CauchyLorentz, TextForm) {
  const CauchyDistribution d = cauchyDistribution(-1.0, 2.0);
  EXPECT_EQ("cauchyDistribution (-1.0) 2.0", tabulon::text::show(d));
  // The second argument is the precedence of the surroundings: at 11, that of a function argument,
  // the whole form is wrapped. A negative number inside is wrapped at either level.
  EXPECT_EQ("(cauchyDistribution (-1.0) 2.0)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<CauchyDistribution>("cauchyDistribution (-1.0) 2.0"));
  // Extra blanks and redundant parentheses around the whole form are accepted on reading.
  EXPECT_EQ(d, tabulon::text::read<CauchyDistribution>(" ( cauchyDistribution (-1.0) 2.0 ) "));
  // As an argument the form needs its parentheses.
  EXPECT_FALSE(tabulon::text::readPrefix<CauchyDistribution>("cauchyDistribution 0.0 1.0", 11));
  EXPECT_TRUE(tabulon::text::readPrefix<CauchyDistribution>("(cauchyDistribution 0.0 1.0)", 11));
  const std::vector<CauchyDistribution> list{d, standardCauchy()};
  EXPECT_EQ("[cauchyDistribution (-1.0) 2.0,cauchyDistribution 0.0 1.0]",
            tabulon::text::show(list));
  EXPECT_EQ(list, tabulon::text::read<std::vector<CauchyDistribution>>(tabulon::text::show(list)));
  // The constructor's check, without its message.
  EXPECT_FALSE(tabulon::text::read<CauchyDistribution>("cauchyDistribution 0.0 0.0"));
  EXPECT_FALSE(tabulon::text::read<CauchyDistribution>("cauchyDistribution 0.0 (-1.0)"));
  // The form starts with the constructor function's name, in lower case; the type's name is not
  // read.
  EXPECT_FALSE(tabulon::text::read<CauchyDistribution>("CauchyDistribution 0.0 1.0"));
  EXPECT_FALSE(tabulon::text::read<CauchyDistribution>("cauchyDistribution 0.0"));
}

TEST(CauchyLorentz, JsonForm) {
  const CauchyDistribution d = cauchyDistribution(-1.0, 2.0);
  const nlohmann::json j = tabulon::json::toJson(d);
  EXPECT_EQ(nlohmann::json::parse(R"({"cauchyDistribMedian": -1.0, "cauchyDistribScale": 2.0})"),
            j);
  EXPECT_EQ(d, tabulon::json::fromJson<CauchyDistribution>(j));

  // Integers are accepted for both fields and the unknown key "x" is ignored, so the failure comes
  // from the scale check, which prints the 0 as "0.0".
  const auto zero = tabulon::json::fromJson<CauchyDistribution>(
      nlohmann::json::parse(R"({"cauchyDistribMedian": 0, "cauchyDistribScale": 0, "x": 1})"));
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(std::string(scale_msg) + "0.0", zero.error().message());

  // The fields are found by key, so an array fails even though it holds two numbers.
  const auto array = tabulon::json::fromJson<CauchyDistribution>(nlohmann::json::array({0, 1}));
  ASSERT_FALSE(array.has_value());
  EXPECT_EQ("empty", array.error().message());
  // The first missing key in field order is the one reported.
  const auto missing = tabulon::json::fromJson<CauchyDistribution>(nlohmann::json::object());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(tabulon::json::keyNotFound("cauchyDistribMedian").message(), missing.error().message());
}

TEST(CauchyLorentz, BinaryForm) {
  const CauchyDistribution d = cauchyDistribution(-1.0, 2.0);
  const std::vector<std::uint8_t> bytes = tabulon::binary::encode(d);
  // The layout is the median's encoding followed by the scale's, with no tag or length around
  // them. Swapping the fields would make stored data unreadable or wrong.
  std::vector<std::uint8_t> expected = tabulon::binary::encode(-1.0);
  const std::vector<std::uint8_t> scale = tabulon::binary::encode(2.0);
  expected.insert(expected.end(), scale.begin(), scale.end());
  EXPECT_EQ(expected, bytes);
  EXPECT_EQ(d, tabulon::binary::decode<CauchyDistribution>(bytes));

  // A stored scale of 0 is a decoding failure carrying the constructor's
  // message; the reader does not raise.
  std::vector<std::uint8_t> bad = tabulon::binary::encode(0.0);
  const std::vector<std::uint8_t> zero = tabulon::binary::encode(0.0);
  bad.insert(bad.end(), zero.begin(), zero.end());
  const auto r = tabulon::binary::decode<CauchyDistribution>(bad);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(std::string(scale_msg) + "0.0", r.error().message);

  // One byte short leaves the median whole and cuts the scale, so the failure must be about the
  // length and not about the scale's value.
  const auto truncated = tabulon::binary::decode<CauchyDistribution>(
      std::span<const std::uint8_t>(bytes).first(bytes.size() - 1));
  ASSERT_FALSE(truncated.has_value());
  EXPECT_EQ(tabulon::binary::notEnoughBytes(), truncated.error().message);
}

}  // namespace
