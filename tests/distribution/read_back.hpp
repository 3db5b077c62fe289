#pragma once

// Reads a distribution record back from each of its three forms and compares
// the fields bit for bit (a NaN field makes a record unequal to itself, so
// operator== cannot tell a faithful reading).

#include <gtest/gtest.h>

#include <cstddef>  // std::size_t
#include <string>   // std::string

#include "tabulon/binary.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"
#include "test_util.hpp"

namespace tabulon::testing {

/// `fields(d)` gives the record's doubles as an array.
template <class D, class Fields>
void expect_read_back(const D& d, Fields fields) {
  const auto same = [&](const D& back) {
    const auto want = fields(d);
    const auto got = fields(back);
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_BITS(want[i], got[i]) << "field " << i;
  };
  const std::string shown = text::show(d);
  SCOPED_TRACE(shown);
  const auto t = text::read<D>(shown);
  ASSERT_TRUE(t.has_value());
  same(*t);
  const auto j = json::fromJson<D>(json::toJson(d));
  ASSERT_TRUE(j.has_value()) << j.error().message();
  same(*j);
  const auto b = binary::decode<D>(binary::encode(d));
  ASSERT_TRUE(b.has_value()) << b.error().message;
  same(*b);
}

}  // namespace tabulon::testing
