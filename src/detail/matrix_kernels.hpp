#pragma once

// The kernels of the matrix product, one per instruction set, for the tests
// that hold them to one another: every kernel gives the same bits.

#include <cstddef>  // std::size_t
#include <string>   // std::string
#include <vector>   // std::vector

#include "tabulon/matrix.hpp"  // tabulon::Matrix

namespace tabulon::matrix::detail {

/// The names of the kernels this CPU can run, the one `multiply` takes first.
std::vector<std::string> product_kernels();

/// `multiply` with the kernel at that place of `product_kernels()`.
Matrix multiply_with(const Matrix& a, const Matrix& b, std::size_t kernel);

}  // namespace tabulon::matrix::detail
