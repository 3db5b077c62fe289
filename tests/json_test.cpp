/*
 * Checks the conversion of doubles, 64-bit integers, lists, booleans and the unit type to and from
 * JSON, together with the exact message and path of a failed reading. A failure starts with an
 * empty path where the mismatch is found and gains a step from each enclosing list or object on
 * the way out. Most tests therefore compare the value on success, and message() or where() on
 * failure. The remaining tests cover the helpers for object members, record fields and variant
 * names.
 */
#include "tabulon/json.hpp"

#include <bit>     // std::bit_cast
#include <cmath>   // NAN, INFINITY
#include <limits>  // std::numeric_limits
#include <random>  // std::mt19937_64
#include <vector>  // std::vector

#include "test_util.hpp"

namespace {

using tabulon::json::Failure;
using tabulon::json::fromJson;
using tabulon::json::Json;
using tabulon::json::toJson;

TEST(json, failure_path) {
  Failure f("boom");
  EXPECT_EQ(f.where(), "$");
  // Steps are added from the inside out: the index comes first, and the key added after it is
  // placed in front.
  f.inIndex(2).inKey("fromPoints");
  EXPECT_EQ(f.where(), "$.fromPoints[2]");
  EXPECT_EQ(f.what(), "Error in $.fromPoints[2]: boom");
  // A key with a space or quotes cannot follow a dot, so it is written in brackets as an escaped
  // string.
  f.inKey("a \"b\"");
  EXPECT_EQ(f.where(), "$[\"a \\\"b\\\"\"].fromPoints[2]");
}

TEST(json, doubles) {
  EXPECT_EQ(toJson(0.5), Json(0.5));
  EXPECT_EQ(toJson(NAN), Json("NaN"));
  EXPECT_EQ(toJson(INFINITY), Json("Infinity"));
  EXPECT_EQ(toJson(-INFINITY), Json("-Infinity"));
  EXPECT_EQ(fromJson<double>(Json(3)), 3.0);
  // The largest unsigned value, 2^64 - 1, has no exact double and rounds up to 2^64, so reading a
  // double from an integer may round.
  EXPECT_EQ(fromJson<double>(Json(std::numeric_limits<std::uint64_t>::max())),
            18446744073709551616.0);
  EXPECT_EQ(fromJson<double>(Json::parse("1.5e300")), 1.5e300);
  // NaN is unequal to itself, so it needs isnan where the other values use EXPECT_EQ.
  EXPECT_TRUE(std::isnan(*fromJson<double>(Json("NaN"))));
  EXPECT_EQ(fromJson<double>(Json("-Infinity")), -INFINITY);
  // Strings count as doubles only in the exact special spellings: "nan" in lower case and the
  // numeral "1.0" are refused just like null or an array.
  for (const Json& bad :
       {Json("nan"), Json("1.0"), Json(nullptr), Json(true), Json::array(), Json::object()}) {
    SCOPED_TRACE(bad.dump());
    const auto r = fromJson<double>(bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "parsing Double failed, expected Number, but encountered " +
                                       std::string(tabulon::json::kindName(bad)));
    EXPECT_TRUE(r.error().path().empty());
  }
}

TEST(json, every_double_survives_the_text_of_its_document) {
  std::mt19937_64 gen(7);
  for (int i = 0; i < 20000; ++i) {
    // Taking random words as bit patterns spreads the values over all exponents, subnormals
    // included. About one word in 2048 gives an infinity or NaN, which JSON has no number for and
    // which travels as a string. The fixed seed makes a failure repeatable.
    const double x = std::bit_cast<double>(gen());
    const auto back = fromJson<double>(Json::parse(toJson(x).dump()));
    ASSERT_TRUE(back);
    EXPECT_BITS(x, *back);
  }
}

TEST(json, int64_reader_is_strict) {
  EXPECT_EQ(fromJson<std::int64_t>(Json(-7)), -7);
  // The value decides, not the spelling: 5.0 and 1e3 are accepted because they are whole numbers,
  // while 5.5 below is refused.
  EXPECT_EQ(fromJson<std::int64_t>(Json::parse("5.0")), 5);
  EXPECT_EQ(fromJson<std::int64_t>(Json::parse("1e3")), 1000);
  EXPECT_EQ(fromJson<std::int64_t>(Json::parse("9223372036854775807")),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(fromJson<std::int64_t>(Json::parse("-9223372036854775808")),
            std::numeric_limits<std::int64_t>::min());
  struct Row {
    const char* json;
    const char* message;
  };
  // 9223372036854775808 is 2^63, one past the largest Int64. Its message keeps every digit,
  // whereas 1e30 is reported in floating-point form.
  const Row rows[] = {
      {"5.5", "parsing Int64 failed, expected an integer, but encountered 5.5"},
      {"1e30", "parsing Int64 failed, value out of range: 1e+30"},
      {"9223372036854775808", "parsing Int64 failed, value out of range: 9223372036854775808"},
      {"\"5\"", "parsing Int64 failed, expected Number, but encountered String"},
      {"null", "parsing Int64 failed, expected Number, but encountered Null"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const auto r = fromJson<std::int64_t>(Json::parse(row.json));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), row.message);
  }
}

TEST(json, lists) {
  EXPECT_EQ(toJson(std::vector<double>{1.0, NAN}), Json::parse(R"([1.0, "NaN"])"));
  EXPECT_EQ(toJson(std::vector<double>{}), Json::array());
  EXPECT_EQ(fromJson<std::vector<double>>(Json::parse("[1, 2.5]")),
            (std::vector<double>{1.0, 2.5}));
  const auto notArray = fromJson<std::vector<double>>(Json::object());
  ASSERT_FALSE(notArray);
  EXPECT_EQ(notArray.error().message(),
            "parsing [] failed, expected Array, but encountered Object");
  const auto badElement = fromJson<std::vector<std::vector<double>>>(Json::parse("[[1], [2, {}]]"));
  ASSERT_FALSE(badElement);
  // The outer index comes first: element 1 of the outer list is [2, {}], and its element 1 is the
  // object.
  EXPECT_EQ(badElement.error().where(), "$[1][1]");
  EXPECT_EQ(badElement.error().message(),
            "parsing Double failed, expected Number, but encountered Object");
}

// The readers go as deep as the type they read, whatever the document's depth.
TEST(json, deep_documents_fail_at_the_depth_of_the_type) {
  const std::size_t depth = 100000;
  const Json deep = Json::parse(std::string(depth, '[') + std::string(depth, ']'));
  // The type has two levels of list, so the reader takes two steps down and then meets a third
  // array where a double belongs, giving $[0][0].
  const auto lists = fromJson<std::vector<std::vector<double>>>(deep);
  ASSERT_FALSE(lists);
  EXPECT_EQ(lists.error().where(), "$[0][0]");
  EXPECT_EQ(lists.error().message(),
            "parsing Double failed, expected Number, but encountered Array");
  EXPECT_EQ(fromJson<double>(deep).error().where(), "$");
  EXPECT_EQ(fromJson<std::int64_t>(deep).error().message(),
            "parsing Int64 failed, expected Number, but encountered Array");
}

TEST(json, member_and_field_helpers) {
  const Json obj = Json::parse(R"({"a": 1.5, "b": "x"})");
  EXPECT_EQ(tabulon::json::member<double>(obj, "a"), 1.5);
  // A missing key is named in the message and leaves the path empty; a key whose value has the
  // wrong type goes into the path instead, as the next line shows.
  EXPECT_EQ(tabulon::json::member<double>(obj, "c").error(), Failure("key \"c\" not found"));
  EXPECT_EQ(tabulon::json::member<double>(obj, "b").error().where(), "$.b");
  const std::string ctx =
      tabulon::json::recordContext("Tabulon.Resampling", "Resample", "Resample");
  EXPECT_EQ(ctx, "Tabulon.Resampling.Resample(Resample)");
  EXPECT_EQ(tabulon::json::field<double>(obj, ctx, "fromResample").error().message(),
            "parsing Tabulon.Resampling.Resample(Resample) failed, key \"fromResample\" not found");
  EXPECT_EQ(
      tabulon::json::typeMismatch(ctx, "Object", Json::array()).message(),
      "parsing Tabulon.Resampling.Resample(Resample) failed, expected Object, but encountered "
      "Array");
}

TEST(json, variant_names) {
  const auto names = {std::string_view("Significant"), std::string_view("NotSignificant")};
  const std::string_view type = "Tabulon.Test.Types.TestResult";
  // The result is the position in names, so the order of that list matters to the caller.
  EXPECT_EQ(tabulon::json::variantName(Json("NotSignificant"), type, names), 1u);
  // Matching is exact: a change of case or a leading blank is refused, and so is a number, even
  // one that would be a valid position.
  for (const Json& bad : {Json("significant"), Json(" Significant"), Json(1)}) {
    SCOPED_TRACE(bad.dump());
    const auto r = tabulon::json::variantName(bad, type, names);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find(type), std::string::npos);
  }
}

TEST(json, booleans_and_unit) {
  EXPECT_EQ(fromJson<bool>(Json(true)), true);
  EXPECT_FALSE(fromJson<bool>(Json(1)));
  // Unit is the empty array, and an array with an element does not read as unit.
  EXPECT_EQ(toJson(std::monostate{}), Json::array());
  EXPECT_TRUE(fromJson<std::monostate>(Json::array()));
  EXPECT_FALSE(fromJson<std::monostate>(Json::parse("[1]")));
}

}  // namespace
