/*
 * Pins down the uniform distribution: how its constructors order and refuse bounds, its closed
 * forms, its draws, and its text, JSON and binary forms. Construction comes first because the
 * later tests lean on its two rules: bounds given in reverse are swapped, and equal or NaN bounds
 * are refused. The three readers are held to the same rules as the constructors. Results are
 * compared with EXPECT_BITS instead of a tolerance, so the order of the floating-point operations
 * matters here.
 */
#include "tabulon/distribution/uniform.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "scripted_gen.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using tabulon::testing::ScriptedGen;
using td::uniform::uniformDistr;
using td::uniform::uniformDistrE;
using td::uniform::UniformDistribution;

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN is unequal to itself, so expectations on it have to go through EXPECT_BITS, not EXPECT_EQ.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::ContDistr<UniformDistribution>);
static_assert(td::Variance<UniformDistribution>);
static_assert(td::Entropy<UniformDistribution>);
static_assert(td::ContGen<UniformDistribution>);
// A negative requirement: if the type ever comes to satisfy FromSample, compilation stops here.
static_assert(!td::FromSample<UniformDistribution>);

// Holds no parameter values, so one string serves equal bounds, NaN bounds and the JSON and binary
// readers alike.
const std::string wrongMsg = "Tabulon.Distribution.Uniform.uniform: wrong parameters";
// A prefix only; each check appends the refused p as the library prints it, such as "-0.1" or
// "NaN".
const std::string quantileMsg =
    "Tabulon.Distribution.Uniform.quantile: p must be in [0,1] range. Got: ";
const std::string complQuantileMsg =
    "Tabulon.Distribution.Uniform.complQuantile: p must be in [0,1] range. Got: ";

TEST(Uniform, Constructors) {
  // Given in reverse on purpose: (3, 1) must be stored as a = 1, b = 3.
  const UniformDistribution d = uniformDistr(3.0, 1.0);
  EXPECT_BITS(1.0, d.uniformA());
  EXPECT_BITS(3.0, d.uniformB());
  EXPECT_EQ(d, uniformDistr(1.0, 3.0));
  EXPECT_NE(d, uniformDistr(1.0, 4.0));
  EXPECT_THROW_MSG(uniformDistr(2.0, 2.0), tabulon::Error, wrongMsg);
  EXPECT_THROW_MSG(uniformDistr(nan, 1.0), tabulon::Error, wrongMsg);
  EXPECT_THROW_MSG(uniformDistr(1.0, nan), tabulon::Error, wrongMsg);
  // The E variant refuses the same input with an empty result instead of an exception.
  EXPECT_FALSE(uniformDistrE(2.0, 2.0));
  EXPECT_FALSE(uniformDistrE(nan, 1.0));
  EXPECT_EQ(uniformDistrE(2.0, -1.0), uniformDistr(-1.0, 2.0));
  // Infinite bounds are accepted as long as they differ; the draw test below builds on this.
  EXPECT_TRUE(uniformDistrE(-inf, inf));
}

