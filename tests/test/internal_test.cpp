/*
 * Checks ranking with ties, where equal values share the mean of the 1-based positions they
 * occupy, and the splitting of tagged values into two lists. The `rank` tests pass an equality and
 * data taken in its given order, while the `rankUnsorted` tests pass unordered numbers and expect
 * ranks back in input order. Both must raise the same error for a value that is not equal to
 * itself.
 */
#include "tabulon/test/internal.hpp"

#include <cmath>    // std::fabs
#include <deque>    // std::deque
#include <limits>   // std::numeric_limits
#include <random>   // std::mt19937_64
#include <string>   // std::string
#include <utility>  // std::pair
#include <vector>   // std::vector

#include "test_util.hpp"

namespace {

using namespace tabulon::test::internal;
using tabulon::Error;
using V = std::vector<double>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kSelf = "Tabulon.Test.Internal.rank: value not equal to itself";

// IEEE equality: NaN differs from itself, which triggers the error, while -0.0 and 0.0 tie.
const auto numeric = [](double a, double b) { return a == b; };

TEST(Rank, RecordKeepsItsFields) {
  const V xs{1, 2};
  const Rank<double> r(3, 2.5, 4.0, std::span<const double>(xs).subspan(1));
  EXPECT_EQ(r.rankCnt(), 3);
  EXPECT_EQ(r.rankVal(), 2.5);
  EXPECT_EQ(r.rankNum(), 4.0);
  EXPECT_EQ(r.rankVec().size(), 1u);
  // Pointer equality shows that the record views the caller's storage, so `xs` has to outlive `r`.
  EXPECT_EQ(r.rankVec().data(), xs.data() + 1);
}

TEST(Rank, SortedSequences) {
  struct Row {
    V in, ranks;
  };
  // In the fifth row the three 3s fill positions 4, 5 and 6, so each gets 5.
  const Row rows[] = {
      {{}, {}},
      {{7}, {1}},
      {{1, 2, 2, 3}, {1, 2.5, 2.5, 4}},
      {{5, 5, 5, 5, 5}, {3, 3, 3, 3, 3}},
      {{1, 1, 2, 3, 3, 3}, {1.5, 1.5, 3, 5, 5, 5}},
      {{1, 2, 1}, {1, 2, 3}},  // only adjacent equal elements share a rank
      {{-0.0, 0.0}, {1.5, 1.5}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.in));
    EXPECT_EQ(rank(numeric, r.in), r.ranks);
  }
}

TEST(Rank, RunsAreJudgedAgainstTheirFirstElement) {
  std::vector<std::pair<double, double>> calls;
  const auto near = [&calls](double a, double b) {
    calls.emplace_back(a, b);
    return std::fabs(a - b) <= 1;
  };
  // 3 is within 1 of 2 but not of 1, the run's first element.
  EXPECT_EQ(rank(near, V{1, 2, 3}), (V{1.5, 1.5, 3}));
  // Each run opens by comparing its first element with itself, then with its successors until one
  // differs. That one, here 3, opens the next run with its own self-comparison.
  const std::vector<std::pair<double, double>> want{{1, 1}, {1, 2}, {1, 3}, {3, 3}};
  EXPECT_EQ(calls, want);
}

TEST(Rank, AnyElementTypeAndEquality) {
  const std::vector<std::string> words{"a", "b", "b", "c"};
  EXPECT_EQ(rank(std::equal_to<>(), words), (V{1, 2.5, 2.5, 4}));
  const std::vector<std::pair<bool, double>> tagged{{true, 1}, {false, 1}, {true, 2}};
  EXPECT_EQ(rank([](const auto& a, const auto& b) { return a.second == b.second; }, tagged),
            (V{1.5, 1.5, 3}));
}

