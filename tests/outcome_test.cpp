#include "tabulon/outcome.hpp"

#include <gtest/gtest.h>

#include <exception>  // std::exception_ptr, std::make_exception_ptr
#include <stdexcept>  // std::domain_error
#include <string>     // std::string

#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

using tabulon::Outcome;

TEST(Outcome, ValueAndFailure) {
  const Outcome<double> value(2.5);
  EXPECT_TRUE(value.hasValue());
  EXPECT_EQ(value.get(), 2.5);
  const Outcome<std::string> failed(std::make_exception_ptr(std::domain_error("task 3 failed")));
  EXPECT_FALSE(failed.hasValue());
  EXPECT_THROW_MSG(failed.get(), std::domain_error, "task 3 failed");
}

// An outcome whose task never ran holds no failure to rethrow: reading it is
// a clear error, not a rethrow of a null exception pointer (which aborts).
TEST(Outcome, EmptyOutcomeRaises) {
  const char* const empty = "Tabulon.Outcome.get: empty outcome (no value and no failure)";
  EXPECT_FALSE(Outcome<double>{}.hasValue());
  EXPECT_THROW_MSG(Outcome<double>{}.get(), tabulon::Error, empty);
  EXPECT_THROW_MSG(Outcome<int>(std::exception_ptr{}).get(), tabulon::Error, empty);
}

}  // namespace
