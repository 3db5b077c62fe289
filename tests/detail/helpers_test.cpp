/*
 * Checks three independent numeric helpers on ordinary and extreme values: saturating conversion
 * from double to 64-bit integers, compensated summation, and sorting that puts NaN last.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tabulon/detail/convert.hpp"
#include "tabulon/detail/kbn.hpp"
#include "tabulon/detail/sort.hpp"
#include "test_util.hpp"

namespace {

using tabulon::detail::floor_to_int64;
using tabulon::detail::truncate_to_int64;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Convert, Saturates) {
  struct Row {
    double x;
    std::int64_t trunc, floor;
  };
  // A plain cast is undefined outside the integer range, so the limits matter. INT64_MAX itself
  // rounds to 2^63 as a double, which is already too large. The two conversions differ only for
  // negative fractions, as −0.5 gives 0 and −1.
  const Row rows[] = {
      {0.0, 0, 0},
      {-2.5, -2, -3},
      {2.5, 2, 2},
      {nan, 0, 0},
      {1e19, INT64_MAX, INT64_MAX},
      {-1e19, INT64_MIN, INT64_MIN},
      {inf, INT64_MAX, INT64_MAX},
      {-inf, INT64_MIN, INT64_MIN},
      {9223372036854775808.0, INT64_MAX, INT64_MAX},                      // 2^63
      {-9223372036854775808.0, INT64_MIN, INT64_MIN},                     // −2^63 is in range
      {9223372036854774784.0, 9223372036854774784, 9223372036854774784},  // largest below 2^63
      {-0.5, 0, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_EQ(truncate_to_int64(r.x), r.trunc);
    EXPECT_EQ(floor_to_int64(r.x), r.floor);
  }
}

double kbn(std::initializer_list<double> xs) {
  tabulon::detail::KBNSum s;
  for (double x : xs) s.add(x);
  return s.total();
}

TEST(KBNSum, CompensatesAndTurnsInfinityIntoNaN) {
  EXPECT_BITS(0.0, kbn({}));
  // Plain addition loses both ones next to 1e100 and ends at 0.
  EXPECT_BITS(2.0, kbn({1, 1e100, 1, -1e100}));
  EXPECT_BITS(1.0, kbn({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}));
  // The finite terms overflow, and the total is NaN rather than infinity.
  EXPECT_TRUE(std::isnan(kbn({1e308, 1e308})));
  EXPECT_TRUE(std::isnan(kbn({1.0, inf})));
  EXPECT_TRUE(std::isnan(kbn({nan})));
}

TEST(NanSafeSort, NaNsGoLastAndNumbersAscend) {
  std::vector<double> v{3, nan, -1, 2, nan, -0.0, 5};
  tabulon::detail::sort_nan_last(v);
  // The sorted order is −1, −0.0, 2, 3, 5, then both NaNs.
  EXPECT_EQ(v[0], -1);
  EXPECT_EQ(v[3], 3);
  EXPECT_EQ(v[4], 5);
  EXPECT_TRUE(std::isnan(v[5]) && std::isnan(v[6]));

  std::vector<double> w{nan, 4, 1, nan, 3, 2};
  // Only the first two places are checked here.
  tabulon::detail::partial_sort_nan_last(w, 2);
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[1], 2);

  std::vector<double> all_nan{nan, nan};
  tabulon::detail::sort_nan_last(all_nan);
  EXPECT_TRUE(std::isnan(all_nan[0]));
}

TEST(NanSafeSort, ComparatorIsAStrictWeakOrder) {
  // With plain < a NaN would be equivalent to every number, which breaks the ordering std::sort
  // requires.
  const tabulon::detail::NanLastLess less;
  EXPECT_FALSE(less(nan, nan));
  EXPECT_TRUE(less(inf, nan));
  EXPECT_FALSE(less(nan, -inf));
  EXPECT_FALSE(less(-0.0, 0.0));
}

}  // namespace
