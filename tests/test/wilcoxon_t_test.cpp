/*
 * Checks the Wilcoxon matched-pair signed-rank test from raw pairs to verdict. Pairs become a
 * count and two rank sums, subset counts become running sums, and these give p-values and critical
 * values that the final test and verdict combine. Samples below 100 are checked against exact
 * fractions and those from 100 up against the normal approximation, so several tests sit on both
 * sides of that change. The rest pins the limits: empty samples, ties, NaN, statistics outside the
 * table and sizes whose results leave the range of double or int64.
 */
#include "tabulon/test/wilcoxon_t.hpp"

#include <gtest/gtest.h>

#include <cmath>      // std::nan
#include <cstdint>    // std::int64_t
#include <limits>     // std::numeric_limits
#include <optional>   // std::optional, std::nullopt
#include <stdexcept>  // std::length_error
#include <stdexcept>  // std::out_of_range
#include <utility>    // std::pair
#include <vector>     // std::vector

#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace w = tabulon::test::wilcoxon_t;
using tabulon::test::types::PositionTest;
using tabulon::test::types::TestResult;
using tabulon::types::mkPValue;
using Pairs = std::vector<std::pair<double, double>>;
using IPairs = std::vector<std::pair<std::int64_t, std::int64_t>>;

// Also expected from the significance, critical value and verdict functions, although the text
// names summedCoefficients. A direct call to coefficients has a message of its own.
constexpr const char* nonpositive =
    "Tabulon.Test.WilcoxonT.summedCoefficients: nonpositive sample size";
constexpr double inf = std::numeric_limits<double>::infinity();

// Compares the sums by bits, because an empty negative sum is expected as −0.0 and EXPECT_EQ would
// accept 0.0 for it.
void expect_triple(const w::SignedRank& r, std::int64_t n, double plus, double minus) {
  EXPECT_EQ(std::get<0>(r), n);
  EXPECT_BITS(plus, std::get<1>(r));
  EXPECT_BITS(minus, std::get<2>(r));
}

// The triple is the number of nonzero differences, the rank sum of the positive ones, and the
// negated rank sum of the negative ones. In the first case 7, −2, 1, −4 get ranks 4, 2, 1, 3, so
// the sums are 4 + 1 = 5 and −(2 + 3) = −5.
TEST(WilcoxonT, SignedRanks) {
  // Differences 7, −2, 0, 1, −4: the zero is dropped, magnitudes ranked 1 … 4.
  expect_triple(w::wilcoxonMatchedPairSignedRank(Pairs{{10, 3}, {4, 6}, {7, 7}, {2, 1}, {5, 9}}), 4,
                5.0, -5.0);
  // 1 and −1 tie in magnitude and share rank 1.5.
  expect_triple(w::wilcoxonMatchedPairSignedRank(Pairs{{3, 2}, {1, 2}, {8, 6}, {9, 1}}), 4, 8.5,
                -1.5);
  expect_triple(w::wilcoxonMatchedPairSignedRank(IPairs{{5, 3}, {3, 5}}), 2, 1.5, -1.5);
  Pairs up;
  for (int i = 1; i <= 6; ++i) up.emplace_back(i, 0);
  // No negative difference: T− is the negated empty sum.
  expect_triple(w::wilcoxonMatchedPairSignedRank(up), 6, 21.0, -0.0);
  // No pairs and nothing but equal pairs give the same triple, with a count of 0. Later steps
  // refuse that count as a sample size.
  expect_triple(w::wilcoxonMatchedPairSignedRank(Pairs{}), 0, 0.0, -0.0);
  expect_triple(w::wilcoxonMatchedPairSignedRank(Pairs{{2, 2}, {3, 3}}), 0, 0.0, -0.0);
}

TEST(WilcoxonT, IntegerDifferencesDoNotOverflow) {
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
  // hi − lo and lo − hi tie in magnitude (2^64 − 1); 1 − 0 is the smallest.
  expect_triple(w::wilcoxonMatchedPairSignedRank(IPairs{{hi, lo}, {lo, hi}, {1, 0}}), 3, 3.5, -2.5);
}

TEST(WilcoxonT, NaNDifferenceIsRefusedByTheRanking) {
  EXPECT_THROW_MSG(w::wilcoxonMatchedPairSignedRank(Pairs{{1, 0}, {std::nan(""), 0}}),
                   tabulon::Error, "Tabulon.Test.Internal.rank: value not equal to itself");
}

