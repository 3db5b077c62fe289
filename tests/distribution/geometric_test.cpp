/*
 * Checks two geometric distributions against closed forms, reference values and hand-scripted
 * random words: one counts trials up to and including the first success (support from 1), the
 * other counts the failures before it (support from 0). The two differ by a shift of one, so many
 * checks take a result of one form and expect the same bits from the other at the neighbouring
 * count. Bitwise comparison is used where the result should be exact or where two paths must
 * agree, and a tolerance where rounding is expected. Construction, text, JSON and binary decoding
 * are all held to the same range rule, 0 < s ≤ 1.
 */
#include "tabulon/distribution/geometric.hpp"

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
using td::geometric::geometric;
using td::geometric::geometric0;
using td::geometric::geometric0E;
using td::geometric::GeometricDistribution;
using td::geometric::GeometricDistribution0;
using td::geometric::geometricE;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Compile-time checks: if either type stops meeting one of these concepts, the build fails here,
// before any test runs.
static_assert(td::DiscreteGen<GeometricDistribution>);
static_assert(td::DiscreteGen<GeometricDistribution0>);
static_assert(td::Variance<GeometricDistribution> && td::Entropy<GeometricDistribution>);
static_assert(td::Variance<GeometricDistribution0> && td::Entropy<GeometricDistribution0>);

TEST(Geometric, Construction) {
  EXPECT_EQ(1.0, geometric(1.0).gdSuccess());
  EXPECT_EQ(1.0, geometric0(1.0).gdSuccess0());
  // The interval is open at 0 and closed at 1, so the nearest rejected value above is the next
  // double after 1. Negative zero compares equal to zero and must fail with it. NaN compares false
  // with everything, so a test written as "s <= 0 or s > 1" would let it through.
  for (double s : {0.0, -0.0, -0.5, std::nextafter(1.0, 2.0), inf, nan}) {
    SCOPED_TRACE(s);
    EXPECT_FALSE(geometricE(s));
    EXPECT_FALSE(geometric0E(s));
    EXPECT_THROW(geometric(s), Error);
    EXPECT_THROW(geometric0(s), Error);
  }
  // The message carries the name of the constructor that was called, so the two forms must not
  // share one fixed text.
  EXPECT_THROW_MSG(geometric(0.0), Error,
                   "Tabulon.Distribution.Geometric.geometric: probability must be in (0,1] "
                   "range. Got 0.0");
  EXPECT_THROW_MSG(geometric0(1.5), Error,
                   "Tabulon.Distribution.Geometric.geometric0: probability must be in (0,1] "
                   "range. Got 1.5");
  EXPECT_THROW_MSG(geometric(-0.5), Error,
                   "Tabulon.Distribution.Geometric.geometric: probability must be in (0,1] "
                   "range. Got -0.5");
}

