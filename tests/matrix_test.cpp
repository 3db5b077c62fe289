#include "tabulon/matrix.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "detail/matrix_kernels.hpp"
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

// Orders the product must not take, to show that the test data tells them
// from the ascending one: descending k, fused multiply-adds, and the inner
// dimension split in two halves summed apart.
enum class Order { descending, fused, split };

Matrix product_in(Order order, const Matrix& a, const Matrix& b) {
  const Eigen::Index p = a.cols();
  Matrix c = Matrix::Zero(a.rows(), b.cols());
  for (Eigen::Index i = 0; i < a.rows(); ++i) {
    for (Eigen::Index j = 0; j < b.cols(); ++j) {
      if (p == 0) continue;
      double s = 0;
      switch (order) {
        case Order::descending:
          s = a(i, p - 1) * b(p - 1, j);
          for (Eigen::Index k = p - 2; k >= 0; --k) s += a(i, k) * b(k, j);
          break;
        case Order::fused:
          s = a(i, 0) * b(0, j);
          for (Eigen::Index k = 1; k < p; ++k) s = std::fma(a(i, k), b(k, j), s);
          break;
        case Order::split: {
          const Eigen::Index h = p / 2;
          double lo = a(i, 0) * b(0, j);
          for (Eigen::Index k = 1; k < h; ++k) lo += a(i, k) * b(k, j);
          double hi = a(i, h) * b(h, j);
          for (Eigen::Index k = h + 1; k < p; ++k) hi += a(i, k) * b(k, j);
          s = h == 0 ? hi : lo + hi;
          break;
        }
      }
      c(i, j) = s;
    }
  }
  return c;
}

bool same_bits(const Matrix& x, const Matrix& y) {
  if (x.rows() != y.rows() || x.cols() != y.cols()) return false;
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    for (Eigen::Index j = 0; j < x.cols(); ++j) {
      if (!tabulon::testing::same_bits(x(i, j), y(i, j))) return false;
    }
  }
  return true;
}

void expect_same_bits(const Matrix& expected, const Matrix& actual) {
  ASSERT_EQ(actual.rows(), expected.rows());
  ASSERT_EQ(actual.cols(), expected.cols());
  for (Eigen::Index i = 0; i < expected.rows(); ++i) {
    for (Eigen::Index j = 0; j < expected.cols(); ++j) {
      EXPECT_BITS(expected(i, j), actual(i, j)) << "at (" << i << ", " << j << ")";
    }
  }
}

Matrix random_matrix(Eigen::Index rows, Eigen::Index cols, std::mt19937_64& g) {
  // Wide exponents and both signs so that the order of the additions shows
  // in the last bits; a few zeros of either sign, whose sum keeps the sign
  // only when it starts from the first product.
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-20, 20);
  std::uniform_int_distribution<int> pick(0, 15);
  Matrix m(rows, cols);
  for (Eigen::Index i = 0; i < rows; ++i) {
    for (Eigen::Index j = 0; j < cols; ++j) {
      const int z = pick(g);
      m(i, j) = z == 0 ? -0.0 : z == 1 ? 0.0 : std::ldexp(mant(g), expo(g));
    }
  }
  return m;
}

struct Shape {
  Eigen::Index n, p, q;
};

// Whole and partial tiles of rows (12 and 6) and columns (16, 8 and 4),
// blocks of the inner dimension (256) and of rows (up to 192), and the
// degenerate shapes.
const Shape shapes[] = {{1, 1, 1},    {1, 2, 1},     {4, 4, 4},     {5, 7, 9},     {8, 3, 8},
                        {13, 13, 13}, {3, 17, 2},    {2, 1, 6},     {0, 3, 4},     {4, 3, 0},
                        {31, 29, 33}, {12, 256, 16}, {11, 257, 17}, {25, 513, 33}, {6, 255, 8},
                        {7, 300, 5},  {193, 40, 45}, {1, 600, 1},   {24, 2, 32}};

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
  // Terms that are all −0 sum to −0; a sum started from +0 would be +0.
  const Matrix z = Matrix::Constant(3, 3, -0.0);
  EXPECT_BITS(-0.0, multiply(z, Matrix::Constant(3, 3, 1.0))(1, 2));
}