TEST(WilcoxonT, Coefficients) {
  // Compares decimal text, since the counts can outgrow the built-in integer types.
  auto text = [](std::int64_t r) {
    std::vector<std::string> out;
    for (const auto& c : w::coefficients(r)) out.push_back(c.toString());
    return out;
  };
  using S = std::vector<std::string>;
  EXPECT_EQ(text(1), (S{"1", "1"}));
  // Entry k counts the subsets of 1 … r that sum to k. For r = 3 the sum 3 arises twice, from {3}
  // and from {1, 2}, hence the 2 in the middle.
  EXPECT_EQ(text(3), (S{"1", "1", "1", "2", "1", "1", "1"}));
  EXPECT_EQ(text(4), (S{"1", "1", "1", "2", "2", "2", "2", "2", "1", "1", "1"}));
  // python: the middle coefficient of the product up to r = 72, beyond 2^63.
  const auto c72 = w::coefficients(72);
  // One entry for each sum from 0 to r(r + 1)/2, so 1 + 2628 = 2629 for r = 72. The largest count
  // sits in the middle, at 1314.
  EXPECT_EQ(c72.size(), 1u + 72u * 73u / 2u);
  EXPECT_EQ(c72[72 * 73 / 4].toString(), "10506331021814142340");
  EXPECT_EQ(c72[72 * 73 / 4].toDouble(), 10506331021814142340.0);
  EXPECT_TRUE(w::coefficients(1)[0] == w::Coefficient({1, 0}));
  for (std::int64_t r :
       {std::int64_t{0}, std::int64_t{-3}, std::numeric_limits<std::int64_t>::min()}) {
    EXPECT_THROW_MSG(w::coefficients(r), tabulon::Error,
                     "Tabulon.Test.WilcoxonT.coefficients: nonpositive sample size");
  }
  // Here the length of the table is itself beyond int64, and the refusal is a std::length_error
  // rather than the library's Error.
  EXPECT_THROW(w::coefficients(std::numeric_limits<std::int64_t>::max()), std::length_error);
}

TEST(WilcoxonT, SummedCoefficients) {
  // Running sums of the coefficients for 4 shown above: 1, 1 + 1, 1 + 1 + 1, then + 2 and so on up
  // to 16 = 2^4, the number of ways to choose the signs.
  EXPECT_EQ(w::summedCoefficients(4), (std::vector<double>{1, 2, 3, 5, 7, 9, 11, 13, 14, 15, 16}));
  EXPECT_EQ(w::summedCoefficients(1), (std::vector<double>{1, 2}));
  // python: exact running sums of n = 70 rounded by float(int), which rounds
  // half to even; at 1206 truncation would give the next double down.
  const auto s70 = w::summedCoefficients(70);
  EXPECT_EQ(s70[1000], 93033919832969630476.0);
  EXPECT_EQ(s70[1206], 492410384808568927067.0);
  EXPECT_EQ(s70.back(), std::ldexp(1.0, 70));
  // The last entry is 2^n, and 2^1023 is the largest power of two a double can hold. That makes
  // 1023 the largest sample accepted and 1024 the first one refused.
  const auto s1023 = w::summedCoefficients(1023);
  EXPECT_EQ(s1023.size(), 1u + 1023u * 1024u / 2u);
  EXPECT_EQ(s1023.back(), std::ldexp(1.0, 1023));
  EXPECT_EQ(s1023[0], 1.0);
  EXPECT_THROW_MSG(w::summedCoefficients(0), tabulon::Error, nonpositive);
  EXPECT_THROW_MSG(w::summedCoefficients(-3), tabulon::Error, nonpositive);
  EXPECT_THROW_MSG(w::summedCoefficients(1024), tabulon::Error,
                   "Tabulon.Test.WilcoxonT.summedCoefficients: sample is too large (see bug #18)");
}