TEST(Uniform, CumulativeAndDensity) {
  // A width of 2 makes the density 1/2 and the cumulative x/2, all exact in binary, so exact
  // comparison is fair.
  const UniformDistribution d = uniformDistr(0.0, 2.0);
  struct Row {
    double x, cumulative, complCumulative, density;
  };
  const Row rows[] = {
      {-1.0, 0.0, 1.0, 0.0},  {0.0, 0.0, 1.0, 0.5},  // both ends are inside
      {0.5, 0.25, 0.75, 0.5}, {1.0, 0.5, 0.5, 0.5},  {2.0, 1.0, 0.0, 0.5}, {2.5, 1.0, 0.0, 0.0},
      {3.0, 1.0, 0.0, 0.0},   {-inf, 0.0, 1.0, 0.0}, {inf, 1.0, 0.0, 0.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_BITS(r.cumulative, d.cumulative(r.x));
    EXPECT_BITS(r.complCumulative, d.complCumulative(r.x));
    EXPECT_BITS(r.density, d.density(r.x));
    // The row's density picks the case: outside the support the log must be −∞, inside it is
    // log(1/2).
    EXPECT_BITS(r.density == 0.0 ? -inf : std::log(0.5), d.logDensity(r.x));
  }
  // A NaN x: NaN probabilities, counted as inside by the densities.
  EXPECT_BITS(nan, d.cumulative(nan));
  EXPECT_BITS(nan, d.complCumulative(nan));
  EXPECT_BITS(0.5, d.density(nan));
  EXPECT_BITS(std::log(0.5), d.logDensity(nan));
}

TEST(Uniform, Quantile) {
  const UniformDistribution d = uniformDistr(0.0, 2.0);
  EXPECT_BITS(0.0, d.quantile(0.0));
  // 0 + 2·0.25 = 0.5, while the complement below counts down from the upper end: 2 − 2·0.25 = 1.5.
  EXPECT_BITS(0.5, d.quantile(0.25));
  EXPECT_BITS(2.0, d.quantile(1.0));
  EXPECT_BITS(2.0, d.complQuantile(0.0));
  EXPECT_BITS(1.5, d.complQuantile(0.25));
  EXPECT_BITS(0.0, d.complQuantile(1.0));
  EXPECT_THROW_MSG(d.quantile(-0.1), tabulon::Error, quantileMsg + "-0.1");
  EXPECT_THROW_MSG(d.quantile(nan), tabulon::Error, quantileMsg + "NaN");
  EXPECT_THROW_MSG(d.complQuantile(1.5), tabulon::Error, complQuantileMsg + "1.5");
  // a + (b − a)·p and b + (a − b)·p, each in that order.
  const UniformDistribution e = uniformDistr(0.1, 0.7);
  // 0.1 and 0.7 are not exact doubles, so an algebraically equal rearrangement could round
  // differently. The expected value therefore repeats the operations one by one.
  EXPECT_BITS(0.1 + (0.7 - 0.1) * 0.3, e.quantile(0.3));
  EXPECT_BITS(0.7 + (0.1 - 0.7) * 0.3, e.complQuantile(0.3));
}

TEST(Uniform, Moments) {
  const UniformDistribution unit = uniformDistr(0.0, 1.0);
  EXPECT_BITS(0.5, unit.mean());
  EXPECT_BITS(1.0 / 12.0, unit.variance());
  // This is 1/√12 to double precision; the standard deviation is the width times this constant, as
  // the width of 3 below shows.
  EXPECT_BITS(0.2886751345948129, unit.stdDev());
  EXPECT_BITS(0.0, unit.entropy());
  EXPECT_BITS(0.5, *tabulon::distribution::maybeMean(unit));
  EXPECT_BITS(0.2886751345948129, *tabulon::distribution::maybeStdDev(unit));
  // Expected as the square of the standard deviation, whereas variance() above is 1/12 directly.
  // The two are rounded along different paths, so their last bits need not agree.
  EXPECT_BITS(0.2886751345948129 * 0.2886751345948129, *tabulon::distribution::maybeVariance(unit));
  EXPECT_BITS(0.0, *tabulon::distribution::maybeEntropy(unit));
  EXPECT_BITS(std::log(2.0), uniformDistr(0.0, 2.0).entropy());
  const UniformDistribution d = uniformDistr(-1.0, 2.0);
  EXPECT_BITS(0.5, d.mean());
  // 3²/12 = 0.75.
  EXPECT_BITS(0.75, d.variance());
  EXPECT_BITS(3.0 * 0.2886751345948129, d.stdDev());
}

TEST(Uniform, DrawTakesOneWordAndStaysInside) {
  const UniformDistribution d = uniformDistr(1.0, 3.0);
  // Top bit set: a + f·(b − a), clear: b − f·(b − a), f = (low 63 bits)/2^64
  // in [0, 1/2].
  struct Row {
    std::uint64_t word;
    double x;
  };
  // For 0xC000000000000000 the low 63 bits are 2^62, so f = 1/4 and x = 1 + 2/4 = 1.5. As f stops
  // at 1/2, one branch covers [1, 2] and the other [2, 3], and both can reach the midpoint.
  const Row rows[] = {
      {0x8000000000000000ULL, 1.0}, {0xC000000000000000ULL, 1.5},  // f = 1/4
      {0xFFFFFFFFFFFFFFFFULL, 2.0},  // 2^63 − 1 rounds to 2^63: f = 1/2
      {0x0000000000000000ULL, 3.0}, {0x2000000000000000ULL, 2.75},  // f = 1/8
      {0x7FFFFFFFFFFFFFFFULL, 2.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.word);
    ScriptedGen g{r.word};
    const double x = d.genContVar(g);
    EXPECT_BITS(r.x, x);
    // Each draw must consume exactly one 64-bit word; another count would shift the values that
    // later draws get from the same generator.
    EXPECT_EQ(g.draws64(), 1u);
    EXPECT_EQ(g.draws32(), 0u);
  }
  // Infinite bounds: no draw, a + b.
  ScriptedGen none{};
  EXPECT_BITS(inf, uniformDistr(0.0, inf).genContVar(none));
  // −∞ + ∞ is NaN.
  EXPECT_BITS(nan, uniformDistr(-inf, inf).genContVar(none));
  EXPECT_EQ(none.draws64(), 0u);
  // b − a overflows: f·a + (1 − f)·b with f = w/2^64.
  const UniformDistribution wide = uniformDistr(-1e308, 1e308);
  // The word is 2^62, so f = 1/4. The width 2e308 is beyond the largest double, but the weighted
  // sum stays finite at about 5e307.
  ScriptedGen g{0x4000000000000000ULL};
  EXPECT_BITS(0.25 * -1e308 + 0.75 * 1e308, wide.genContVar(g));
  EXPECT_EQ(g.draws64(), 1u);
}

TEST(Uniform, DrawsFollowTheDistribution) {
  const UniformDistribution d = uniformDistr(-2.0, 6.0);
  // The fixed seed makes the count below repeatable.
  tabulon::testing::SplitMix64 g(42);
  // The count is binomial with standard error √(20000·1/4·3/4) ≈ 61, so the allowed 300 is nearly
  // five standard errors.
  int below = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = d.genContVar(g);
    ASSERT_GE(x, -2.0);
    ASSERT_LE(x, 6.0);
    if (x < 0.0) ++below;
  }
  // P(X < 0) = 1/4; 20000 draws give a standard error of about 61.
  EXPECT_NEAR(below, 5000, 300);
}