TEST(Multiply, TheTestMatricesTellTheOtherOrdersApart) {
  // Without this the reference comparisons below could pass for a product
  // that sums in another order or fuses its multiply-adds.
  std::mt19937_64 g(15);
  for (const auto& s : shapes) {
    const Matrix a = random_matrix(s.n, s.p, g);
    const Matrix b = random_matrix(s.p, s.q, g);
    if (s.n * s.q < 4 || s.p < 3) continue;
    SCOPED_TRACE(testing::Message() << s.n << "x" << s.p << " * " << s.p << "x" << s.q);
    const Matrix ref = ascending_product(a, b);
    EXPECT_FALSE(same_bits(ref, product_in(Order::descending, a, b)));
    EXPECT_FALSE(same_bits(ref, product_in(Order::fused, a, b)));
    EXPECT_FALSE(same_bits(ref, product_in(Order::split, a, b)));
  }
}

TEST(Multiply, EveryKernelMatchesTheAscendingReferenceBitForBit) {
  // Each kernel this CPU runs, on tile-sized, ragged and degenerate shapes.
  const auto kernels = tabulon::matrix::detail::product_kernels();
  ASSERT_FALSE(kernels.empty());
  for (std::size_t kern = 0; kern < kernels.size(); ++kern) {
    std::mt19937_64 g(15);
    for (const auto& s : shapes) {
      SCOPED_TRACE(testing::Message()
                   << kernels[kern] << ": " << s.n << "x" << s.p << " * " << s.p << "x" << s.q);
      const Matrix a = random_matrix(s.n, s.p, g);
      const Matrix b = random_matrix(s.p, s.q, g);
      const Matrix ref = ascending_product(a, b);
      expect_same_bits(ref, tabulon::matrix::detail::multiply_with(a, b, kern));
      if (kern == 0) expect_same_bits(ref, multiply(a, b));
    }
  }
}

TEST(Multiply, InfinitiesAndNaNsGoWhereTheScalarSumTakesThem) {
  std::mt19937_64 g(7);
  Matrix a = random_matrix(14, 9, g);
  Matrix b = random_matrix(9, 19, g);
  const double inf = std::numeric_limits<double>::infinity();
  a(0, 3) = inf;   // row 0: ±∞, or NaN where b(3, j) is 0
  a(5, 0) = -inf;  // row 5, from the first term on
  a(13, 8) = std::numeric_limits<double>::quiet_NaN();
  b(2, 17) = inf;  // column 17: ∞ − ∞ where it meets row 0 or row 5
  b(4, 0) = 0.0;
  const auto kernels = tabulon::matrix::detail::product_kernels();
  for (std::size_t kern = 0; kern < kernels.size(); ++kern) {
    SCOPED_TRACE(kernels[kern]);
    expect_same_bits(ascending_product(a, b), tabulon::matrix::detail::multiply_with(a, b, kern));
  }
}

TEST(Multiply, SameBitsOnAnyWorkerCount) {
  // Large enough (1.3e8 multiply-adds) for four workers, with a last block
  // of rows that is not whole.
  std::mt19937_64 g(31);
  const Matrix a = random_matrix(599, 500, g);
  const Matrix b = random_matrix(500, 451, g);
  const Matrix ref = ascending_product(a, b);
  const char* saved = std::getenv("TABULON_WORKERS");
  const std::string keep = saved ? saved : "";
  for (const char* w : {"1", "2", "3", "4"}) {
    SCOPED_TRACE(w);
    setenv("TABULON_WORKERS", w, 1);
    expect_same_bits(ref, multiply(a, b));
  }
  if (saved) {
    setenv("TABULON_WORKERS", keep.c_str(), 1);
  } else {
    unsetenv("TABULON_WORKERS");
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