TEST(WilcoxonT, Significance) {
  // The p-value is the running sum at t divided by 2^n: for n = 4 and t = 2 it is 3/16 = 0.1875. A
  // fractional t is rounded down first, so 2.5 gives the same.
  EXPECT_EQ(w::wilcoxonMatchedPairSignificance(4, 2).pValue(), 0.1875);
  EXPECT_EQ(w::wilcoxonMatchedPairSignificance(4, 2.5).pValue(), 0.1875);
  EXPECT_EQ(w::wilcoxonMatchedPairSignificance(4, 10).pValue(), 1.0);
  EXPECT_EQ(w::wilcoxonMatchedPairSignificance(1, 0).pValue(), 0.5);
  // 2525 is the mean 100 · 101/4, where the normal curve gives exactly one half.
  EXPECT_EQ(w::wilcoxonMatchedPairSignificance(100, 2525).pValue(), 0.5);
  // python fractions: (running sum 1500 of n = 99) / 2^99.
  EXPECT_EQ(w::wilcoxonMatchedPairSignificance(99, 1500).pValue(), 0.0002819646706552188);
  // mpmath 40 digits: ncdf(2000, 100·101/4, sqrt(100·101·201/24)).
  EXPECT_REL(0.035527910547568826856, w::wilcoxonMatchedPairSignificance(100, 2000).pValue(),
             1e-13);
  EXPECT_THROW_MSG(w::wilcoxonMatchedPairSignificance(0, 0), tabulon::Error, nonpositive);
  // At n = 100 no table is indexed, so the NaN travels through the normal curve and is stopped by
  // mkPValue. For small n it is an index error instead.
  EXPECT_THROW_MSG(w::wilcoxonMatchedPairSignificance(100, std::nan("")), tabulon::Error,
                   "Tabulon.Types.mkPValue: probability is out if [0,1] range");
}

TEST(WilcoxonT, ExactStatisticOutsideTheTableIsAnIndexError) {
  // M = 10 for n = 4: ⌊t⌋ must lie in 0 … 10, checked before any conversion.
  for (double t : {-0.5, -1.0, 11.0, 1e300, inf, -inf, std::nan("")}) {
    SCOPED_TRACE(t);
    EXPECT_THROW(w::wilcoxonMatchedPairSignificance(4, t), std::out_of_range);
  }
  EXPECT_EQ(w::wilcoxonMatchedPairSignificance(4, 10.99).pValue(), 1.0);
}

// The critical value is the largest t whose p-value does not exceed the level. For n = 5 and 0.05,
// t = 0 gives 1/32 = 0.03125 but t = 1 gives 2/32 = 0.0625, so the answer is 0. At 0.025 even t =
// 0 is too likely, so there is none.
TEST(WilcoxonT, CriticalValues) {
  struct Row {
    std::int64_t n;
    std::optional<std::int64_t> at05, at025;
  };
  // Published tables of the signed-rank test; n = 100 from the normal quantile.
  const Row rows[] = {{5, 0, std::nullopt}, {6, 2, 0},      {8, 5, 3},        {10, 10, 8},
                      {20, 60, 52},         {30, 151, 137}, {100, 2047, 1955}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.n);
    EXPECT_EQ(w::wilcoxonMatchedPairCriticalValue(r.n, mkPValue(0.05)), r.at05);
    EXPECT_EQ(w::wilcoxonMatchedPairCriticalValue(r.n, mkPValue(0.025)), r.at025);
  }
  EXPECT_EQ(w::wilcoxonMatchedPairCriticalValue(100, mkPValue(0.5)), 2525);
  // The sizes lie on both sides of 100, so the two extreme levels are checked for the exact table
  // and for the normal quantile.
  for (std::int64_t n : {1, 5, 99, 100, 1000}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(w::wilcoxonMatchedPairCriticalValue(n, mkPValue(0.0)), std::nullopt);
    // At p = 1 every value qualifies: the largest sum n(n + 1)/2.
    EXPECT_EQ(w::wilcoxonMatchedPairCriticalValue(n, mkPValue(1.0)), n * (n + 1) / 2);
  }
  EXPECT_THROW_MSG(w::wilcoxonMatchedPairCriticalValue(0, mkPValue(0.05)), tabulon::Error,
                   nonpositive);
}

