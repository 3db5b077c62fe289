#pragma once

// The library's dense matrix of doubles, and the one matrix product whose
// last bits the library's results may depend on.

#include <Eigen/Core>  // Eigen::Matrix, Eigen::Dynamic, Eigen::RowMajor

#include <vector>  // std::vector

#include "tabulon/export.hpp"  // TABULON_API

namespace tabulon {

/// A dense matrix of doubles with its row and column counts, elements stored
/// row by row. Element (i, j) is `m(i, j)`; `m.rows()` and `m.cols()` give
/// the counts.
/// @ingroup matrices
using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

}  // namespace tabulon

namespace tabulon::matrix {

/// @addtogroup matrices
/// @{

/// The product a·b, a on the left, as a new matrix. Each element is
/// a(i, 0)·b(0, j) + a(i, 1)·b(1, j) + … added one term at a time in
/// ascending k, without fused multiply-adds, so the result is the same to
/// the last bit on every platform, whatever vector instructions the CPU has
/// (Eigen's own product leaves that order to its kernels). A large product
/// shares its rows out over the configured workers (TABULON_WORKERS from 1
/// to 2^20, else the CPUs this process may use), with the same result. An empty inner
/// dimension gives zeros. Throws std::invalid_argument when a.cols() differs
/// from b.rows().
TABULON_API Matrix multiply(const Matrix& a, const Matrix& b);

/// The n × n symmetric matrix whose elements (i, j) and (j, i) both hold
/// f(i, j); f is called once per pair, with i ≤ j.
template <class F>
Matrix generateSym(Eigen::Index n, F&& f) {
  Matrix m(n, n);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j = i; j < n; ++j) {
      const double v = f(i, j);
      m(i, j) = v;
      m(j, i) = v;
    }
  }
  return m;
}

/// The rows of m, in order, each as many doubles as m has columns.
TABULON_API std::vector<std::vector<double>> toRows(const Matrix& m);

/// The matrix with one row per element of rows, in order. Throws
/// std::invalid_argument when the rows differ in length.
TABULON_API Matrix fromRows(const std::vector<std::vector<double>>& rows);

/// @}

}  // namespace tabulon::matrix
