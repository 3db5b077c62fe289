/*
 * Checks the helpers that write a record as its name followed by its values and read it back, with
 * parentheses governed by a precedence. A reader parses the values, then hands them to a check
 * function that builds the record or refuses it. The lambdas fix the name and check for one record
 * each, and read_whole runs them over a complete text. The last test feeds the writer's output to
 * the reader.
 */
#include "tabulon/internal.hpp"

#include <expected>  // std::expected
#include <optional>  // std::optional
#include <string>    // std::string

#include "test_util.hpp"

namespace {

using tabulon::internal::defaultReadPrecM1;
using tabulon::internal::defaultReadPrecM2;
using tabulon::internal::defaultReadPrecM3;
using tabulon::internal::defaultShow1;
using tabulon::internal::defaultShow2;
using tabulon::internal::defaultShow3;
using tabulon::text::Reader;

// Stand-ins for records: the helpers know nothing of them but their values.
struct One {
  double v;
  bool operator==(const One&) const = default;
};
struct Two {
  double lo, hi;
  bool operator==(const Two&) const = default;
};
struct Three {
  std::int64_t a, b, c;
  bool operator==(const Three&) const = default;
};

// NaN is refused along with zero and negative values, since the comparison is false for it.
std::optional<One> positiveE(double v) {
  if (v > 0) return One{v};
  return std::nullopt;
}
// Normalises reversed bounds, as a uniform distribution's check does.
std::expected<Two, std::string> orderedErr(double a, double b) {
  // This check reports refusal through std::expected, positiveE through std::optional, so the two
  // cover both kinds of result the readers take.
  if (a == b) return std::unexpected("equal bounds");
  return a < b ? Two{a, b} : Two{b, a};
}
std::optional<Three> anyE(std::int64_t a, std::int64_t b, std::int64_t c) { return Three{a, b, c}; }

// A record followed by more text, such as "studentT 5.0 6.0", is a failure although its start
// parses. Trailing blanks pass.
template <class T, class F>
std::optional<T> read_whole(std::string_view text, int prec, F read_one) {
  Reader in(text);
  auto v = read_one(in, prec);
  if (!v || !in.atEnd()) return std::nullopt;
  return v;
}

auto readOne = [](Reader& in, int prec) {
  return defaultReadPrecM1<double>(in, prec, "studentT", positiveE);
};
auto readTwo = [](Reader& in, int prec) {
  return defaultReadPrecM2<double, double>(in, prec, "uniformDistr", orderedErr);
};

TEST(internal, writes_name_and_arguments_at_precedence_11) {
  std::string out;
  defaultShow1(out, "studentT", 5.0, 0);
  EXPECT_EQ(out, "studentT 5.0");
  out.clear();
  defaultShow1(out, "studentT", 5.0, 11);
  EXPECT_EQ(out, "(studentT 5.0)");
  out.clear();
  defaultShow2(out, "uniformDistr", -1.0, 2.0, 0);
  EXPECT_EQ(out, "uniformDistr (-1.0) 2.0");
  out.clear();
  defaultShow2(out, "uniformDistr", -1.0, 2.0, 11);
  EXPECT_EQ(out, "(uniformDistr (-1.0) 2.0)");
  out.clear();
  // Precedence 10 still writes no outer parentheses; 11 is where they begin. Negative zero is
  // wrapped although -0.0 < 0 is false, so the sign bit has to count, not a comparison.
  defaultShow2(out, "normalDistr", -0.0, 0.5, 10);
  EXPECT_EQ(out, "normalDistr (-0.0) 0.5");
  out.clear();
  defaultShow3(out, "hypergeometric", std::int64_t{3}, std::int64_t{-5}, std::int64_t{10}, 0);
  EXPECT_EQ(out, "hypergeometric 3 (-5) 10");
}

TEST(internal, reads_in_any_number_of_parentheses) {
  struct Row {
    const char* text;
    int prec;
    bool accepted;
  };
  // The same bare text is accepted at 10 and refused at 11, while one pair of parentheses makes it
  // readable at 11. A negative argument needs its own pair, and the check refuses -5.0 even then.
  const Row rows[] = {
      {"studentT 5.0", 0, true},
      {"studentT 5.0", 10, true},
      {"studentT 5.0", 11, false},
      {"(studentT 5.0)", 11, true},
      {"((studentT 5.0))", 11, true},
      {"( studentT 5.0 )", 0, true},
      {"( studentT 5.0 )", 11, true},
      {"((studentT 5.0))", 0, true},
      {" ( ( studentT\n5.0 ) ) ", 11, true},
      {"studentT (5.0)", 0, true},
      {"studentT 0.0", 0, false},  // rejected by the check
      {"StudentT 5.0", 0, false},
      {"studentTx 5.0", 0, false},
      {"studentT", 0, false},
      {"studentT 5.0 6.0", 0, false},
      {"studentT -5.0", 0, false},
      {"studentT (-5.0)", 0, false},
      {"(studentT 5.0", 0, false},
      {"studentT \"5\"", 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto v = read_whole<One>(row.text, row.prec, readOne);
    EXPECT_EQ(v.has_value(), row.accepted);
    if (v) {
      // Every accepted row spells the value 5.0, so one expectation serves them all.
      EXPECT_EQ(v->v, 5.0);
    }
  }
}

TEST(internal, reads_two_and_three_values_in_order) {
  EXPECT_EQ(read_whole<Two>("uniformDistr (-1.0) 2.0", 0, readTwo), (Two{-1.0, 2.0}));
  // The check may normalise: reversed bounds read as the ordered record.
  const auto swapped = read_whole<Two>("uniformDistr 2.0 (-1.0)", 0, readTwo);
  EXPECT_EQ(swapped, (Two{-1.0, 2.0}));
  std::string back;
  // Writing gives the ordered text, not the one that was read, so text to record to text need not
  // return the input.
  defaultShow2(back, "uniformDistr", swapped->lo, swapped->hi, 0);
  EXPECT_EQ(back, "uniformDistr (-1.0) 2.0");
  EXPECT_FALSE(read_whole<Two>("uniformDistr 1.0 1.0", 0, readTwo));  // a message is no parse
  EXPECT_FALSE(read_whole<Two>("uniformDistr 1.0", 0, readTwo));
  const auto three = read_whole<Three>("(hypergeometric 3 (-5) 10)", 11, [](Reader& in, int p) {
    return defaultReadPrecM3<std::int64_t, std::int64_t, std::int64_t>(in, p, "hypergeometric",
                                                                       anyE);
  });
  EXPECT_EQ(three, (Three{3, -5, 10}));
}

TEST(internal, what_is_written_reads_back) {
  // Each lo is below the upper bound 4.0, so orderedErr never swaps and v->lo can be compared with
  // lo. Bits are compared because -0.0 == 0.0 would hide a lost sign.
  for (double lo : {-1.5, -0.0, 0.0, 1e-300, 3.0}) {
    for (int prec : {0, 10, 11}) {
      std::string out;
      defaultShow2(out, "uniformDistr", lo, 4.0, prec);
      SCOPED_TRACE(out);
      const auto v = read_whole<Two>(out, prec, readTwo);
      ASSERT_TRUE(v);
      EXPECT_BITS(lo, v->lo);
    }
  }
}

}  // namespace
