#pragma once

#include <gtest/gtest.h>

#include <bit>      // std::bit_cast
#include <cmath>    // std::fabs
#include <cstdint>  // std::uint64_t
#include <string>   // std::string

// Checks that `stmt` throws `type` whose what() is exactly `msg`.
#define EXPECT_THROW_MSG(stmt, type, msg)                              \
  do {                                                                 \
    bool tabulon_thrown_ = false;                                      \
    try {                                                              \
      stmt;                                                            \
    } catch (const type& e) {                                          \
      tabulon_thrown_ = true;                                          \
      EXPECT_EQ(std::string(e.what()), std::string(msg));              \
    }                                                                  \
    EXPECT_TRUE(tabulon_thrown_) << "expected " #type " from: " #stmt; \
  } while (false)

namespace tabulon::testing {

// Bit-for-bit equality: tells −0.0 from 0.0 and accepts NaN == NaN.
inline ::testing::AssertionResult same_bits(double expected, double actual) {
  if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual) ||
      (expected != expected && actual != actual)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << ::testing::PrintToString(expected) << " (" << std::hexfloat << expected
         << "), got " << ::testing::PrintToString(actual) << " (" << actual << ")";
}

// |actual − expected| ≤ tol·|expected|; equal values (infinities included)
// always pass.
inline ::testing::AssertionResult near_rel(double expected, double actual, double tol) {
  if (expected == actual) return ::testing::AssertionSuccess();
  const double err = std::fabs(actual - expected) / std::fabs(expected);
  if (err <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected " << ::testing::PrintToString(expected) << ", got "
         << ::testing::PrintToString(actual) << ", relative error " << err;
}

}  // namespace tabulon::testing

#define EXPECT_REL(expected, actual, tol) \
  EXPECT_TRUE(::tabulon::testing::near_rel((expected), (actual), (tol)))

#define EXPECT_BITS(expected, actual) \
  EXPECT_TRUE(::tabulon::testing::same_bits((expected), (actual)))
