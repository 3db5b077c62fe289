/*
 * Checks the compensated `sum` and `robustSumVar`, which adds squared deviations from a centre the
 * caller passes in. Small tables fix exact results and the NaN outcomes, then a seeded sample
 * confirms that the container type does not change a single bit.
 */
#include "tabulon/sample/internal.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "test_util.hpp"

namespace {

using tabulon::sample::internal::robustSumVar;
using tabulon::sample::internal::sum;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Sum, CompensatesAndTurnsInfinityAndOverflowIntoNaN) {
  struct Row {
    const char* name;
    std::vector<double> xs;
    double expected;
  };
  // Adding 0.1 ten times without compensation gives 0.9999999999999999, so the "ten tenths" row
  // detects a lost correction. NaN never equals itself, so the NaN rows could not use plain
  // equality.
  const Row rows[] = {
      {"empty", {}, 0.0},
      {"one element", {-3.25}, -3.25},
      {"cancellation", {1, 1e100, 1, -1e100}, 2.0},  // left to right gives 0
      {"ten tenths", std::vector<double>(10, 0.1), 1.0},
      {"overflow", {1e308, 1e308}, nan},
      {"+inf", {1.0, inf}, nan},
      {"-inf", {-inf}, nan},
      {"nan", {1.0, nan, 2.0}, nan},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_BITS(r.expected, sum(r.xs));
  }
}

TEST(RobustSumVar, SumsSquaredDeviations) {
  EXPECT_BITS(0.0, robustSumVar(3.0, std::vector<double>{}));
  EXPECT_BITS(0.0, robustSumVar(7.5, std::vector<double>{7.5}));
  // The deviations −1.5, −0.5, 0.5 and 1.5 square to 2.25 + 0.25 + 0.25 + 2.25 = 5; the result is
  // not divided by the count.
  EXPECT_BITS(5.0, robustSumVar(2.5, std::vector<double>{1, 2, 3, 4}));
  // d·d of 1e200 overflows to +inf, which the compensated sum turns into NaN.
  EXPECT_BITS(nan, robustSumVar(0.0, std::vector<double>{1e200}));
}

TEST(Sum, EveryStorageKindGivesTheSameBits) {
  // The fixed seed makes runs repeatable, and no expected value depends on how the library's
  // distribution generates its numbers.
  std::mt19937_64 gen(42);
  std::normal_distribution<double> dist(1e3, 1e6);
  std::vector<double> xs(1001);
  for (double& x : xs) x = dist(gen);
  const std::deque<double> dq(xs.begin(), xs.end());
  const std::vector<std::reference_wrapper<const double>> refs(xs.begin(), xs.end());

  EXPECT_BITS(sum(xs), sum(dq));
  EXPECT_BITS(sum(xs), sum(refs));
  EXPECT_BITS(robustSumVar(1e3, xs), robustSumVar(1e3, dq));
  EXPECT_BITS(robustSumVar(1e3, xs), robustSumVar(1e3, refs));
}

}  // namespace
