/*
 * Checks Pearson and Spearman correlation on pairs, on two separate samples and on the rows of a
 * matrix, plus the conversion between matrices and nested vectors. The forms are held against each
 * other to the bit, so they have to round alike and not merely agree closely. Across the forms, no
 * data gives 0, while a single observation or a value without a rank gives NaN.
 */
#include "tabulon/correlation.hpp"

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tabulon/error.hpp"
#include "tabulon/matrix.hpp"
#include "test_util.hpp"

namespace {

namespace c = tabulon::correlation;
using tabulon::Matrix;
using Pairs = std::vector<std::pair<double, double>>;
using V = std::vector<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Pearson, IsTheSampleCorrelation) {
  const Pairs ps{{1, 2}, {2, 3.5}, {4, 3}, {-1, 0.25}};
  EXPECT_BITS(tabulon::sample::correlation(ps), c::pearson(ps));
  EXPECT_EQ(c::pearson(Pairs{}), 0.0);
  // The same four points, split into their x and y coordinates.
  EXPECT_BITS(c::pearson(ps), c::pearson2(V{1, 2, 4, -1}, V{2, 3.5, 3, 0.25}));
  EXPECT_THROW_MSG(c::pearson2(V{1, 2}, V{1}), tabulon::Error,
                   "Tabulon.Sample.correlation2: both samples must have same length");
  // The overload on two Samples checks the lengths too.
  const V two{1, 2}, one{1};
  EXPECT_THROW_MSG(c::pearson2(tabulon::Sample(two), tabulon::Sample(one)), tabulon::Error,
                   "Tabulon.Sample.correlation2: both samples must have same length");
}

TEST(Spearman, WorkedValues) {
  struct Case {
    Pairs pairs;
    double rho;
  };
  // Tied values share the mean of their places: the two 20s take (2 + 3)/2 = 2.5. In the first
  // case the deviations give 4.5/√(4.5 · 5) = 3/√10.
  const Case cases[] = {
      // x ranks (1, 2.5, 2.5, 4), y ranks (1, 2, 3, 4): 3/√10.
      {{{10, 1}, {20, 2}, {20, 3}, {30, 4}}, 0.9486832980505138},
      {{{1, 10}, {2, 20}, {3, 30}}, 1.0},
      {{{1, 30}, {2, 20}, {3, 10}}, -1.0},
      {{{3, 9}, {1, 2}, {2, 4}, {5, 25}, {4, 16}}, 1.0},  // only the order counts
      {{}, 0.0},
      {{{1, 2}}, nan},                       // one pair: no variance
      {{{4, 1}, {4, 2}, {4, 3}}, nan},       // a constant coordinate
      {{{1, 2}, {nan, 3}, {2, 4}}, nan},     // a value without a rank
      {{{-0.0, 1}, {0.0, 1}, {1, 2}}, 1.0},  // ±0 are one run
  };
  for (const auto& k : cases) {
    EXPECT_BITS(k.rho, c::spearman(k.pairs));
    Pairs swapped;
    V xs, ys;
    for (const auto& [x, y] : k.pairs) {
      swapped.emplace_back(y, x);
      xs.push_back(x);
      ys.push_back(y);
    }
    // Exchanging the coordinates must not change a single bit, in either form.
    EXPECT_BITS(k.rho, c::spearman(swapped));
    EXPECT_BITS(k.rho, c::spearman2(xs, ys));
    EXPECT_BITS(k.rho, c::spearman2(ys, xs));
  }
}

TEST(Spearman, OtherValueTypes) {
  // By rank the strings c, a, b are 3, 1, 2, which gives the pairs written out in ranks.
  const std::deque<std::tuple<int, std::string>> mixed{{1, "c"}, {2, "a"}, {3, "b"}};
  const std::vector<std::pair<double, double>> ranks{{1, 3}, {2, 1}, {3, 2}};
  EXPECT_BITS(c::spearman(ranks), c::spearman(mixed));
  EXPECT_BITS(c::spearman(ranks), c::spearman2(std::vector<std::int64_t>{5, 6, 7},
                                               std::vector<std::string>{"z", "x", "y"}));
}

