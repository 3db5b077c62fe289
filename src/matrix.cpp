#include "tabulon/matrix.hpp"

#include <algorithm>  // std::copy
#include <cstddef>    // std::size_t
#include <cstring>    // std::memcpy
#include <stdexcept>  // std::invalid_argument
#include <vector>     // std::vector

namespace tabulon::matrix {

namespace {

using Index = Eigen::Index;

// Two lanes map to one SSE2 or NEON register; each lane is an ordinary
// double sum, so vector and scalar code give the same bits.
using v2 = double __attribute__((vector_size(16)));

inline v2 load2(const double* p) noexcept {
  v2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store2(double* p, v2 v) noexcept { std::memcpy(p, &v, sizeof v); }

inline v2 splat(double x) noexcept { return v2{x, x}; }

constexpr Index tile_rows = 4;
constexpr Index tile_cols = 4;

// c(i..i+3, j..j+3) from the packed strip bp (p rows of tile_cols values).
// The 4×4 block stays in registers while k runs from 0 up.
void kernel4x4(const double* a, Index lda, const double* bp, Index p, double* c, Index ldc) {
  const double* a0 = a;
  const double* a1 = a + lda;
  const double* a2 = a + 2 * lda;
  const double* a3 = a + 3 * lda;
  v2 b0 = load2(bp);
  v2 b1 = load2(bp + 2);
  v2 c00 = splat(a0[0]) * b0, c01 = splat(a0[0]) * b1;
  v2 c10 = splat(a1[0]) * b0, c11 = splat(a1[0]) * b1;
  v2 c20 = splat(a2[0]) * b0, c21 = splat(a2[0]) * b1;
  v2 c30 = splat(a3[0]) * b0, c31 = splat(a3[0]) * b1;
  for (Index k = 1; k < p; ++k) {
    b0 = load2(bp + k * tile_cols);
    b1 = load2(bp + k * tile_cols + 2);
    v2 x = splat(a0[k]);
    c00 += x * b0;
    c01 += x * b1;
    x = splat(a1[k]);
    c10 += x * b0;
    c11 += x * b1;
    x = splat(a2[k]);
    c20 += x * b0;
    c21 += x * b1;
    x = splat(a3[k]);
    c30 += x * b0;
    c31 += x * b1;
  }
  store2(c, c00);
  store2(c + 2, c01);
  store2(c + ldc, c10);
  store2(c + ldc + 2, c11);
  store2(c + 2 * ldc, c20);
  store2(c + 2 * ldc + 2, c21);
  store2(c + 3 * ldc, c30);
  store2(c + 3 * ldc + 2, c31);
}

// One element, for the rows and columns that do not fill a tile.
double dot_ascending(const Matrix& a, const Matrix& b, Index i, Index j) {
  double s = a(i, 0) * b(0, j);
  for (Index k = 1; k < a.cols(); ++k) s += a(i, k) * b(k, j);
  return s;
}

}  // namespace

Matrix multiply(const Matrix& a, const Matrix& b) {
  if (a.cols() != b.rows()) {
    throw std::invalid_argument("tabulon::matrix::multiply: inner dimensions differ");
  }
  const Index n = a.rows();
  const Index p = a.cols();
  const Index q = b.cols();
  Matrix c(n, q);
  if (p == 0) {
    c.setZero();
    return c;
  }
  const Index n_full = n - n % tile_rows;
  const Index q_full = q - q % tile_cols;
  // Each strip of four columns of b is packed once so that the kernel reads
  // it sequentially, from cache, for every block of rows.
  std::vector<double> strip(static_cast<std::size_t>(p * tile_cols));
  for (Index j = 0; j < q_full; j += tile_cols) {
    for (Index k = 0; k < p; ++k) {
      std::memcpy(strip.data() + k * tile_cols, b.data() + k * q + j, tile_cols * sizeof(double));
    }
    for (Index i = 0; i < n_full; i += tile_rows) {
      kernel4x4(a.data() + i * p, p, strip.data(), p, c.data() + i * q + j, q);
    }
    for (Index i = n_full; i < n; ++i) {
      for (Index jj = j; jj < j + tile_cols; ++jj) c(i, jj) = dot_ascending(a, b, i, jj);
    }
  }
  for (Index i = 0; i < n; ++i) {
    for (Index j = q_full; j < q; ++j) c(i, j) = dot_ascending(a, b, i, j);
  }
  return c;
}

std::vector<std::vector<double>> toRows(const Matrix& m) {
  std::vector<std::vector<double>> rows;
  rows.reserve(static_cast<std::size_t>(m.rows()));
  for (Index i = 0; i < m.rows(); ++i) {
    const double* row = m.data() + i * m.cols();
    rows.emplace_back(row, row + m.cols());
  }
  return rows;
}

Matrix fromRows(const std::vector<std::vector<double>>& rows) {
  const Index r = static_cast<Index>(rows.size());
  const Index c = rows.empty() ? 0 : static_cast<Index>(rows.front().size());
  Matrix m(r, c);
  for (Index i = 0; i < r; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    if (static_cast<Index>(row.size()) != c) {
      throw std::invalid_argument("tabulon::matrix::fromRows: rows of unequal length");
    }
    std::copy(row.begin(), row.end(), m.data() + i * c);
  }
  return m;
}

}  // namespace tabulon::matrix