TEST(Rank, ValueNotEqualToItselfRaises) {
  // In {1, 2, NaN} the NaN first fails against 2, then opens a run and fails against itself, so a
  // late NaN still raises.
  for (const V& xs : {V{kNaN}, V{1, 2, kNaN}, V{kNaN, 1}, V{1, 1, kNaN, kNaN}}) {
    SCOPED_TRACE(::testing::PrintToString(xs));
    EXPECT_THROW_MSG(rank(numeric, xs), Error, kSelf);
  }
  EXPECT_EQ(errNotEqualToItself, kSelf);
}

TEST(RankUnsorted, Examples) {
  struct Row {
    V in, ranks;
  };
  // {3, 1, 2, 1} sorts to 1, 1, 2, 3: the ones share (1 + 2) / 2 = 1.5, and 3 gets 4 in its
  // original first place.
  const Row rows[] = {
      {{}, {}},
      {{3, 1, 2, 1}, {4, 1.5, 3, 1.5}},
      {{0.0, 1.0, -0.0}, {1.5, 3, 1.5}},  // the zeros compare equal and tie
      {{-1e300, 1e300, -std::numeric_limits<double>::infinity()}, {2, 3, 1}},
      {{2, 2, 2}, {2, 2, 2}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.in));
    EXPECT_EQ(rankUnsorted(r.in), r.ranks);
    EXPECT_EQ(rankUnsorted(std::span<const double>(r.in)), r.ranks);
    EXPECT_EQ(rankUnsorted(std::deque<double>(r.in.begin(), r.in.end())), r.ranks);
  }
  EXPECT_EQ(rankUnsorted(std::vector<int>{30, 10, 20, 10}), (V{4, 1.5, 3, 1.5}));
}

TEST(RankUnsorted, NaNRaises) {
  for (const V& xs : {V{kNaN}, V{3, kNaN, 1}, V{kNaN, kNaN}}) {
    SCOPED_TRACE(::testing::PrintToString(xs));
    EXPECT_THROW_MSG(rankUnsorted(xs), Error, kSelf);
  }
}

// Against the definition: with l values below x and e equal to it (x
// included), x occupies positions l + 1 … l + e and gets their mean.
TEST(RankUnsorted, MatchesTheDefinitionOnRandomData) {
  std::mt19937_64 gen(13);
  for (int round = 0; round < 50; ++round) {
    V xs(gen() % 60);
    // Only twelve distinct values, -4 to 7, so ties are frequent in samples of up to 59.
    for (double& x : xs) x = static_cast<double>(gen() % 12) - 4.0;
    const V original = xs;
    const V got = rankUnsorted(xs);
    ASSERT_EQ(got.size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
      double less = 0, equal = 0;
      for (double y : xs) {
        less += y < xs[i] ? 1 : 0;
        equal += y == xs[i] ? 1 : 0;
      }
      // The mean of first and last position: less = 2 and equal = 3 give (3 + 3 + 2) * 0.5 = 4,
      // the middle of 3, 4, 5. Halves of small integers are exact, so exact comparison is fine.
      EXPECT_EQ(got[i], ((less + 1) + (less + 1) + (equal - 1)) * 0.5);
    }
    EXPECT_EQ(xs, original);
  }
}

TEST(SplitByTags, KeepsTrueOrderAndReversesFalse) {
  using P = std::pair<bool, char>;
  const std::vector<P> tagged{{true, 'a'}, {false, 'b'}, {true, 'c'}, {false, 'd'}};
  const auto [yes, no] = splitByTags(tagged);
  EXPECT_EQ(yes, (std::vector<char>{'a', 'c'}));
  EXPECT_EQ(no, (std::vector<char>{'d', 'b'}));

  const std::vector<P> none{{false, 'x'}, {false, 'y'}, {false, 'z'}};
  const auto [yes2, no2] = splitByTags(none);
  EXPECT_TRUE(yes2.empty());
  EXPECT_EQ(no2, (std::vector<char>{'z', 'y', 'x'}));

  const auto [yes3, no3] = splitByTags(std::vector<std::pair<bool, double>>{});
  EXPECT_TRUE(yes3.empty());
  EXPECT_TRUE(no3.empty());
}

}  // namespace
