/*
 * Checks the uniform distribution on a range of 64-bit integers: its formulas, its draws and its
 * text, JSON and binary forms. discreteUniform and discreteUniformAB give ordered bounds, while U
 * keeps them as passed, and several tests build a reversed record with U to fix what the formulas,
 * draws and conversions do with it. Scripted generators supply chosen words and count how many are
 * used, so the mapping from words to values is checked exactly. A seeded generator covers the
 * frequencies.
 */
#include "tabulon/distribution/discrete_uniform.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "scripted_gen.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using tabulon::Error;
using tabulon::testing::ScriptedGen;
using tabulon::testing::SplitMix64;
using td::discrete_uniform::DiscreteUniform;
using td::discrete_uniform::discreteUniform;
using td::discrete_uniform::discreteUniformAB;
using td::discrete_uniform::U;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::DiscreteGen<DiscreteUniform>);
static_assert(td::Variance<DiscreteUniform> && td::Entropy<DiscreteUniform>);

TEST(DiscreteUniform, Construction) {
  // A single argument n means the range 1 … n, so the smallest accepted n is 1, which leaves one
  // value.
  EXPECT_EQ(U(1, 6), discreteUniform(6));
  EXPECT_EQ(U(1, 1), discreteUniform(1));
  EXPECT_THROW_MSG(discreteUniform(0), Error,
                   "Tabulon.Distribution.DiscreteUniform.discreteUniform: range must be > 0. "
                   "Got 0");
  EXPECT_THROW_MSG(discreteUniform(-3), Error,
                   "Tabulon.Distribution.DiscreteUniform.discreteUniform: range must be > 0. "
                   "Got -3");
  EXPECT_EQ(discreteUniformAB(1, 5), discreteUniformAB(5, 1));
  EXPECT_EQ(1, discreteUniformAB(5, 1).rangeFrom());
  EXPECT_EQ(5, discreteUniformAB(5, 1).rangeTo());
  // U neither swaps nor checks its bounds: 5 stays the lower one, unlike in the two lines above.
  EXPECT_EQ(5, U(5, 1).rangeFrom());
}

TEST(DiscreteUniform, Die) {
  const auto d = discreteUniform(6);
  EXPECT_BITS(1.0 / 6.0, d.probability(3));
  EXPECT_BITS(0.0, d.probability(0));
  EXPECT_BITS(0.0, d.probability(7));
  EXPECT_BITS(-inf, d.logProbability(0));
  EXPECT_BITS(std::log(1.0 / 6.0), d.logProbability(3));
  EXPECT_BITS(3.5, d.mean());
  // The variance of m equally likely consecutive integers is (m² − 1)/12, here (36 − 1)/12.
  EXPECT_BITS(35.0 / 12.0, d.variance());
  EXPECT_BITS(std::sqrt(35.0 / 12.0), d.stdDev());
  EXPECT_BITS(std::log(6.0), d.entropy());
  EXPECT_BITS(3.5, *tabulon::distribution::maybeMean(d));
  EXPECT_BITS(35.0 / 12.0, *tabulon::distribution::maybeVariance(d));
  EXPECT_BITS(std::sqrt(35.0 / 12.0), *tabulon::distribution::maybeStdDev(d));
  EXPECT_BITS(std::log(6.0), *tabulon::distribution::maybeEntropy(d));

  EXPECT_BITS(0.0, d.cumulative(0.99));
  EXPECT_BITS(1.0 / 6.0, d.cumulative(1.0));
  // Between integers the function is flat: ⌊2.5⌋ = 2, and the values 1 and 2 make 2 of 6. The
  // steps include their own point, so x = 1 already counts one value.
  EXPECT_BITS(2.0 / 6.0, d.cumulative(2.5));
  EXPECT_BITS(1.0, d.cumulative(6.0));
  EXPECT_BITS(1.0, d.cumulative(6.5));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(0.0, d.cumulative(-inf));
  // The expected value is written as 1 − 2/6 and not 4/6, because the bits must match those of the
  // subtraction.
  EXPECT_BITS(1.0 - 2.0 / 6.0, d.complCumulative(2.5));
  EXPECT_BITS(1.0, d.complCumulative(0.5));
  EXPECT_BITS(0.0, d.complCumulative(7.0));
  EXPECT_BITS(nan, d.cumulative(nan));
  EXPECT_BITS(nan, d.complCumulative(nan));
}

