#include "tabulon/correlation/kendall.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "test_util.hpp"

namespace {

namespace k = tabulon::correlation::kendall;
using Pairs = std::vector<std::pair<double, double>>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Kendall, WorkedValues) {
  struct Case {
    Pairs pairs;
    double tau;
  };
  const Case cases[] = {
      {{{1, 1}, {1, 2}, {2, 1}}, -0.5},               // tieX = tieY = 1, nd = 1: −1/√(2·2)
      {{{1, 1}, {1, 1}, {2, 2}}, 1.0},                // the repeated pair ties in x, y and both
      {{{1, 3}, {2, 1}, {3, 2}, {4, 4}}, 1.0 / 3.0},  // nd = 2, nc = 4
      {{{1, 5}, {2, 6}}, 1.0},
      {{{1, 6}, {2, 5}}, -1.0},
      {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 1.0},
      {{{1, 5}, {2, 4}, {3, 3}, {4, 2}, {5, 1}}, -1.0},
      {{{-0.0, 1}, {0.0, 2}, {1, 3}}, 2.0 / std::sqrt(2.0 * 3.0)},  // ±0 tie in x
  };
  for (const auto& c : cases) EXPECT_BITS(c.tau, k::kendall(c.pairs));
}

TEST(Kendall, UndefinedCasesAreNaN) {
  const Pairs cases[] = {
      {},
      {{1, 2}},
      {{1, 2}, {1, 3}},            // equal x
      {{1, 2}, {3, 2}},            // equal y
      {{4, 1}, {4, 2}, {4, 3}},    // all x equal
      {{1, 7}, {2, 7}, {3, 7}},    // all y equal
      {{1, 2}, {nan, 3}, {2, 4}},  // a value not equal to itself
      {{1, 2}, {2, nan}, {3, 4}},
  };
  for (const auto& c : cases) EXPECT_TRUE(std::isnan(k::kendall(c)));
}

TEST(Kendall, InvariantUnderPermutationAndSwap) {
  std::mt19937_64 gen(7);
  std::uniform_int_distribution<int> small(0, 9);
  Pairs ps(300);
  for (auto& [x, y] : ps) {
    x = small(gen);
    y = small(gen) + 0.5 * x;
  }
  const Pairs original = ps;
  const double tau = k::kendall(ps);
  EXPECT_EQ(ps, original);  // the input is only read
  for (int i = 0; i < 5; ++i) {
    std::shuffle(ps.begin(), ps.end(), gen);
    EXPECT_BITS(tau, k::kendall(ps));
  }
  Pairs swapped;
  for (const auto& [x, y] : ps) swapped.emplace_back(y, x);
  EXPECT_BITS(tau, k::kendall(swapped));
}

TEST(Kendall, OtherCoordinateTypesAndStorage) {
  // Only the order within each coordinate matters.
  const std::deque<std::tuple<int, std::string>> mixed{{1, "c"}, {2, "a"}, {3, "b"}, {4, "d"}};
  EXPECT_BITS(1.0 / 3.0, k::kendall(mixed));
  const std::vector<std::pair<std::int64_t, double>> ints{{1, 3}, {2, 1}, {3, 2}, {4, 4}};
  EXPECT_BITS(1.0 / 3.0, k::kendall(ints));
}

// The counts are exact: pairs x_i = (7919·i + a) mod 1009, y_i = (104729·i +
// b·x_i) mod 9973. Reference values from an O(n²) count over every pair in
// exact integer arithmetic (Python), the numerator and the product each
// rounded once to the nearest double.
std::vector<std::pair<std::int64_t, std::int64_t>> lcg_pairs(std::int64_t n, std::int64_t a,
                                                             std::int64_t b) {
  std::vector<std::pair<std::int64_t, std::int64_t>> ps;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t x = (i * 7919 + a) % 1009;
    ps.emplace_back(x, (i * 104729 + x * b) % 9973);
  }
  return ps;
}

TEST(Kendall, ExactCountsPastSixtyFourBitProducts) {
  // n = 80,000: (P − tieX)(P − tieY) is above 2^64.
  // nc = 1598216862, nd = 1598328916, tieX = 3131560, tieY = 282662, tieXY = 0.
  EXPECT_BITS(-3.5036007158556626e-05, k::kendall(lcg_pairs(80000, 3, 31)));
}

TEST(Kendall, ProductRoundsToNearest) {
  // nc − nd = −988283 and the product exceeds 2^53: truncating it instead of
  // rounding gives −0.004944145696254812.
  EXPECT_BITS(-0.004944145696254811, k::kendall(lcg_pairs(20000, 11, 7)));
}

TEST(Kendall, HugeCountsRoundEachQuantityOnce) {
  // Counts past 2^63 pairs take the arbitrary-precision path; n = 2^33 + 1 with
  // no ties and nd = P/4 gives tau = (P/2)/P = 1/2 exactly.
  const k::detail::Count n = (k::detail::Count{1} << 33) + 1;
  const k::detail::Count pairs = n * (n - 1) / 2;
  EXPECT_EQ(k::detail::tau_b(n, pairs / 4, 0, 0, 0), 0.5);
  // Rounding each count (Python's int → float); truncation gives
  // 0.3333333333333327.
  EXPECT_EQ(k::detail::tau_b(n, 12297829383904702521ULL, 3, 5, 1), 0.33333333333333265);
  // The same counts below 2^63 pairs give the same quotient through 128 bits.
  const k::detail::Count m = (k::detail::Count{1} << 20) + 1;
  const k::detail::Count pm = m * (m - 1) / 2;
  EXPECT_EQ(k::detail::tau_b(m, pm / 4, 0, 0, 0), 0.5);
}

}  // namespace
