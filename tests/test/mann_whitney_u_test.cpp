#include "tabulon/test/mann_whitney_u.hpp"

#include <gtest/gtest.h>

#include <cmath>      // std::nan
#include <cstdint>    // std::int64_t
#include <limits>     // std::numeric_limits
#include <optional>   // std::optional, std::nullopt
#include <stdexcept>  // std::length_error, std::out_of_range
#include <thread>     // std::thread
#include <utility>    // std::pair
#include <vector>     // std::vector

#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace mw = tabulon::test::mann_whitney_u;
using tabulon::test::types::PositionTest;
using tabulon::test::types::TestResult;
using tabulon::types::mkPValue;
using V = std::vector<double>;
using Sizes = std::pair<std::int64_t, std::int64_t>;

struct Critical {
  Sizes sizes;
  double p;
  std::optional<std::int64_t> u;
};

// R 4.2: qwilcox(p, m, n) − 1, the largest u with P(U ≤ u) < p.
const Critical critical_values[] = {
    {{5, 5}, 0.05, 4},
    {{5, 5}, 0.025, 2},
    {{4, 6}, 0.05, 3},
    {{6, 4}, 0.05, 3},
    {{10, 10}, 0.05, 27},
    {{10, 10}, 0.025, 23},
    {{20, 20}, 0.05, 138},
    {{20, 20}, 0.025, 127},
    {{20, 20}, 0.01, 114},
    {{12, 15}, 0.05, 55},
    {{12, 15}, 0.01, 42},
    {{20, 13}, 0.025, 76},
    {{17, 17}, 0.01, 77},
    {{2, 19}, 0.01, 1},
    {{3, 7}, 0.01, 0},
    {{1, 20}, 0.05, 0},
    {{3, 3}, 0.05, std::nullopt},  // C(6, 3)·0.05 = 1 is not above 1
    {{2, 2}, 0.05, std::nullopt},
    {{0, 5}, 0.05, std::nullopt},
    {{7, 9}, 0.0, std::nullopt}};