TEST(DiscreteUniform, Ranges) {
  const auto neg = discreteUniformAB(-3, 2);
  // Cutting towards zero would give −2 and count two values instead of one.
  EXPECT_BITS(1.0 / 6.0, neg.cumulative(-2.5));  // ⌊−2.5⌋ = −3
  // The sum of the bounds is −1 and has to be halved as a double; integer division would give 0.
  EXPECT_BITS(-0.5, neg.mean());

  const auto point = discreteUniformAB(4, 4);
  EXPECT_BITS(1.0, point.probability(4));
  EXPECT_BITS(0.0, point.variance());
  EXPECT_BITS(0.0, point.entropy());

  // Reversed bounds built unchecked: the formulas apply unchanged.
  const auto rev = U(5, 1);
  // No k satisfies both 5 ≤ k and k ≤ 1, so the probability is 0 everywhere, even at the bounds
  // themselves.
  for (std::int64_t k = -1; k <= 7; ++k) EXPECT_BITS(0.0, rev.probability(k));
  // 4.9 is above the upper bound 1 but below the lower bound 5, and the result is 0; from 5 on it
  // is 1. The mean is still (5 + 1)/2.
  EXPECT_BITS(0.0, rev.cumulative(4.9));
  EXPECT_BITS(1.0, rev.cumulative(5.0));
  EXPECT_BITS(3.0, rev.mean());

  // Ranges of 2^63 values and more: the count and the sum of the bounds are
  // formed without overflow.
  const auto all = discreteUniformAB(INT64_MIN, INT64_MAX);
  // The range has 2^64 values, one more than an unsigned 64-bit integer can hold, so a wrapped
  // count would be 0.
  EXPECT_BITS(0x1p-64, all.probability(0));
  EXPECT_BITS(-64.0 * std::log(2.0), all.logProbability(INT64_MIN));
  EXPECT_BITS(-0.5, all.mean());
  EXPECT_BITS(64.0 * std::log(2.0), all.entropy());
  // The values from −2^63 to −1 are 2^63 of the 2^64, exactly half.
  EXPECT_BITS(0.5, all.cumulative(-1.0));
  const auto top = discreteUniformAB(INT64_MAX - 1, INT64_MAX);
  // INT64_MAX becomes 2^63 as a double, and doubles just below that are 1024 apart, so taking off
  // 0.5 rounds back to 2^63. The variance of two neighbours is (4 − 1)/12 = 0.25.
  EXPECT_BITS(static_cast<double>(INT64_MAX) - 0.5, top.mean());
  EXPECT_BITS(0.25, top.variance());
}

