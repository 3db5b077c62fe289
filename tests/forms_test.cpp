// Worked examples of records that plug into the three forms through
// tabulon/forms.hpp, as the library's records do.
#include "tabulon/forms.hpp"

#include <cmath>     // std::log, NAN, INFINITY
#include <expected>  // std::expected
#include <optional>  // std::optional
#include <string>    // std::string
#include <vector>    // std::vector

#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace toy {

// A two-parameter distribution record with a check and a derived field.
class ScaleDistribution {
 public:
  double location() const noexcept { return m_location; }
  double scale() const noexcept { return m_scale; }
  double logScale() const noexcept { return m_logScale; }
  bool operator==(const ScaleDistribution&) const = default;

  // A friend because it sets the private fields. There is no constructor that takes values, so an
  // object is the default one, a copy or a result that passed the check.
  friend std::expected<ScaleDistribution, std::string> scaleDistrErr(double location, double scale);

 private:
  // The defaults already keep the invariants: scale is positive and logScale is log(1) = 0.
  double m_location = 0, m_scale = 1, m_logScale = 0;
};

std::expected<ScaleDistribution, std::string> scaleDistrErr(double location, double scale) {
  // Written as !(scale > 0) and not as scale <= 0 so that NaN, for which both comparisons are
  // false, is rejected too. The location is not checked, and an infinite scale passes.
  if (!(scale > 0)) {
    return std::unexpected("Toy.scaleDistr: scale must be positive. Got " +
                           tabulon::text::show(scale));
  }
  ScaleDistribution d;
  d.m_location = location;
  d.m_scale = scale;
  d.m_logScale = std::log(scale);
  return d;
}

// Stands in namespace toy for argument-dependent lookup: ScaleDistribution is a template argument
// of std::type_identity, which makes toy an associated namespace of an unqualified call.
constexpr auto tabulon_forms(std::type_identity<ScaleDistribution>) {
  using D = ScaleDistribution;
  // The fields stand in the order of scaleDistrErr's parameters. Both are double, so a swap would
  // not be a type error but would exchange the values on reading. The derived field is written to
  // JSON but not to text or binary.
  return tabulon::forms::params<D>(
      "scaleDistr", scaleDistrErr, tabulon::forms::field("location", &D::location),
      tabulon::forms::field("scale", &D::scale), tabulon::forms::derived("logScale", &D::logScale));
}

// A record in record syntax, read by the generic record reader.
class Points {
 public:
  explicit Points(std::vector<double> v) : m_fromPoints(std::move(v)) {}
  const std::vector<double>& fromPoints() const noexcept { return m_fromPoints; }
  bool operator==(const Points&) const = default;

 private:
  std::vector<double> m_fromPoints;
};

constexpr auto tabulon_forms(std::type_identity<Points>) {
  // The first string turns up in JSON failure messages, joined as
  // Tabulon.Sample.KernelDensity.Simple.Points(Points), while text uses the second alone. The
  // build function returns a plain Points, as there is nothing to check.
  return tabulon::forms::record<Points>(
      "Tabulon.Sample.KernelDensity.Simple", "Points",
      [](std::vector<double> v) { return Points(std::move(v)); },
      tabulon::forms::field("fromPoints", &Points::fromPoints));
}

// A record that stands for one checked value.
class Probability {
 public:
  double value() const noexcept { return m_value; }
  bool operator==(const Probability&) const = default;
  friend std::expected<Probability, std::string> mkProbabilityErr(double p);

 private:
  double m_value = 0;
};

// Both bounds are inclusive. The negated range test rejects NaN as well.
std::expected<Probability, std::string> mkProbabilityErr(double p) {
  if (!(p >= 0 && p <= 1)) return std::unexpected("Toy.mkProbability: out of [0,1]");
  Probability r;
  r.m_value = p;
  return r;
}