// Runs first, on a table no other test has filled yet: threads asking for
// mixed sizes at once grow the shared table together and all get the
// answers of a lone caller.
TEST(MannWhitneyU, CriticalValuesFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i, &wrong] {
      const std::size_t rows = std::size(critical_values);
      for (std::size_t r = 0; r < 3 * rows; ++r) {
        const Critical& c = critical_values[(r * 7 + static_cast<std::size_t>(i) * 5) % rows];
        if (mw::mannWhitneyUCriticalValue(c.sizes, mkPValue(c.p)) != c.u) ++wrong[i];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(MannWhitneyU, CriticalValues) {
  for (const Critical& c : critical_values) {
    SCOPED_TRACE(testing::Message() << c.sizes.first << ", " << c.sizes.second << " at " << c.p);
    EXPECT_EQ(mw::mannWhitneyUCriticalValue(c.sizes, mkPValue(c.p)), c.u);
  }
  // C(2000, 1000) overflows to +∞, and +∞·0 is NaN: no critical value, at once.
  EXPECT_EQ(mw::mannWhitneyUCriticalValue({1000, 1000}, mkPValue(0.0)), std::nullopt);
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(mw::mannWhitneyUCriticalValue({big, 1}, mkPValue(0.05)), std::length_error);
  EXPECT_THROW(
      mw::mannWhitneyUCriticalValue({std::int64_t{1} << 32, std::int64_t{1} << 32}, mkPValue(0.05)),
      std::length_error);
}

TEST(MannWhitneyU, CountTable) {
  const double entry[] = {1,   2,   4,   7,   12,  19,  28,  39,  53,  69,  87,  106, 126,
                          146, 165, 183, 199, 213, 224, 233, 240, 245, 248, 250, 251, 252};
  for (std::int64_t u = 0; u < 26; ++u) EXPECT_EQ(mw::alookup(10, 5, u), entry[u]) << u;
  for (std::int64_t u : {26, 27, 1000}) EXPECT_EQ(mw::alookup(10, 5, u), 252.0);
  EXPECT_EQ(mw::alookup(2, 1, 0), 1.0);
  EXPECT_EQ(mw::alookup(2, 1, 1), 2.0);
  EXPECT_EQ(mw::alookup(2, 1, 5), 2.0);
  // python: the counts of the 40-choose-20 arrangements, at the middle and end.
  EXPECT_EQ(mw::alookup(40, 20, 200), 69658563081.0);
  EXPECT_EQ(mw::alookup(40, 20, 400), 137846528820.0);
  EXPECT_THROW(mw::alookup(1, 1, 0), std::out_of_range);
  EXPECT_THROW(mw::alookup(5, 5, 0), std::out_of_range);
  EXPECT_THROW(mw::alookup(5, 0, 0), std::out_of_range);
  EXPECT_THROW(mw::alookup(5, 2, -1), std::out_of_range);
}

TEST(MannWhitneyU, RankSumsAndU) {
  using P = std::pair<double, double>;
  EXPECT_EQ(mw::wilcoxonRankSums(V{1, 2, 3}, V{4, 5, 6}), (P{6, 15}));
  EXPECT_EQ(mw::mannWhitneyU(V{1, 2, 3}, V{4, 5, 6}), (P{0, 9}));
  // The three 2s share rank 3.
  EXPECT_EQ(mw::wilcoxonRankSums(V{1, 2, 2, 3}, V{2, 4}), (P{12, 9}));
  EXPECT_EQ(mw::mannWhitneyU(V{1, 2, 2, 3}, V{2, 4}), (P{2, 6}));
  EXPECT_EQ(mw::wilcoxonRankSums(V{}, V{}), (P{0, 0}));
  EXPECT_EQ(mw::wilcoxonRankSums(V{}, V{5, 7}), (P{0, 3}));
  // Any ordered element type.
  EXPECT_EQ(mw::wilcoxonRankSums(std::vector<int>{1, 2, 2, 3}, std::vector<int>{2, 4}), (P{12, 9}));
  EXPECT_THROW_MSG(mw::wilcoxonRankSums(V{1, std::nan("")}, V{2}), tabulon::Error,
                   "Tabulon.Test.Internal.rank: value not equal to itself");
  EXPECT_THROW_MSG(
      mw::mannWhitneyUtest(PositionTest::SamplesDiffer, mkPValue(0.05), V{1}, V{std::nan(""), 2}),
      tabulon::Error, "Tabulon.Test.Internal.rank: value not equal to itself");
}

TEST(MannWhitneyU, Verdicts) {
  struct Row {
    V a, b;
    PositionTest alt;
    std::optional<TestResult> verdict;
  };
  V low, high;
  for (int i = 1; i <= 21; ++i) {
    low.push_back(i);
    high.push_back(i + 21);
  }
  const V a{1, 2, 3, 5, 7}, b{4, 6, 8, 9, 10}, a0{1, 2, 3, 4, 5}, b0{6, 7, 8, 9, 10};
  constexpr auto S = TestResult::Significant;
  constexpr auto N = TestResult::NotSignificant;
  const Row rows[] = {
      // (UA, UB) = (3, 22); the two-sided critical value at 0.025 is 2.
      {a, b, PositionTest::BGreater, S},
      {a, b, PositionTest::AGreater, N},
      {a, b, PositionTest::SamplesDiffer, N},
      {a0, b0, PositionTest::SamplesDiffer, S},
      {a0, b0, PositionTest::BGreater, S},
      {a0, b0, PositionTest::AGreater, N},
      // Normal path: UA = 0, z ≈ 5.5468.
      {low, high, PositionTest::SamplesDiffer, S},
      {low, high, PositionTest::BGreater, S},
      {low, high, PositionTest::AGreater, N},
      // Empty samples: no verdict beside at most 20 values, NotSignificant beside 21.
      {V{}, a, PositionTest::SamplesDiffer, std::nullopt},
      {V{}, low, PositionTest::SamplesDiffer, N},
      {low, V{}, PositionTest::AGreater, N},
      {V{}, low, PositionTest::BGreater, N},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << r.a.size() << " " << r.b.size() << " " << static_cast<int>(r.alt));
    EXPECT_EQ(mw::mannWhitneyUtest(r.alt, mkPValue(0.05), r.a, r.b), r.verdict);
  }
  // On the normal path p = 0 never rejects; p = 1 rejects one-sided for any finite z.
  for (PositionTest alt :
       {PositionTest::SamplesDiffer, PositionTest::AGreater, PositionTest::BGreater}) {
    EXPECT_EQ(mw::mannWhitneyUtest(alt, mkPValue(0.0), low, high), N);
  }
  EXPECT_EQ(mw::mannWhitneyUtest(PositionTest::AGreater, mkPValue(1.0), low, high), S);
  // (20, 20) takes the exact path, (21, 5) and (5, 21) the normal one.
  EXPECT_EQ(
      mw::mannWhitneyUSignificant(PositionTest::BGreater, {20, 20}, mkPValue(0.05), {138, 262}), S);
  EXPECT_EQ(
      mw::mannWhitneyUSignificant(PositionTest::BGreater, {20, 20}, mkPValue(0.05), {139, 261}), N);
  EXPECT_EQ(
      mw::mannWhitneyUSignificant(PositionTest::BGreater, {21, 5}, mkPValue(1e-300), {0, 105}), N);
  EXPECT_EQ(mw::mannWhitneyUSignificant(PositionTest::BGreater, {5, 21}, mkPValue(0.05), {0, 105}),
            S);
}

}  // namespace
