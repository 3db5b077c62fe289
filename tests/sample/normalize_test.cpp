/*
 * Pins down the z-scores that standardize returns, (x − mean) / sd with the unbiased sd, bit for
 * bit against fixed numbers. The result is optional, so the tests keep samples that have no
 * z-scores apart from a sample whose scores are NaN. The last test then feeds the same values from
 * other kinds of storage and expects identical bits.
 */
#include "tabulon/sample/normalize.hpp"

#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

#include "test_util.hpp"

namespace {

using tabulon::sample::normalize::standardize;
using V = std::vector<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Standardize, NoResultWhereZScoresDoNotExist) {
  EXPECT_FALSE(standardize(V{}).has_value());
  EXPECT_FALSE(standardize(V{4.0}).has_value());
  EXPECT_FALSE(standardize(V{5.0, 5.0}).has_value());  // sd exactly 0
}

TEST(Standardize, ZScores) {
  struct Row {
    const char* name;
    V xs, z;
  };
  // The second row: mean 5, unbiased variance 32/7; each z-score is
  // (x − 5) / sqrt(32/7) in double arithmetic (Python, math.sqrt).
  const Row rows[] = {
      {"1 2 3", {1, 2, 3}, {-1, 0, 1}},
      {"eight values",
       {2, 4, 4, 4, 5, 5, 7, 9},
       {-1.403121520040228, -0.46770717334674267, -0.46770717334674267, -0.46770717334674267, 0.0,
        0.0, 0.9354143466934853, 1.8708286933869707}},
      {"nan", {1, nan, 3}, {nan, nan, nan}},  // a result of NaNs, not no result
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto z = standardize(r.xs);
    // Stops the test on an empty result, because the lines below dereference it.
    ASSERT_TRUE(z.has_value());
    ASSERT_EQ(z->size(), r.z.size());
    for (std::size_t i = 0; i < r.z.size(); ++i) EXPECT_BITS(r.z[i], (*z)[i]);
  }
}

TEST(Standardize, EveryStorageKindGivesTheSameBits) {
  const V xs{0.3, -1.7, 2.9, 0.01, 5.5};
  const auto expected = standardize(xs);
  const std::vector<std::reference_wrapper<const double>> refs(xs.begin(), xs.end());
  // The braces form one list only because both calls return the same type, whatever range they are
  // given.
  for (const auto& got :
       {standardize(std::deque<double>(xs.begin(), xs.end())), standardize(refs)}) {
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_BITS((*expected)[i], (*got)[i]);
  }
}

}  // namespace
