#pragma once

#include <gtest/gtest.h>

#include <bit>      // std::bit_cast
#include <cmath>    // std::fabs
#include <cstdint>  // std::uint64_t
#include <span>     // std::span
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

// FNV-1a over the bit patterns of the values in order: one word that pins a
// long result to the last bit, signs of zeros included. Every NaN hashes
// alike: which operand's payload an addition of two NaNs keeps is the
// compiler's choice, since it may swap the operands.
inline std::uint64_t bits_hash(std::span<const double> values,
                               std::uint64_t h = 0xcbf29ce484222325ULL) {
  for (const double v : values) {
    std::uint64_t w = v != v ? 0x7ff8000000000000ULL : std::bit_cast<std::uint64_t>(v);
    for (int b = 0; b < 8; ++b, w >>= 8) h = (h ^ (w & 0xff)) * 0x100000001b3ULL;
  }
  return h;
}

}  // namespace tabulon::testing

#define EXPECT_REL(expected, actual, tol) \
  EXPECT_TRUE(::tabulon::testing::near_rel((expected), (actual), (tol)))

#define EXPECT_BITS(expected, actual) \
  EXPECT_TRUE(::tabulon::testing::same_bits((expected), (actual)))