TEST(Spearman, LengthsDifferBeforeAnyRanking) {
  const char* msg = "Tabulon.Correlation.spearman2: samples must have same length";
  EXPECT_THROW_MSG(c::spearman2(V{1, 2, 3}, V{1, 2, 3, 4}), tabulon::Error, msg);
  // Neither the empty sample nor the NaN may settle the result before the lengths are compared.
  EXPECT_THROW_MSG(c::spearman2(V{}, V{nan}), tabulon::Error, msg);
  EXPECT_EQ(c::spearman2(V{}, V{}), 0.0);
}

TEST(MatByRow, PearsonIsSymmetricBitForBit) {
  Matrix m(3, 5);
  m << 1, 2, 3, 4, 5.5,  //
      0.1, -3, 2, 8, 1,  //
      5, 4, 3.25, 2, 1;
  // Rows are the variables and columns the observations, so 3 × 5 data gives a 3 × 3 result.
  const Matrix p = c::pearsonMatByRow(m);
  ASSERT_EQ(p.rows(), 3);
  ASSERT_EQ(p.cols(), 3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      EXPECT_BITS(p(i, j), p(j, i));
      const V ri(m.row(i).begin(), m.row(i).end());
      const V rj(m.row(j).begin(), m.row(j).end());
      EXPECT_BITS(tabulon::sample::correlation2(ri, rj), p(i, j));
    }
  }
}

TEST(MatByRow, ZeroAndOneColumn) {
  // Even the diagonal is 0 without observations. With one column there is no variance, and every
  // entry is NaN.
  const Matrix zeros = c::pearsonMatByRow(Matrix(2, 0));
  EXPECT_EQ(zeros, Matrix::Zero(2, 2));
  const Matrix one = c::pearsonMatByRow(Matrix::Constant(2, 1, 3.0));
  for (double v : one.reshaped()) EXPECT_TRUE(std::isnan(v));
}

TEST(MatByRow, SpearmanRanksEachRow) {
  Matrix one(1, 4);
  one << 10, 20, 20, 5;  // ranks (2, 3.5, 3.5, 1)
  EXPECT_EQ(c::spearmanMatByRow(one), Matrix::Constant(1, 1, 1.0));

  Matrix m(3, 4);
  m << 10, 20, 30, 40,  //
      1, 1e9, 2, 3,     //
      1, nan, 2, 3;
  const Matrix s = c::spearmanMatByRow(m);
  // 1e9 counts only as rank 4, so the second row ranks as (1, 4, 2, 3).
  EXPECT_BITS(c::spearman2(V{10, 20, 30, 40}, V{1, 1e9, 2, 3}), s(0, 1));
  for (int i = 0; i < 3; ++i) {
    // The NaN spoils its own row and column, diagonal included, but not the entry for the other
    // two rows.
    EXPECT_TRUE(std::isnan(s(2, i)));
    EXPECT_TRUE(std::isnan(s(i, 2)));
  }
}

TEST(Matrix, RowsRoundTrip) {
  const std::vector<V> rows{{1, 2, 3}, {4, 5, 6}};
  const Matrix m = tabulon::matrix::fromRows(rows);
  // Each inner vector becomes a row: 4 starts the second one.
  EXPECT_EQ(m(1, 0), 4.0);
  EXPECT_EQ(tabulon::matrix::toRows(m), rows);
  // Rows of unequal length are refused, while an empty list gives an empty matrix.
  EXPECT_THROW(tabulon::matrix::fromRows({{1, 2}, {3}}), std::invalid_argument);
  EXPECT_EQ(tabulon::matrix::fromRows({}).size(), 0);
}

}  // namespace
