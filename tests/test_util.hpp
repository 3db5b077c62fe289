#pragma once

#include <gtest/gtest.h>

#include <bit>      // std::bit_cast
#include <cstdint>  // std::uint64_t
#include <string>   // std::string

// Checks that `stmt` throws `type` whose what() is exactly `msg`.
#define EXPECT_THROW_MSG(stmt, type, msg)                                  \
  do {                                                                     \
    bool tabulon_thrown_ = false;                                          \
    try {                                                                  \
      stmt;                                                                \
    } catch (const type& e) {                                              \
      tabulon_thrown_ = true;                                              \
      EXPECT_EQ(std::string(e.what()), std::string(msg));                  \
    }                                                                      \
    EXPECT_TRUE(tabulon_thrown_) << "expected " #type " from: " #stmt;     \
  } while (false)

namespace tabulon::testing {

// Bit-for-bit equality: tells −0.0 from 0.0 and accepts NaN == NaN.
inline ::testing::AssertionResult same_bits(double expected, double actual) {
  if (std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual) ||
      (expected != expected && actual != actual)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected " << ::testing::PrintToString(expected) << " ("
         << std::hexfloat << expected << "), got "
         << ::testing::PrintToString(actual) << " (" << actual << ")";
}

}  // namespace tabulon::testing

#define EXPECT_BITS(expected, actual) \
  EXPECT_TRUE(::tabulon::testing::same_bits((expected), (actual)))