TEST(Geometric, Cumulative) {
  const auto d = geometric(0.25);
  // The argument is floored to a count n and the value is 1 − 0.75^n. Here 0.999 gives n = 0,
  // below the first possible trial, and 3.7 gives the same bits as 3. For n = 3 the tail is 0.75^3
  // = 0.421875, which leaves 0.578125.
  EXPECT_BITS(0.0, d.cumulative(0.999));
  EXPECT_NEAR(0.25, d.cumulative(1.0), 1e-16);
  EXPECT_BITS(d.cumulative(3.0), d.cumulative(3.7));
  EXPECT_NEAR(0.578125, d.cumulative(3.0), 1e-15);
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(1.0, d.complCumulative(0.999));
  EXPECT_BITS(1.0, d.complCumulative(-inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  EXPECT_NEAR(0.421875, d.complCumulative(3.0), 1e-15);
  // The integer-power path is exact here.
  EXPECT_BITS(0.875, geometric(0.5).cumulative(3.0));
  EXPECT_BITS(0.125, geometric(0.5).complCumulative(3.0));
  // k saturates at 2^63 − 1 instead of overflowing.
  EXPECT_BITS(1.0, geometric(0.5).cumulative(1e300));
  EXPECT_BITS(0.0, geometric(0.5).complCumulative(1e300));
  // 1e19 is finite but above 2^63 ≈ 9.22e18, so a plain conversion to a 64-bit integer would be
  // undefined.
  EXPECT_BITS(1.0, geometric(0.25).cumulative(1e19));
  EXPECT_THROW_MSG(d.cumulative(nan), Error,
                   "Tabulon.Distribution.Geometric.cumulative: NaN input");
  EXPECT_THROW_MSG(d.complCumulative(nan), Error,
                   "Tabulon.Distribution.Geometric.complCumulative: NaN input");
  EXPECT_BITS(d.cumulative(3.0), td::geometric::cumulative(d, 3.0));
  EXPECT_BITS(d.complCumulative(3.0), td::geometric::complCumulative(d, 3.0));

  const auto d0 = geometric0(0.25);
  // Failures map to trials by adding one after the floor: −0.5 floors to −1, which is zero trials
  // and so probability 0, while 2 failures match 3 trials bit for bit.
  EXPECT_BITS(0.0, d0.cumulative(-0.5));
  EXPECT_NEAR(0.25, d0.cumulative(0.0), 1e-16);
  EXPECT_BITS(d.cumulative(3.0), d0.cumulative(2.0));
  EXPECT_BITS(d.complCumulative(3.0), d0.complCumulative(2.0));
  // The failures variant reports the trials variant's messages.
  EXPECT_THROW_MSG(d0.cumulative(nan), Error,
                   "Tabulon.Distribution.Geometric.cumulative: NaN input");
  EXPECT_THROW_MSG(d0.complCumulative(nan), Error,
                   "Tabulon.Distribution.Geometric.complCumulative: NaN input");
}

TEST(Geometric, Mass) {
  const auto d = geometric(0.25);
  EXPECT_BITS(0.0, d.probability(0));
  // The mass at trial n is s·(1 − s)^(n−1), so n = 1 leaves s itself with no rounding.
  EXPECT_BITS(0.25, d.probability(1));
  EXPECT_BITS(-inf, d.logProbability(0));
  EXPECT_BITS(std::log(0.25), d.logProbability(1));
  const auto d0 = geometric0(0.25);
  EXPECT_BITS(0.0, d0.probability(-1));
  EXPECT_BITS(0.25, d0.probability(0));
  EXPECT_BITS(-inf, d0.logProbability(-1));
  // The same shift by one for masses and their logarithms: n failures have the mass of trial n +
  // 1, for example 4 failures at s = 0.25 give 0.25·0.75^4 = 0.0791015625.
  for (std::int64_t n : {1, 2, 7, 100}) {
    SCOPED_TRACE(n);
    EXPECT_BITS(d.probability(n + 1), d0.probability(n));
    EXPECT_BITS(d.logProbability(n + 1), d0.logProbability(n));
  }
  // R: dgeom(x, p) counts failures.
  EXPECT_NEAR(0.079101562500000014, d0.probability(4), 1e-17);
  EXPECT_NEAR(0.0009801888648295347, geometric0(1e-3).probability(20), 1e-18);
  EXPECT_NEAR(0.020791324035294854, geometric0(1e-3).cumulative(20.0), 1e-16);
  const auto half = geometric(0.5);
  EXPECT_BITS(0.0625, half.probability(4));  // integer power: exact

  const auto sure = geometric(1.0);
  EXPECT_BITS(1.0, sure.probability(1));
  EXPECT_BITS(0.0, sure.probability(2));
  // The mass 1 has log mass 0, taken before the formula, which gives 0·(−∞).
  EXPECT_BITS(0.0, sure.logProbability(1));
  EXPECT_BITS(-inf, sure.logProbability(2));
  EXPECT_BITS(0.0, geometric0(1.0).logProbability(0));
  // The successor of the largest count is formed without overflow.
  EXPECT_BITS(0.0, geometric0(0.5).probability(INT64_MAX));
  // INT64_MAX failures are 2^63 − 1, which rounds to 2^63 as a double, hence the literal. The mass
  // itself underflows to 0, but its logarithm is still finite.
  EXPECT_BITS(std::log(0.5) + std::log1p(-0.5) * 9223372036854775808.0,
              geometric0(0.5).logProbability(INT64_MAX));
  // With s this small, n·s is about 9e-282 even at the largest count, so the power stays 1 and the
  // mass is s to the last bit.
  EXPECT_BITS(1e-300, geometric0(1e-300).probability(INT64_MAX));
}

TEST(Geometric, Moments) {
  const auto d = geometric(0.25);
  const auto d0 = geometric0(0.25);
  // The mean is 1/s = 4 for trials and (1 − s)/s = 3 for failures. The shift leaves the spread
  // alone, so both variances are 0.75/0.0625 = 12.
  EXPECT_BITS(4.0, d.mean());
  EXPECT_BITS(3.0, d0.mean());
  EXPECT_BITS(12.0, d.variance());
  EXPECT_BITS(12.0, d0.variance());
  EXPECT_BITS(std::sqrt(12.0), d.stdDev());
  EXPECT_BITS(std::sqrt(12.0), d0.stdDev());
  EXPECT_BITS(4.0, *tabulon::distribution::maybeMean(d));
  EXPECT_BITS(3.0, *tabulon::distribution::maybeMean(d0));
  EXPECT_BITS(12.0, *tabulon::distribution::maybeVariance(d));
  EXPECT_BITS(std::sqrt(12.0), *tabulon::distribution::maybeStdDev(d0));
  // At s = 1 the usual formula contains 0·ln 0, which is NaN in floating point, so the certain
  // outcome must still come out as 0.
  EXPECT_BITS(0.0, geometric(1.0).entropy());
  EXPECT_BITS(0.0, geometric0(1.0).entropy());
  EXPECT_NEAR(2.0 * std::log(2.0), geometric(0.5).entropy(), 1e-15);
  // Entropy depends on the masses and not on the counts they belong to, so both forms must agree
  // exactly.
  EXPECT_BITS(geometric(0.5).entropy(), geometric0(0.5).entropy());
  EXPECT_BITS(d.entropy(), *tabulon::distribution::maybeEntropy(d0));
}

TEST(Geometric, Draws) {
  // Failures k = ⌊ln u / ln(1 − s)⌋ with u = w/2^64 + 2^−65, worked out for
  // each word with Python's math.log.
  struct Row {
    // Each row is one success probability, the single 64-bit word fed to the generator, and the
    // expected failures. For s = 0.5 and word 0, u = 2^−65 and the quotient is 65; for s = 0.25
    // and word 2^62, ln 0.25 / ln 0.75 ≈ 4.82 floors to 4.
    double s;
    std::uint64_t word;
    std::int64_t failures;
  };
  const Row rows[] = {
      {0.5, 0, 65},  // the smallest u gives the largest count
      {0.5, 1ULL << 63, 1},
      {0.5, UINT64_MAX, 0},  // u = 1
      {0.5, 1ULL << 62, 2},
      {0.25, 0, 156},
      {0.25, 1ULL << 62, 4},
      {0.25, 12345678901234567890ULL, 1},
      {0.9, 0, 19},
      // 1 − s rounds to 1: log1p(−s) takes the place of ln(1 − s).
      {1e-17, 0, 4505456673639644160},
      {1e-17, 1ULL << 63, 69314718055994520},
      {1e-17, UINT64_MAX, 0},
      {1e-300, 0, INT64_MAX},  // saturates
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.s << ", " << r.word);
    // Every draw gets a fresh generator holding the same word, since a draw uses the word up. The
    // counters then show that exactly one 64-bit word was taken.
    ScriptedGen g0{r.word};
    EXPECT_EQ(r.failures, geometric0(r.s).genDiscreteVar(g0));
    EXPECT_EQ(1u, g0.draws64());
    ScriptedGen g1{r.word};
    // Trials are failures plus one, except at the top: adding one to INT64_MAX would overflow, so
    // a saturated count stays where it is.
    const std::int64_t trials = r.failures == INT64_MAX ? INT64_MAX : r.failures + 1;
    EXPECT_EQ(trials, geometric(r.s).genDiscreteVar(g1));
    EXPECT_EQ(1u, g1.draws64());
    ScriptedGen g2{r.word};
    // The continuous form returns the same count as a double, so the expected value goes through
    // the same conversion; counts above 2^53 may round.
    EXPECT_EQ(static_cast<double>(trials), td::genContVar(geometric(r.s), g2));
    EXPECT_EQ(0u, g2.remaining());
    EXPECT_EQ(0u, g2.draws32());
  }
  // s = 1 draws nothing.
  ScriptedGen none{};
  EXPECT_EQ(1, td::genDiscreteVar(geometric(1.0), none));
  EXPECT_EQ(0, td::genDiscreteVar(geometric0(1.0), none));
  EXPECT_EQ(0.0, td::genContVar(geometric0(1.0), none));
  EXPECT_EQ(0u, none.draws64());
}

TEST(Geometric, Forms) {
  const auto d = geometric(0.25);
  const auto d0 = geometric0(0.25);
  EXPECT_EQ("geometric 0.25", tabulon::text::show(d));
  // A surrounding precedence of 11 asks for parentheses, as when the value is printed as an
  // argument.
  EXPECT_EQ("(geometric 0.25)", tabulon::text::show(d, 11));
  EXPECT_EQ("geometric0 0.25", tabulon::text::show(d0));
  EXPECT_EQ(geometric(0.5), tabulon::text::read<GeometricDistribution>("geometric 0.5"));
  EXPECT_EQ(geometric0(0.5), tabulon::text::read<GeometricDistribution0>("geometric0 0.5"));
  // Parsing applies the range check as well as the syntax, and each type accepts just its own
  // keyword, so text of one form cannot be read as the other.
  EXPECT_FALSE(tabulon::text::read<GeometricDistribution>("geometric 2.0"));
  EXPECT_FALSE(tabulon::text::read<GeometricDistribution>("geometric0 0.5"));
  EXPECT_FALSE(tabulon::text::read<GeometricDistribution0>("geometric 0.5"));

  EXPECT_EQ(R"({"gdSuccess":0.25})", tabulon::json::toJson(d).dump());
  EXPECT_EQ(R"({"gdSuccess0":0.25})", tabulon::json::toJson(d0).dump());
  EXPECT_EQ(geometric(0.5),
            *tabulon::json::fromJson<GeometricDistribution>(nlohmann::json{{"gdSuccess", 0.5}}));
  // A bad value in JSON is reported with the constructor's own message, so decoding cannot yield a
  // distribution that construction would refuse.
  EXPECT_EQ(
      "Tabulon.Distribution.Geometric.geometric: probability must be in (0,1] range. Got "
      "1.5",
      tabulon::json::fromJson<GeometricDistribution>(nlohmann::json{{"gdSuccess", 1.5}})
          .error()
          .message());
  EXPECT_EQ(
      "Tabulon.Distribution.Geometric.geometric0: probability must be in (0,1] range. Got "
      "1.5",
      tabulon::json::fromJson<GeometricDistribution0>(nlohmann::json{{"gdSuccess0", 1.5}})
          .error()
          .message());
  EXPECT_EQ(
      "empty",
      tabulon::json::fromJson<GeometricDistribution>(nlohmann::json::array()).error().message());
  EXPECT_FALSE(tabulon::json::fromJson<GeometricDistribution>(nlohmann::json::object()));
  // The two forms use different keys, which keeps a trials object from being taken for a failures
  // one.
  EXPECT_FALSE(tabulon::json::fromJson<GeometricDistribution0>(nlohmann::json{{"gdSuccess", 0.5}}));

  EXPECT_EQ(d, *tabulon::binary::decode<GeometricDistribution>(tabulon::binary::encode(d)));
  EXPECT_EQ(d0, *tabulon::binary::decode<GeometricDistribution0>(tabulon::binary::encode(d0)));
  // A bare encoded double is decoded as a distribution here, so it reaches the range check and
  // fails with the constructor's message.
  EXPECT_EQ(
      "Tabulon.Distribution.Geometric.geometric: probability must be in (0,1] range. Got "
      "0.0",
      tabulon::binary::decode<GeometricDistribution>(tabulon::binary::encode(0.0)).error().message);
  EXPECT_EQ(
      "Tabulon.Distribution.Geometric.geometric0: probability must be in (0,1] range. Got "
      "0.0",
      tabulon::binary::decode<GeometricDistribution0>(tabulon::binary::encode(0.0))
          .error()
          .message);
}

}  // namespace