// A wrapper adds no structure in JSON or binary, where 0.5 is written as the bare number. Text
// keeps the function name, as in mkProbability 0.5.
constexpr auto tabulon_forms(std::type_identity<Probability>) {
  return tabulon::forms::wrapper<Probability>(
      "mkProbability", [](double p) { return mkProbabilityErr(p); },
      tabulon::forms::field("value", &Probability::value));
}

// A record holding other records: they take the same generic path.
struct Pair {
  ScaleDistribution dist;
  Probability level;
  bool operator==(const Pair&) const = default;
};

constexpr auto tabulon_forms(std::type_identity<Pair>) {
  // Pair needs no check of its own: the values handed to the build function are already a checked
  // ScaleDistribution and Probability.
  return tabulon::forms::record<Pair>(
      "Toy", "Pair", [](ScaleDistribution d, Probability p) { return Pair{d, p}; },
      tabulon::forms::field("dist", [](const Pair& p) { return p.dist; }),
      tabulon::forms::field("level", [](const Pair& p) { return p.level; }));
}

}  // namespace toy

namespace {

using tabulon::json::Json;
using Bytes = std::vector<std::uint8_t>;
using toy::Points;
using toy::ScaleDistribution;

// Dereferences the result without a test, which is undefined behaviour for a failure, so call it
// only with a positive scale.
ScaleDistribution dist(double m, double s) { return *toy::scaleDistrErr(m, s); }

TEST(forms, parameter_record_text) {
  const ScaleDistribution d = dist(-1.5, 0.5);
  EXPECT_EQ(tabulon::text::show(d), "scaleDistr (-1.5) 0.5");
  // The second argument is the precedence of the surroundings. At 11, the level of a function
  // argument, the record needs parentheses; by default and as a list element it does not. The -1.5
  // has its own pair because it is an argument itself.
  EXPECT_EQ(tabulon::text::show(d, 11), "(scaleDistr (-1.5) 0.5)");
  EXPECT_EQ(tabulon::text::show(std::vector{d, dist(2, 3)}),
            "[scaleDistr (-1.5) 0.5,scaleDistr 2.0 3.0]");
  EXPECT_EQ(tabulon::text::read<ScaleDistribution>("scaleDistr (-1.5) 0.5"), d);
  EXPECT_EQ(tabulon::text::read<ScaleDistribution>(" ((scaleDistr (-1.5) 0.5)) "), d);
  EXPECT_FALSE(tabulon::text::read<ScaleDistribution>("scaleDistr 1.0 0.0"));  // fails the check
  EXPECT_FALSE(tabulon::text::read<ScaleDistribution>("ScaleDistr 1.0 1.0"));
  EXPECT_FALSE(tabulon::text::readPrefix<ScaleDistribution>("scaleDistr 1.0 1.0", 11));
  EXPECT_EQ(tabulon::text::readPrefix<ScaleDistribution>("(scaleDistr 1.0 1.0)", 11)->first,
            dist(1, 1));
  // Bare, in one pair and in two pairs: all read at 0, only the enclosed at 11.
  struct Row {
    const char* text;
    bool at11;
  };
  const Row rows[] = {
      {"scaleDistr 5.0 10.0", false},
      {"(scaleDistr 5.0 10.0)", true},
      {"((scaleDistr 5.0 10.0))", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto at0 = tabulon::text::readPrefix<ScaleDistribution>(row.text, 0);
    // ASSERT and not EXPECT, because the next lines dereference at0.
    ASSERT_TRUE(at0);
    EXPECT_EQ(at0->first, dist(5, 10));
    // second is the unread rest of the text; empty means that the closing parentheses were
    // consumed too.
    EXPECT_TRUE(at0->second.empty());
    EXPECT_EQ(tabulon::text::readPrefix<ScaleDistribution>(row.text, 11).has_value(), row.at11);
  }
  EXPECT_EQ(tabulon::text::show(dist(5, 10)), "scaleDistr 5.0 10.0");
  EXPECT_EQ(tabulon::text::show(dist(5, 10), 11), "(scaleDistr 5.0 10.0)");
  EXPECT_FALSE(tabulon::text::read<ScaleDistribution>("scaleDistr 0.0 0.0"));
  EXPECT_EQ(tabulon::text::read<std::vector<ScaleDistribution>>(
                "[scaleDistr 1.0 1.0 , (scaleDistr 2.0 3.0)]"),
            (std::vector{dist(1, 1), dist(2, 3)}));
}

TEST(forms, parameter_record_json) {
  const ScaleDistribution d = dist(-1.5, 0.5);
  const Json j = tabulon::json::toJson(d);
  EXPECT_EQ(j, Json::parse(R"({"location": -1.5, "scale": 0.5, "logScale": -0.6931471805599453})"));
  EXPECT_EQ(tabulon::json::fromJson<ScaleDistribution>(j), d);
  // Derived fields are recomputed: a wrong or missing value changes nothing.
  EXPECT_EQ(tabulon::json::fromJson<ScaleDistribution>(
                Json::parse(R"({"scale": 0.5, "location": -1.5, "logScale": 99, "x": 1})")),
            d);
  struct Row {
    const char* json;
    const char* message;
    const char* where;
  };
  // A value that is not an object fails with the bare message "empty". A wrong kind is reported at
  // its key, but a failed check at $, as it concerns the record as a whole. The string "NaN" reads
  // as a number and then fails the check, whereas "1" does not read as a number at all.
  const Row rows[] = {
      {"[1, 2]", "empty", "$"},
      {"1.5", "empty", "$"},
      {"\"scaleDistr\"", "empty", "$"},
      {"true", "empty", "$"},
      {"null", "empty", "$"},
      {"{}", "key \"location\" not found", "$"},  // the first parameter is reported
      {R"({"location": 1})", "key \"scale\" not found", "$"},
      {R"({"location": "1", "scale": 1})",
       "parsing Double failed, expected Number, but encountered String", "$.location"},
      {R"({"location": 1, "scale": 0})", "Toy.scaleDistr: scale must be positive. Got 0.0", "$"},
      {R"({"location": 1, "scale": -2.5})", "Toy.scaleDistr: scale must be positive. Got -2.5",
       "$"},
      {R"({"location": 1, "scale": "NaN"})", "Toy.scaleDistr: scale must be positive. Got NaN",
       "$"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const auto r = tabulon::json::fromJson<ScaleDistribution>(Json::parse(row.json));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), row.message);
    EXPECT_EQ(r.error().where(), row.where);
  }
  const auto list = tabulon::json::fromJson<std::vector<ScaleDistribution>>(
      Json::parse(R"([{"location": 1, "scale": 1}, {"location": 1, "scale": -1}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().where(), "$[1]");
  EXPECT_EQ(
      tabulon::json::fromJson<std::vector<ScaleDistribution>>(Json::object()).error().message(),
      "parsing [] failed, expected Array, but encountered Object");
}

TEST(forms, parameter_record_binary) {
  const ScaleDistribution d = dist(1.0, 0.05);
  const Bytes b = tabulon::binary::encode(d);
  Bytes expected = tabulon::binary::encode(1.0);
  const Bytes s = tabulon::binary::encode(0.05);
  expected.insert(expected.end(), s.begin(), s.end());
  EXPECT_EQ(b, expected);  // the parameters only, in order
  EXPECT_EQ(tabulon::binary::decode<ScaleDistribution>(b), d);
  Bytes bad = tabulon::binary::encode(1.0);
  const Bytes zero = tabulon::binary::encode(0.0);
  bad.insert(bad.end(), zero.begin(), zero.end());
  // The check runs after both numbers are read, so both count as consumed: 25 bytes for 1.0 and 13
  // for 0.0 make 38.
  EXPECT_EQ(tabulon::binary::decode<ScaleDistribution>(bad).error(),
            (tabulon::binary::Failure{"Toy.scaleDistr: scale must be positive. Got 0.0", 38}));
  // With its last byte gone the second number cannot be read, and only the 25 bytes of the
  // complete first one count.
  EXPECT_EQ(tabulon::binary::decode<ScaleDistribution>(Bytes(b.begin(), b.end() - 1)).error(),
            (tabulon::binary::Failure{"not enough bytes", 25}));
  // Bytes after the record are left to the caller.
  Bytes more = b;
  more.push_back(7);
  // second is the number of bytes used, which is where a caller would go on reading.
  EXPECT_EQ(tabulon::binary::decodePrefix<ScaleDistribution>(more)->second, b.size());
  const std::vector<ScaleDistribution> ds = {d, dist(-3, 1e300)};
  EXPECT_EQ(tabulon::binary::decode<std::vector<ScaleDistribution>>(tabulon::binary::encode(ds)),
            ds);
}

TEST(forms, record_syntax_text) {
  const Points p({1.5, -2.0});
  EXPECT_EQ(tabulon::text::show(p), "Points {fromPoints = [1.5,-2.0]}");
  // Showing and reading have different limits here. The record is shown bare at 10 and in
  // parentheses at 11, yet the reader still takes it bare at 11 and refuses it at 12. A bare
  // parameter record is already refused at 11.
  EXPECT_EQ(tabulon::text::show(p, 10), "Points {fromPoints = [1.5,-2.0]}");
  EXPECT_EQ(tabulon::text::show(p, 11), "(Points {fromPoints = [1.5,-2.0]})");
  EXPECT_EQ(tabulon::text::show(Points({})), "Points {fromPoints = []}");
  EXPECT_EQ(tabulon::text::read<Points>("Points{fromPoints=[1.5, -2.0]}"), p);
  EXPECT_TRUE(tabulon::text::readPrefix<Points>("Points {fromPoints = []}", 11));
  EXPECT_FALSE(tabulon::text::readPrefix<Points>("Points {fromPoints = []}", 12));
  EXPECT_TRUE(tabulon::text::readPrefix<Points>("((Points {fromPoints = [1.0]}))", 12));
  // In order: a wrong field name, no closing brace, no braces, a repeated field and a missing
  // field. None of them may be repaired or filled with a default.
  for (const char* bad :
       {"Points {fromPoint = []}", "Points {fromPoints = [] ", "Points fromPoints = []",
        "Points {fromPoints = [], fromPoints = []}", "Points {}"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tabulon::text::read<Points>(bad));
  }
  const toy::Pair pair{dist(-1, 2), *toy::mkProbabilityErr(0.25)};
  // Field values are shown without outer parentheses, even when they are records such as
  // scaleDistr (-1.0) 2.0. The reader takes them with or without.
  EXPECT_EQ(tabulon::text::show(pair),
            "Pair {dist = scaleDistr (-1.0) 2.0, level = mkProbability 0.25}");
  EXPECT_EQ(tabulon::text::read<toy::Pair>(tabulon::text::show(pair)), pair);
  EXPECT_EQ(tabulon::text::read<toy::Pair>(
                "Pair {dist = (scaleDistr (-1.0) 2.0), level = (mkProbability 0.25)}"),
            pair);
}

TEST(forms, generic_record_reader_json) {
  const Points p({1.5, -2.0});
  EXPECT_EQ(tabulon::json::toJson(p), Json::parse(R"({"fromPoints": [1.5, -2.0]})"));
  EXPECT_EQ(tabulon::json::fromJson<Points>(Json::parse(R"({"fromPoints": [1.5, -2], "x": 0})")),
            p);
  struct Row {
    const char* json;
    const char* message;
    const char* where;
  };
  // Unlike a parameter record, this one names itself when the value is not an object or lacks a
  // key. Below that the inner reader reports, and the path grows with it: $.fromPoints[1] is the
  // second list element.
  const Row rows[] = {
      {"[]",
       "parsing Tabulon.Sample.KernelDensity.Simple.Points(Points) failed, expected Object, but "
       "encountered Array",
       "$"},
      {"{}",
       "parsing Tabulon.Sample.KernelDensity.Simple.Points(Points) failed, key \"fromPoints\" not "
       "found",
       "$"},
      {R"({"fromPoints": 1})", "parsing [] failed, expected Array, but encountered Number",
       "$.fromPoints"},
      {R"({"fromPoints": [1, null]})",
       "parsing Double failed, expected Number, but encountered Null", "$.fromPoints[1]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const auto r = tabulon::json::fromJson<Points>(Json::parse(row.json));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), row.message);
    EXPECT_EQ(r.error().where(), row.where);
  }
  // Nested records: the failure of the inner reader, at the member's key.
  const auto nested = tabulon::json::fromJson<toy::Pair>(
      Json::parse(R"({"dist": {"location": 0, "scale": 1}, "level": 1.5})"));
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().message(), "Toy.mkProbability: out of [0,1]");
  EXPECT_EQ(nested.error().where(), "$.level");
  // dist is a parameter record, so a wrong kind gives its "empty" even inside a generic record.
  const auto nested2 =
      tabulon::json::fromJson<toy::Pair>(Json::parse(R"({"dist": [], "level": 1})"));
  EXPECT_EQ(nested2.error().message(), "empty");
  EXPECT_EQ(nested2.error().where(), "$.dist");
}

TEST(forms, record_binary) {
  // An empty list is just its count, 8 zero bytes; the record adds no tag or name.
  EXPECT_EQ(tabulon::binary::encode(Points({})), Bytes(8, 0));
  EXPECT_EQ(tabulon::binary::decode<Points>(Bytes(8, 0)), Points({}));
  // NaN has no place in this list: it is not equal to itself, so the comparison would fail even
  // after a correct round trip.
  const Points p({1.0, -INFINITY, 5e-324});
  EXPECT_EQ(tabulon::binary::decode<Points>(tabulon::binary::encode(p)), p);
  const toy::Pair pair{dist(-1, 2), *toy::mkProbabilityErr(0.25)};
  const Bytes b = tabulon::binary::encode(pair);
  // Three numbers of 25 bytes each, -1, 2 and 0.25, with nothing between the members.
  EXPECT_EQ(b.size(), 75u);
  EXPECT_EQ(tabulon::binary::decode<toy::Pair>(b), pair);
  // A lower bound taken from the type: three numbers of at least 13 bytes, the size of an encoded
  // 0.0. It takes no account of the check, which rejects a scale of zero.
  EXPECT_EQ(tabulon::binary::minSize<toy::Pair>(), 39u);
}

TEST(forms, wrapper) {
  const auto p = *toy::mkProbabilityErr(0.5);
  EXPECT_EQ(tabulon::text::show(p), "mkProbability 0.5");
  EXPECT_EQ(tabulon::json::toJson(p), Json(0.5));
  EXPECT_EQ(tabulon::json::fromJson<toy::Probability>(Json(0.5)), p);
  // The integer 2 is accepted as a number first and then fails the range check.
  EXPECT_EQ(tabulon::json::fromJson<toy::Probability>(Json(2)).error().message(),
            "Toy.mkProbability: out of [0,1]");
  EXPECT_EQ(tabulon::json::fromJson<std::vector<toy::Probability>>(Json::parse("[0.5, 2]"))
                .error()
                .where(),
            "$[1]");
  // The bytes are those of a plain double, so nothing in them marks a Probability; the check on
  // decoding is what keeps 1.5 out.
  EXPECT_EQ(tabulon::binary::encode(p), tabulon::binary::encode(0.5));
  EXPECT_EQ(tabulon::binary::decode<toy::Probability>(tabulon::binary::encode(1.5)).error().message,
            "Toy.mkProbability: out of [0,1]");
}

}  // namespace