TEST(Uniform, TextForm) {
  const UniformDistribution d = uniformDistr(-1.0, 2.0);
  // The negative bound is put in parentheses, and the reader accepts the same spelling.
  EXPECT_EQ(tabulon::text::show(d), "uniformDistr (-1.0) 2.0");
  // At precedence 11 the whole application gets parentheses too, as it needs when nested as an
  // argument.
  EXPECT_EQ(tabulon::text::show(d, 11), "(uniformDistr (-1.0) 2.0)");
  EXPECT_EQ(tabulon::text::read<UniformDistribution>("uniformDistr (-1.0) 2.0"), d);
  // The validating function swaps reversed bounds.
  const auto swapped = tabulon::text::read<UniformDistribution>("uniformDistr 2.0 (-1.0)");
  EXPECT_EQ(swapped, d);
  // The swap happens while reading, so showing the record again gives the ordered text, not the
  // text that was read.
  EXPECT_EQ(tabulon::text::show(*swapped), "uniformDistr (-1.0) 2.0");
  EXPECT_FALSE(tabulon::text::read<UniformDistribution>("uniformDistr 1.0 1.0"));
  EXPECT_FALSE(tabulon::text::read<UniformDistribution>("uniformDistr NaN 1.0"));
  EXPECT_FALSE(tabulon::text::read<UniformDistribution>("uniformDistr 1.0"));
}

TEST(Uniform, JsonForm) {
  const nlohmann::json j = tabulon::json::toJson(uniformDistr(1.0, 5.0));
  EXPECT_EQ(j, nlohmann::json::parse(R"({"uniformA": 1.0, "uniformB": 5.0})"));
  // Integer JSON numbers are accepted for the bounds, and reversed ones are swapped as in the
  // constructor.
  auto reversed = tabulon::json::fromJson<UniformDistribution>(
      nlohmann::json::parse(R"({"uniformA": 5, "uniformB": 1})"));
  ASSERT_TRUE(reversed);
  EXPECT_EQ(*reversed, uniformDistr(1.0, 5.0));
  auto equal = tabulon::json::fromJson<UniformDistribution>(
      nlohmann::json::parse(R"({"uniformA": 1, "uniformB": 1})"));
  ASSERT_FALSE(equal);
  EXPECT_EQ(equal.error().message(), wrongMsg);
  auto number = tabulon::json::fromJson<UniformDistribution>(nlohmann::json(3));
  ASSERT_FALSE(number);
  // A value that is not an object gives this fixed message, unlike an object without the key,
  // whose message must name the key.
  EXPECT_EQ(number.error().message(), "empty");
  auto missing = tabulon::json::fromJson<UniformDistribution>(nlohmann::json::object());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("uniformA"), std::string::npos);
}

TEST(Uniform, BinaryForm) {
  const UniformDistribution d = uniformDistr(-1.0, 2.0);
  const std::vector<std::uint8_t> bytes = tabulon::binary::encode(d);
  // The layout is the encoding of a followed by that of b, with nothing before, between or after
  // them.
  std::vector<std::uint8_t> expected = tabulon::binary::encode(-1.0);
  const std::vector<std::uint8_t> b = tabulon::binary::encode(2.0);
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(tabulon::binary::decode<UniformDistribution>(bytes).value(), d);

  // Joined by hand with the upper bound first, an order that encoding a record cannot produce
  // because the constructor has already sorted the bounds.
  std::vector<std::uint8_t> reversed = b;
  const std::vector<std::uint8_t> a = tabulon::binary::encode(-1.0);
  reversed.insert(reversed.end(), a.begin(), a.end());
  EXPECT_EQ(tabulon::binary::decode<UniformDistribution>(reversed).value(), d);

  std::vector<std::uint8_t> equal = b;
  equal.insert(equal.end(), b.begin(), b.end());
  auto r = tabulon::binary::decode<UniformDistribution>(equal);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, wrongMsg);
}

}  // namespace
