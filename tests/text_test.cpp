/*
 * Checks that numbers, lists, booleans and the unit value go to text and come back. Writing goes
 * through show, whose optional second argument is the precedence of the surrounding expression and
 * decides whether a negative number is put in parentheses. Reading goes through read, which must
 * use up the whole text, or through readPrefix, which takes a precedence and hands back the value
 * with the unread rest. A failed read is an empty result, not an exception. The last test drives
 * the token reader directly.
 */
#include "tabulon/text.hpp"

#include <bit>     // std::bit_cast
#include <cmath>   // NAN, INFINITY
#include <limits>  // std::numeric_limits
#include <random>  // std::mt19937_64
#include <string>  // std::string
#include <vector>  // std::vector

#include "test_util.hpp"

namespace {

using tabulon::text::read;
using tabulon::text::readPrefix;
using tabulon::text::show;
using tabulon::text::showDouble;

TEST(text, number_printer) {
  struct Row {
    double x;
    const char* text;
  };
  const Row rows[] = {
      {1.0, "1.0"},
      {0.5, "0.5"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.1, "0.1"},
      {0.05, "0.05"},
      {123.456, "123.456"},
      {12345678.9, "12345678.9"},
      {0.0001, "0.0001"},  // smallest fixed
      {1e-5, "1.0e-5"},    // first scientific below
      {1.5e-7, "1.5e-7"},
      {1e15, "1000000000000000.0"},  // largest fixed power
      {1e16, "1.0e16"},              // first scientific above
      {-6.063298011819521e-13, "-6.063298011819521e-13"},
      {5e-324, "5.0e-324"},  // min subnormal
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {NAN, "NaN"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(showDouble(row.x), row.text);
    EXPECT_EQ(show(row.x), row.text);
  }
}

TEST(text, negative_numbers_take_parentheses_above_6) {
  EXPECT_EQ(show(-1.0, 6), "-1.0");
  EXPECT_EQ(show(-1.0, 7), "(-1.0)");
  EXPECT_EQ(show(-1.0, 11), "(-1.0)");
  // The sign decides, not a comparison with zero: -0.0 < 0 is false, yet the text starts with a
  // minus and so needs the parentheses.
  EXPECT_EQ(show(-0.0, 11), "(-0.0)");
  EXPECT_EQ(show(-INFINITY, 11), "(-Infinity)");
  EXPECT_EQ(show(NAN, 11), "NaN");
  EXPECT_EQ(show(2.0, 11), "2.0");
  EXPECT_EQ(show(std::int64_t{-5}, 11), "(-5)");
  EXPECT_EQ(show(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(text, every_double_reads_back_to_itself) {
  std::mt19937_64 gen(20240601);
  for (int i = 0; i < 20000; ++i) {
    // Raw 64-bit patterns can reach subnormals, huge exponents and NaN, which drawing from a
    // numeric range would hardly do. The fixed seed makes a failing value come up again.
    const double x = std::bit_cast<double>(gen());
    for (int prec : {0, 11}) {
      // The reader gets the precedence that the writer had. A negative number written at 0 has no
      // parentheses and would be refused if read at 11.
      const auto back = readPrefix<double>(show(x, prec), prec);
      ASSERT_TRUE(back.has_value()) << show(x, prec);
      EXPECT_BITS(x, back->first);
      EXPECT_TRUE(back->second.empty());
    }
  }
  for (double x :
       {0.0, -0.0, double{INFINITY}, double{-INFINITY}, 5e-324, -5e-324, 2.2250738585072014e-308}) {
    EXPECT_BITS(x, *read<double>(show(x, 11)));
  }
}

TEST(text, reads_numbers) {
  struct Row {
    const char* text;
    std::optional<double> value;
  };
  // A value must fill the whole text, so 1.0 2.0 fails on what is left over. A point needs digits
  // on both sides, and 1e999 is refused for its size instead of becoming infinity.
  const Row rows[] = {
      {"1.5", 1.5},
      {"  2.5  ", 2.5},
      {"5", 5.0},
      {"1e3", 1000.0},
      {"1.5E-2", 0.015},
      {"-1.0", -1.0},
      {"(-1.0)", -1.0},
      {"((1.5))", 1.5},
      {"( - 2.0 )", -2.0},
      {"Infinity", INFINITY},
      {"-Infinity", -INFINITY},
      {"(-Infinity)", -INFINITY},
      {"", std::nullopt},
      {"1.0x", std::nullopt},
      {"1.0 2.0", std::nullopt},
      {"--1.0", std::nullopt},
      {"infinity", std::nullopt},
      {"inf", std::nullopt},
      {"((1.0)", std::nullopt},
      {"(1.0))", std::nullopt},
      {".5", std::nullopt},
      {"1.", std::nullopt},
      {"0x10", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto v = read<double>(row.text);
    ASSERT_EQ(v.has_value(), row.value.has_value());
    if (v) {
      EXPECT_BITS(*row.value, *v);
    }
  }
  EXPECT_TRUE(std::isnan(*read<double>("NaN")));
  // A bare negative number stands only at precedence 6 or less.
  EXPECT_FALSE(readPrefix<double>("-1.0", 7).has_value());
  EXPECT_EQ(readPrefix<double>("(-1.0) rest", 11)->first, -1.0);
  EXPECT_EQ(readPrefix<double>("(-1.0) rest", 11)->second, " rest");
}

TEST(text, reads_64_bit_integers) {
  EXPECT_EQ(read<std::int64_t>("42"), 42);
  EXPECT_EQ(read<std::int64_t>("(-3)"), -3);
  EXPECT_EQ(read<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read<std::int64_t>("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  // One past either end of the range is refused, not wrapped. A fraction or an exponent is refused
  // too, even in 1e3, whose value is whole.
  EXPECT_FALSE(read<std::int64_t>("9223372036854775808"));
  EXPECT_FALSE(read<std::int64_t>("-9223372036854775809"));
  EXPECT_FALSE(read<std::int64_t>("1.5"));
  EXPECT_FALSE(read<std::int64_t>("1e3"));
  EXPECT_FALSE(readPrefix<std::int64_t>("-3", 11));
}

TEST(text, lists) {
  EXPECT_EQ(show(std::vector<double>{1.0, -2.0}), "[1.0,-2.0]");
  // The brackets already delimit the elements, so the outer precedence is not passed on to them:
  // -2.0 stays bare at 11.
  EXPECT_EQ(show(std::vector<double>{1.0, -2.0}, 11), "[1.0,-2.0]");
  EXPECT_EQ(show(std::vector<double>{}), "[]");
  EXPECT_EQ(show(std::vector<std::vector<double>>{{1.0}, {}}), "[[1.0],[]]");
  EXPECT_EQ(read<std::vector<double>>(" [ 1.0 , -2.0 ] "), (std::vector<double>{1.0, -2.0}));
  EXPECT_EQ(read<std::vector<double>>("([(-1.0)])"), (std::vector<double>{-1.0}));
  EXPECT_EQ(read<std::vector<double>>("[]"), std::vector<double>{});
  EXPECT_EQ(read<std::vector<std::vector<double>>>("[[1.0],[]]"),
            (std::vector<std::vector<double>>{{1.0}, {}}));
  for (const char* bad : {"[1.0,]", "[,]", "[1.0", "1.0]", "[1.0 2.0]", "(1.0)"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(read<std::vector<double>>(bad));
  }
}

TEST(text, booleans_and_unit) {
  EXPECT_EQ(show(true), "True");
  EXPECT_EQ(read<bool>("(False)"), false);
  // Asks whether a value was read at all, not whether it is false: the lower-case word is no
  // boolean.
  EXPECT_FALSE(read<bool>("true"));
  EXPECT_EQ(show(std::monostate{}), "()");
  EXPECT_TRUE(read<std::monostate>("(())"));
  EXPECT_FALSE(read<std::monostate>("("));
}

TEST(text, deep_parentheses_do_not_exhaust_the_stack) {
  // A reader that recursed once per parenthesis would need 200000 nested calls here. The first
  // read meets the end of the text with all of them open and must fail; the append then balances
  // them.
  const std::size_t depth = 200000;
  std::string t(depth, '(');
  t += "1.0";
  EXPECT_FALSE(read<double>(t));
  t.append(depth, ')');
  EXPECT_EQ(read<double>(t), 1.0);
}

TEST(text, lexer_tokens) {
  using Kind = tabulon::text::Token::Kind;
  tabulon::text::Reader in(" Foo_1' {x =-1.5e3}\"");
  EXPECT_TRUE(in.next().is(Kind::Ident, "Foo_1'"));
  EXPECT_TRUE(in.next().is(Kind::Punct, "{"));
  EXPECT_TRUE(in.next().is(Kind::Ident, "x"));
  // Neighbouring symbol characters join into one token, so the minus goes with the equals sign and
  // the number starts at 1.5e3. The order of the calls matters, as each one moves the reader on.
  EXPECT_TRUE(in.next().is(Kind::Symbol, "=-"));
  EXPECT_TRUE(in.next().is(Kind::Number, "1.5e3"));
  EXPECT_TRUE(in.next().is(Kind::Punct, "}"));
  // A quote with no partner gives one error token and is used up, so the next call reaches the
  // end.
  EXPECT_EQ(in.next().kind, Kind::Error);
  EXPECT_EQ(in.next().kind, Kind::End);
}

}  // namespace