// A critical value past the int64 range is an error, not a saturated
// INT64_MAX that would pass for an answer.
TEST(WilcoxonT, CriticalValueBeyondTheInt64Range) {
  const char* const too_large =
      "Tabulon.Test.WilcoxonT.wilcoxonMatchedPairCriticalValue: sample size too large";
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  // mpmath 40 digits: μ + σ·Φ⁻¹(0.05) is 9223372034786710415.06 at n = 6074075012 and
  // 9223372037823692411.97 (past 2^63) at n = 6074075013.
  const auto last = w::wilcoxonMatchedPairCriticalValue(6074075012, mkPValue(0.05));
  ASSERT_TRUE(last);
  // Doubles just below 2^63 lie 1024 apart, so the tolerance allows an error of one such step.
  EXPECT_NEAR(static_cast<double>(*last), 9223372034786710415.0, 1024.0);
  for (std::int64_t n : {std::int64_t{6074075013}, most}) {
    SCOPED_TRACE(n);
    EXPECT_THROW_MSG(w::wilcoxonMatchedPairCriticalValue(n, mkPValue(0.05)), std::length_error,
                     too_large);
  }
  // At p = 1 the answer is n(n + 1)/2, which fits up to n = 2^32 − 1.
  constexpr std::int64_t n32 = std::int64_t{1} << 32;
  // n + 1 = 2^32 is halved before multiplying, which keeps the expected value inside int64: (2^32
  // − 1) · 2^31 = 2^63 − 2^31. The next n gives 2^63 + 2^31, which does not fit.
  EXPECT_EQ(w::wilcoxonMatchedPairCriticalValue(n32 - 1, mkPValue(1.0)), (n32 - 1) * (n32 / 2));
  EXPECT_THROW_MSG(w::wilcoxonMatchedPairCriticalValue(n32, mkPValue(1.0)), std::length_error,
                   too_large);
  // Small levels still have an answer far beyond 2^32 (n(n + 1)/4 < 2^63).
  EXPECT_TRUE(w::wilcoxonMatchedPairCriticalValue(n32, mkPValue(0.05)));
  // The verdict depends on the critical value, so the same error has to come through it.
  EXPECT_THROW_MSG(w::wilcoxonMatchedPairSignificant(PositionTest::AGreater, mkPValue(0.05),
                                                     w::SignedRank{most, 0.0, -0.0}),
                   std::length_error, too_large);
}

TEST(WilcoxonT, TestAndVerdict) {
  Pairs up, down;
  for (int i = 1; i <= 6; ++i) {
    up.emplace_back(i, 0);
    down.emplace_back(0, i);
  }
  struct Row {
    PositionTest alt;
    double t, p;
    TestResult verdict;
  };
  // All differences are positive, so the rank sums are 21 and 0. The one-sided p-value for A is
  // 1/64, the two-sided one doubles it to 2/64, and for B the statistic 21 is the largest possible
  // sum, so p = 64/64.
  const Row rows[] = {{PositionTest::SamplesDiffer, 0, 0.03125, TestResult::Significant},
                      {PositionTest::AGreater, 0, 0.015625, TestResult::Significant},
                      {PositionTest::BGreater, 21, 1, TestResult::NotSignificant}};
  const auto p05 = mkPValue(0.05);
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.alt));
    const auto t = w::wilcoxonMatchedPairTest(r.alt, up);
    EXPECT_EQ(t.testStatistics(), r.t);
    EXPECT_EQ(t.testSignificance().pValue(), r.p);
    EXPECT_EQ(w::wilcoxonMatchedPairSignificant(r.alt, p05, w::wilcoxonMatchedPairSignedRank(up)),
              r.verdict);
    // Exchanging the members swaps the one-sided alternatives.
    const PositionTest swapped = r.alt == PositionTest::AGreater   ? PositionTest::BGreater
                                 : r.alt == PositionTest::BGreater ? PositionTest::AGreater
                                                                   : r.alt;
    EXPECT_EQ(w::wilcoxonMatchedPairTest(swapped, down).testSignificance().pValue(), r.p);
  }
  // p = 1 is a valid level: every statistic is then significant.
  EXPECT_EQ(w::wilcoxonMatchedPairSignificant(PositionTest::BGreater, mkPValue(1.0),
                                              w::wilcoxonMatchedPairSignedRank(up)),
            TestResult::Significant);
  // An empty sample and one whose pairs are all equal both reach the later steps with n = 0 and
  // get the same refusal.
  EXPECT_THROW_MSG(w::wilcoxonMatchedPairTest(PositionTest::SamplesDiffer, Pairs{}), tabulon::Error,
                   nonpositive);
  EXPECT_THROW_MSG(
      w::wilcoxonMatchedPairSignificant(PositionTest::AGreater, p05,
                                        w::wilcoxonMatchedPairSignedRank(Pairs{{1, 1}})),
      tabulon::Error, nonpositive);
  // Every difference is negative, so the statistic for A is 1 + 2 + 3 = 6, the largest sum for n =
  // 3, and p = 8/8.
  EXPECT_EQ(w::wilcoxonMatchedPairTest(PositionTest::AGreater, IPairs{{0, 1}, {0, 2}, {0, 3}})
                .testSignificance()
                .pValue(),
            1.0);
}

}  // namespace
