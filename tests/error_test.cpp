/*
 * Checks that tabulon::raise throws tabulon::Error with the given text unchanged and with the
 * caller's line and file.
 */
#include "tabulon/error.hpp"

#include <string_view>

#include "test_util.hpp"

namespace {

TEST(Error, WhatIsExactlyTheMessage) {
  EXPECT_THROW_MSG(tabulon::raise("Tabulon.X.y: bad"), tabulon::Error, "Tabulon.X.y: bad");
}

TEST(Error, RecordsWhereItWasRaised) {
  // The 2 is the distance from here to the raise call.
  const int line = __LINE__ + 2;
  try {
    tabulon::raise("m");
  } catch (const tabulon::Error& e) {
    EXPECT_EQ(e.where().line(), static_cast<unsigned>(line));
    EXPECT_NE(std::string_view(e.where().file_name()).find("error_test.cpp"),
              std::string_view::npos);
    return;
  }
  FAIL() << "nothing thrown";
}

}  // namespace