TEST(DiscreteUniform, Draws) {
  // One word at the unbiased bucket draw: 2^64 − 1 words make 6 buckets of
  // ⌊(2^64 − 1)/6⌋ words, the last few words are redrawn.
  const std::uint64_t bucket = UINT64_MAX / 6;
  // Dividing a word by the bucket size gives the offset from the lower bound: 0 and bucket − 1
  // give offset 0, bucket gives 1 and 5·bucket gives 5. The final 0 is there for the redraw.
  ScriptedGen g{0, bucket - 1, bucket, 5 * bucket, 6 * bucket, 0};
  const auto d = discreteUniform(6);
  EXPECT_EQ(1, d.genDiscreteVar(g));
  EXPECT_EQ(1, d.genDiscreteVar(g));
  EXPECT_EQ(2, d.genDiscreteVar(g));
  EXPECT_EQ(6, d.genDiscreteVar(g));
  EXPECT_EQ(1, d.genDiscreteVar(g));  // 6·bucket is past the last bucket: redrawn
  // Five draws use six words, since one was rejected. No 32-bit words are taken.
  EXPECT_EQ(6u, g.draws64());
  EXPECT_EQ(0u, g.draws32());

  ScriptedGen none{};
  // A range with a single value needs no randomness, so an empty script is enough.
  EXPECT_EQ(4, td::genDiscreteVar(discreteUniformAB(4, 4), none));
  EXPECT_EQ(0u, none.draws64());

  // Reversed bounds draw from 1 … 5.
  ScriptedGen top{UINT64_MAX - 5};
  EXPECT_EQ(5, U(5, 1).genDiscreteVar(top));
  // The whole 64-bit range takes the word as it is.
  ScriptedGen whole{0x8000000000000000ULL};
  EXPECT_EQ(INT64_MIN, discreteUniformAB(INT64_MIN, INT64_MAX).genDiscreteVar(whole));

  // 0 … 1: both values about equally often, as doubles too.
  SplitMix64 mix(42);
  const auto coin = discreteUniformAB(0, 1);
  int ones = 0;
  for (int i = 0; i < 10000; ++i) {
    const double x = td::genContVar(coin, mix);
    ASSERT_TRUE(x == 0.0 || x == 1.0);
    ones += x == 1.0;
  }
  EXPECT_NEAR(5000, ones, 200);  // 4 standard deviations
}

TEST(DiscreteUniform, Forms) {
  const auto d = discreteUniform(6);
  // The text form names discreteUniformAB with both bounds even for a range built by
  // discreteUniform, and the reader refuses the shorter name with two bounds.
  EXPECT_EQ("discreteUniformAB 1 6", tabulon::text::show(d));
  EXPECT_EQ("(discreteUniformAB (-3) 2)", tabulon::text::show(discreteUniformAB(-3, 2), 11));
  EXPECT_EQ(d, tabulon::text::read<DiscreteUniform>("discreteUniformAB 6 1"));
  EXPECT_EQ(discreteUniformAB(-3, 2),
            tabulon::text::read<DiscreteUniform>("discreteUniformAB (-3) 2"));
  EXPECT_FALSE(tabulon::text::read<DiscreteUniform>("discreteUniform 1 6"));

  EXPECT_EQ(R"({"rangeFrom":1,"rangeTo":6})", tabulon::json::toJson(d).dump());
  EXPECT_EQ(d, *tabulon::json::fromJson<DiscreteUniform>(
                   nlohmann::json{{"rangeFrom", 6}, {"rangeTo", 1}}));
  EXPECT_EQ("empty",
            tabulon::json::fromJson<DiscreteUniform>(nlohmann::json::array()).error().message());
  EXPECT_EQ("empty", tabulon::json::fromJson<DiscreteUniform>(nlohmann::json(6)).error().message());
  // Both fields are required: an object without rangeTo is not read.
  EXPECT_FALSE(tabulon::json::fromJson<DiscreteUniform>(nlohmann::json{{"rangeFrom", 6}}));

  // Two signed 64-bit integers, big-endian, lower bound first, with no tag or length.
  const std::vector<std::uint8_t> bytes{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 6};
  EXPECT_EQ(bytes, tabulon::binary::encode(d));
  EXPECT_EQ(d, *tabulon::binary::decode<DiscreteUniform>(bytes));
  // Every form turns an unchecked reversed record into the ordered one.
  const auto rev = U(5, 1);
  EXPECT_EQ(discreteUniformAB(1, 5),
            tabulon::text::read<DiscreteUniform>(tabulon::text::show(rev)));
  EXPECT_EQ(discreteUniformAB(1, 5),
            *tabulon::json::fromJson<DiscreteUniform>(tabulon::json::toJson(rev)));
  EXPECT_EQ(discreteUniformAB(1, 5),
            *tabulon::binary::decode<DiscreteUniform>(tabulon::binary::encode(rev)));
}

}  // namespace
