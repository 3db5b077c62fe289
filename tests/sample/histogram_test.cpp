/*
 * Checks histogram building from interval choice to bin counts. `range` picks an interval from the
 * sample, `histogram` derives lower bounds and counts over that interval, and `histogram_` counts
 * against limits the caller supplies, so edge and failure cases can be reached directly. Interval
 * ends and bounds are checked with EXPECT_BITS, counts with ordinary equality. The expected counts
 * rest on two rules: the bin width is widened by a factor of 1 + 2^−52, and the quotient is
 * truncated toward zero.
 */
#include "tabulon/sample/histogram.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace h = tabulon::sample::histogram;
using V = std::vector<double>;
using Counts = std::vector<std::int64_t>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// With several bins and a spread sample, each side gains spread / (2·(bins − 1)): for 0 to 10 in 5
// bins that is 10 / 8 = 1.25. When all values are equal, the margin is a tenth of the magnitude,
// so 5 gives 4.5 to 5.5. If that tenth is zero or subnormal, the interval becomes −1 to 1.
TEST(Range, Intervals) {
  struct Row {
    const char* name;
    std::int64_t bins;
    V xs;
    double lo, hi;
  };
  const Row rows[] = {
      {"one bin, no margin", 1, {1, 3}, 1, 3},
      {"half a bin each side", 5, {0, 10}, -1.25, 11.25},
      {"0 to 4 in 3 bins", 3, {0, 1, 2, 3, 4}, -1, 5},
      {"one value", 4, {5, 5, 5}, 4.5, 5.5},
      {"zero", 2, {0, 0}, -1, 1},
      {"negative value", 2, {-20, -20}, -22, -18},
      {"tenth below smallest normal", 2, {1e-308}, -1, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [lo, hi] = h::range(r.bins, r.xs);
    EXPECT_BITS(r.lo, lo);
    EXPECT_BITS(r.hi, hi);
  }
}

// The first call breaks both preconditions and fixes their order: the bin count is reported before
// the empty sample. An empty sample passed to `histogram` surfaces under the name of `range`.
TEST(Range, RaisesOnBinCountThenOnEmptySample) {
  EXPECT_THROW_MSG(h::range(0, V{}), tabulon::Error, "Tabulon.Histogram.range: invalid bin count");
  EXPECT_THROW_MSG(h::range(-5, V{1}), tabulon::Error,
                   "Tabulon.Histogram.range: invalid bin count");
  EXPECT_THROW_MSG(h::range(2, V{}), tabulon::Error, "Tabulon.Histogram.range: empty sample");
  EXPECT_THROW_MSG(h::histogram(2, V{}), tabulon::Error, "Tabulon.Histogram.range: empty sample");
}

TEST(Histogram, BoundsAndCounts) {
  struct Row {
    const char* name;
    std::int64_t bins;
    V xs;
    V bounds;
    Counts counts;
  };
  // In the first row the width is 6 / 3 = 2. The value 1 gives 2 / 2 = 1, which the widening pulls
  // just under 1, so it joins bin 0; 3 likewise falls to bin 1.
  const Row rows[] = {
      {"0 to 4", 3, {0, 1, 2, 3, 4}, {-1, 1, 3}, {2, 2, 1}},
      // The 5s lie on the third bin's lower bound but count in the second:
      // counting uses the widened width.
      {"inner edge", 4, {5, 5, 5}, {4.5, 4.75, 5, 5.25}, {0, 3, 0, 0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [bounds, counts] = h::histogram(r.bins, r.xs);
    // Must stay fatal, because the loop below indexes both vectors by the same position.
    ASSERT_EQ(bounds.size(), r.bounds.size());
    for (std::size_t i = 0; i < bounds.size(); ++i) EXPECT_BITS(r.bounds[i], bounds[i]);
    EXPECT_EQ(counts, r.counts);
    // The template argument selects the count type; the totals must match the integer ones
    // exactly.
    const auto [_, fcounts] = h::histogram<double>(r.bins, r.xs);
    EXPECT_EQ(fcounts, V(r.counts.begin(), r.counts.end()));
  }
}

TEST(HistogramCounts, EdgesOfTheInterval) {
  struct Row {
    const char* name;
    std::int64_t bins;
    double lo, hi;
    V xs;
    Counts counts;
  };
  // The value 1 gives 1 / 0.5 = 2, reduced by widening to bin 1. The value −0.4 gives about −0.8,
  // which truncates to 0 and is therefore accepted. With no values, a nonpositive bin count yields
  // an empty result instead of an error.
  const Row rows[] = {
      {"hi in last bin", 2, 0, 1, {1}, {0, 1}},
      {"less than a bin below lo", 2, 0, 1, {-0.4}, {1, 0}},
      {"empty, no bins", 0, 0, 1, {}, {}},
      {"empty, negative bins", -3, 0, 1, {}, {}},
      {"empty, two bins", 2, 0, 1, {}, {0, 0}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(h::histogram_(r.bins, r.lo, r.hi, r.xs), r.counts);
  }
}

TEST(HistogramCounts, OutOfRangeBinsRaiseTheIndexError) {
  struct Row {
    const char* name;
    std::int64_t bins;
    V xs;
    const char* message;
  };
  // The value 1.6 gives about 3.2, hence index 3; −1.0 gives slightly more than −2, hence −1.
  // Finite quotients beyond 64 bits clamp to the integer limits, while NaN and infinities are
  // named as such. Zero bins make the width infinite, so 0.5 maps to 0; −3 bins give about −1.5,
  // hence −1, against length 0.
  const Row rows[] = {
      {"above hi", 2, {1.6}, "index 3 out of range for length 2"},
      {"a bin below lo", 2, {-1.0}, "index -1 out of range for length 2"},
      {"huge quotient saturates",
       2,
       {1e300},
       "index 9223372036854775807 out of range for length 2"},
      {"huge negative quotient",
       2,
       {-1e300},
       "index -9223372036854775808 out of range for length 2"},
      {"nan", 2, {0.5, nan}, "index nan out of range for length 2"},
      {"+inf", 2, {inf}, "index inf out of range for length 2"},
      {"-inf", 2, {-inf}, "index -inf out of range for length 2"},
      {"no bins", 0, {0.5}, "index 0 out of range for length 0"},
      {"negative bins", -3, {0.5}, "index -1 out of range for length 0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_THROW_MSG(h::histogram_(r.bins, 0.0, 1.0, r.xs), std::out_of_range, r.message);
  }
}

TEST(HistogramCounts, OtherFloatingTypesWidenInTheirOwnArithmetic) {
  // With the double factor 1 + 2^−52, which rounds to 1 in float, 1.0f would
  // land one past the last bin.
  EXPECT_EQ(h::histogram_(2, 0.0f, 1.0f, std::vector<float>{0.0f, 0.5f, 1.0f}), (Counts{2, 1}));
  EXPECT_EQ(h::histogram_(3, 0.0f, 0.3f, std::deque<float>{0.3f, 0.1f}), (Counts{1, 0, 1}));
  EXPECT_EQ(h::histogram_(2, 0.0L, 1.0L, std::vector<long double>{1.0L}), (Counts{0, 1}));
  // long double holds 1 + 2^−52 itself: a value 2^−61 above the inner edge
  // still counts below it (with 1 + 2^−63 it would count above).
  if constexpr (std::numeric_limits<long double>::digits > 53) {
    EXPECT_EQ(h::histogram_(2, 0.0L, 1.0L, std::vector<long double>{0.5L + 0x1p-61L}),
              (Counts{1, 0}));
  }
  EXPECT_THROW_MSG(h::histogram_(2, 0.0f, 1.0f, std::vector<float>{std::nanf("")}),
                   std::out_of_range, "index nan out of range for length 2");
  // Here 2 / 0.5 = 4 shrinks just below 4, so the reported index is 3.
  EXPECT_THROW_MSG(h::histogram_(2, 0.0L, 1.0L, std::vector<long double>{2.0L}), std::out_of_range,
                   "index 3 out of range for length 2");
}

TEST(Histogram, EveryStorageKindGivesTheSameCounts) {
  std::mt19937_64 gen(11);
  std::normal_distribution<double> dist(0.0, 1.0);
  V xs(2000);
  for (double& x : xs) x = dist(gen);
  const std::deque<double> dq(xs.begin(), xs.end());
  // These wrappers refer to elements of `xs`, which must not be resized while they are in use.
  const std::vector<std::reference_wrapper<const double>> refs(xs.begin(), xs.end());

  const auto [bounds, counts] = h::histogram(17, xs);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::int64_t{0}), 2000);
  EXPECT_EQ(h::histogram(17, dq), std::pair(bounds, counts));
  EXPECT_EQ(h::histogram(17, refs), std::pair(bounds, counts));
  const auto [lo, hi] = h::range(17, refs);
  EXPECT_EQ(h::histogram_(17, lo, hi, dq), counts);
}

}  // namespace
