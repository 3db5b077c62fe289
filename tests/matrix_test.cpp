#include "tabulon/matrix.hpp"

#include <cstdint>
#include <random>
#include <stdexcept>

#include "test_util.hpp"

namespace {

using tabulon::Matrix;
using tabulon::matrix::multiply;

// The reference: every element summed one term at a time in ascending k.
Matrix ascending_product(const Matrix& a, const Matrix& b) {
  Matrix c = Matrix::Zero(a.rows(), b.cols());
  for (Eigen::Index i = 0; i < a.rows(); ++i) {
    for (Eigen::Index j = 0; j < b.cols(); ++j) {
      if (a.cols() == 0) continue;
      double s = a(i, 0) * b(0, j);
      for (Eigen::Index k = 1; k < a.cols(); ++k) s += a(i, k) * b(k, j);
      c(i, j) = s;
    }
  }
  return c;
}

Matrix random_matrix(Eigen::Index rows, Eigen::Index cols, std::mt19937_64& g) {
  // Wide exponents so that the order of the additions shows in the last bits.
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-20, 20);
  Matrix m(rows, cols);
  for (Eigen::Index i = 0; i < rows; ++i) {
    for (Eigen::Index j = 0; j < cols; ++j) m(i, j) = std::ldexp(mant(g), expo(g));
  }
  return m;
}

TEST(Multiply, SumsEachElementInAscendingK) {
  // (1e16 + 1) − 1e16 is 0 in doubles; any other order of the three terms
  // gives 1.
  Matrix a(1, 3);
  a << 1e16, 1, -1e16;
  Matrix b(3, 1);
  b << 1, 1, 1;
  EXPECT_BITS(0.0, multiply(a, b)(0, 0));
  Matrix a2(1, 3);
  a2 << 1e16, -1e16, 1;
  EXPECT_BITS(1.0, multiply(a2, b)(0, 0));
}

TEST(Multiply, MatchesTheAscendingReferenceBitForBitOnEveryShape) {
  // Tile-sized, ragged and degenerate shapes: every path of the product.
  struct Shape {
    Eigen::Index n, p, q;
  };
  const Shape shapes[] = {{1, 1, 1},  {4, 4, 4}, {5, 7, 9}, {8, 3, 8}, {13, 13, 13},
                          {3, 17, 2}, {2, 1, 6}, {0, 3, 4}, {4, 3, 0}, {31, 29, 33}};
  std::mt19937_64 g(15);
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.n << "x" << s.p << " * " << s.p << "x" << s.q);
    const Matrix a = random_matrix(s.n, s.p, g);
    const Matrix b = random_matrix(s.p, s.q, g);
    const Matrix c = multiply(a, b);
    const Matrix ref = ascending_product(a, b);
    ASSERT_EQ(c.rows(), s.n);
    ASSERT_EQ(c.cols(), s.q);
    for (Eigen::Index i = 0; i < s.n; ++i) {
      for (Eigen::Index j = 0; j < s.q; ++j) EXPECT_BITS(ref(i, j), c(i, j));
    }
  }
}

TEST(Multiply, EmptyInnerDimensionGivesZeros) {
  const Matrix c = multiply(Matrix(2, 0), Matrix(0, 3));
  ASSERT_EQ(c.rows(), 2);
  ASSERT_EQ(c.cols(), 3);
  EXPECT_TRUE((c.array() == 0.0).all());
}

TEST(Multiply, RejectsMismatchedInnerDimensions) {
  EXPECT_THROW_MSG(multiply(Matrix(2, 3), Matrix(2, 3)), std::invalid_argument,
                   "tabulon::matrix::multiply: inner dimensions differ");
}

}  // namespace
