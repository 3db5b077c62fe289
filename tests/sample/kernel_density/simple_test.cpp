/*
 * Pins the numbers and failure behaviour of the simple kernel density estimates, and the text,
 * JSON and binary forms of the Points record they return. The estimate tests follow the data's
 * path: a rule gives a factor from the sample size, bandwidth scales it by the sample's spread,
 * choosePoints lays an even grid past both extremes, and estimatePDF sums a kernel over the sample
 * at each grid point. The ready-made estimates are then checked against that chain spelled out by
 * hand. Expected doubles are compared bit for bit where the order of operations matters, and NaN
 * results are tested with isnan because NaN equals nothing.
 */
#include "tabulon/sample/kernel_density/simple.hpp"

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tabulon/binary.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"
#include "test_util.hpp"

namespace {

namespace s = tabulon::sample::kernel_density::simple;
using s::Points;
using V = std::vector<double>;
using Bytes = std::vector<std::uint8_t>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Shared by four entry points: the PDF wrappers report estimatePDF's name, not their own, because
// the size check they reach sits there.
const char* too_few = "Tabulon.KernelDensity.estimatePDF: at least two points required";

// Unsorted on purpose of use: the extremes −2 and 4 lie inside, so the grid tests need a real
// minimum and maximum. The pinned bandwidths, points and densities all derive from these ten
// values, so changing one means recomputing them.
const V sample10 = {0.5, 1.25, -2.0, 3.5, 0.75, 1.0, 2.25, -0.5, 4.0, 1.5};

// The size assertion returns from this helper on a mismatch, which keeps the loop from indexing
// past the shorter vector; the calling test still goes on. The streamed index names the element
// that differs.
void expect_bits(const V& expected, const V& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_BITS(expected[i], actual[i]) << i;
}

// Values below: the formulas evaluated in the written order in Python 3
// floats (glibc's exp and pow), the compensated sums written out step by step.

TEST(Simple, RulesAndKernels) {
  EXPECT_BITS(0.9335272195863079, s::epanechnikovBW(100));
  EXPECT_BITS(0.42168460634274996, s::gaussianBW(100));
  // A sample size of 0 gives infinity rather than an error, so a caller of the rules sees no
  // exception for an empty sample.
  EXPECT_EQ(inf, s::epanechnikovBW(0));
  EXPECT_EQ(inf, s::gaussianBW(0));
  // The double nearest 1/√(2π), reached through the three constants in turn.
  EXPECT_BITS(0.3989422804014327, s::gaussianKernel(1, 1, 0, 0));
  // |v − p| = 0.75·h: u = ±1, so 1 − u·u = 0; just inside, positive.
  EXPECT_EQ(0.0, s::epanechnikovKernel(1, 2, 0, 1.5));
  EXPECT_EQ(0.0, s::epanechnikovKernel(1, 2, 1.5, 0));
  EXPECT_GT(s::epanechnikovKernel(1, 2, 0, std::nextafter(1.5, 0.0)), 0.0);
  // Past the edge the parabola would go negative: u = 1.6/1.5 gives 1 − u·u ≈ −0.138, so the
  // kernel has to cut off to 0. A NaN u, as on the next line, must take the same way out.
  EXPECT_EQ(0.0, s::epanechnikovKernel(1, 2, 0, 1.6));
  EXPECT_EQ(0.0, s::epanechnikovKernel(1, 2, 0, nan));
  // u = 0.75/(0.75·2) = 0.5, so the result is f·(1 − 0.25) = 0.75 with f = 1.
  EXPECT_EQ(0.75, s::epanechnikovKernel(1, 2, 0, 0.75));
}

// The bandwidth is the standard deviation, with divisor n − 1, times the rule at n. For sample10
// the deviation is about 1.7695 and gaussianBW(10) about 0.6683, giving 1.1826. The last check
// isolates this: {1, 2} has variance 0.5, so dividing by √0.5 leaves the rule's own value, 2.
TEST(Simple, Bandwidth) {
  EXPECT_BITS(1.1826238111959027, s::bandwidth(s::gaussianBW, sample10));
  EXPECT_BITS(2.6180977481186987, s::bandwidth(s::epanechnikovBW, sample10));
  // One value has no spread and yields 0, whereas an empty sample yields NaN.
  EXPECT_EQ(0.0, s::bandwidth(s::gaussianBW, V{3}));
  EXPECT_TRUE(std::isnan(s::bandwidth(s::gaussianBW, V{})));
  EXPECT_TRUE(std::isnan(s::bandwidth(s::epanechnikovBW, V{})));
  // A rule of the caller's.
  EXPECT_EQ(2.0, s::bandwidth([](double n) { return n; }, V{1, 2}) / std::sqrt(0.5));
}

// The grid runs from lo − r to hi + r in n − 1 equal steps: for {0, 2} with r = 1 and three
// points, from −1 to 3 in steps of 2. A single point needs care, since n − 1 is then 0 and the
// step would be a division by zero.
TEST(Simple, ChoosePoints) {
  struct Row {
    const char* name;
    std::int64_t n;
    double r;
    V xs;
    V expected;
  };
  const Row rows[] = {
      {"three points", 3, 1, {0, 2}, {-1, 1, 3}},
      {"none", 0, 1, {0, 2}, {}},
      {"negative count", -3, 1, {0, 2}, {}},
      // One point is the first point of the rule, lo − r.
      {"one point", 1, 0.5, {4, 2, 9}, {1.5}},
      {"one value", 2, 0, {2, 2}, {2, 2}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.expected, s::choosePoints(r.n, r.r, r.xs).fromPoints());
  }
  // An empty sample: from +∞ to −∞, every point NaN.
  const Points from_empty = s::choosePoints(2, 1, V{});
  ASSERT_EQ(2u, from_empty.fromPoints().size());
  for (const double p : from_empty.fromPoints()) EXPECT_TRUE(std::isnan(p));
  // Each point from a and d directly: the last one is hi + r up to rounding.
  const V many = s::choosePoints(1001, 0.1, V{0, 1}).fromPoints();
  // The step is (1.1 + 0.1)/1000, where the span rounds to 1.2000000000000002. Adding the step up
  // 777 times would gather rounding errors and miss these bits.
  EXPECT_BITS(-0.1 + 777.0 * (1.2000000000000002 / 1000.0), many[777]);
  EXPECT_NEAR(1.1, many.back(), 1e-15);
}

TEST(Simple, EstimatePDF) {
  // f = 1/(1·2); the value 0 adds 0.5·(1 − 0), the value 1 (u = 4/3) adds 0.
  EXPECT_EQ(V{0.5}, s::estimatePDF(s::epanechnikovKernel, 1, V{0, 1}, Points({0})));
  EXPECT_EQ(V{}, s::estimatePDF(s::gaussianKernel, 1, V{0, 1}, Points({})));
  // A NaN value: NaN under the Gaussian kernel, nothing under Epanechnikov's.
  const V d = s::estimatePDF(s::gaussianKernel, 1, V{0, nan}, Points({0, 1}));
  // Every point sums over the whole sample, so one NaN value spoils both densities, not just the
  // nearest.
  EXPECT_TRUE(std::isnan(d[0]));
  EXPECT_TRUE(std::isnan(d[1]));
  // The NaN adds nothing but still counts in n: f stays 1/(1·2), hence 0.5 and not 1.
  EXPECT_EQ(V{0.5}, s::estimatePDF(s::epanechnikovKernel, 1, V{0, nan}, Points({0})));
}

// Fixes the contract for a caller's kernel: arguments in the order f, h, point, value, with points
// in the outer loop and sample values in the inner one. Here f = 1/(2·2) = 0.25.
TEST(Simple, KernelOfTheCallersIsCalledOncePerPair) {
  std::vector<V> calls;
  const auto record = [&](double f, double h, double p, double v) {
    calls.push_back({f, h, p, v});
    return v;
  };
  const V d = s::estimatePDF(record, 2, V{1, 3}, Points({10, 20}));
  const std::vector<V> expected = {
      {0.25, 2, 10, 1}, {0.25, 2, 10, 3}, {0.25, 2, 20, 1}, {0.25, 2, 20, 3}};
  EXPECT_EQ(expected, calls);
  // The kernel returns the value alone, so each density is 1 + 3 = 4. The sum is not scaled
  // afterwards; applying f is the kernel's job.
  EXPECT_EQ((V{4, 4}), d);
  const auto thrower = [](double, double, double, double) -> double {
    throw std::runtime_error("kernel");
  };
  // An exception from the kernel reaches the caller with its type and message unchanged.
  EXPECT_THROW_MSG(s::estimatePDF(thrower, 1, V{1, 2}, Points({0})), std::runtime_error, "kernel");
}

// The kernel here throws a different type from tabulon::Error, so these expectations also prove
// that the size is checked before any kernel call. One value is refused as well, although
// bandwidth and choosePoints accept it.
TEST(Simple, TooFewValues) {
  const auto boom = [](double, double, double, double) -> double {
    throw std::runtime_error("no kernel call expected");
  };
  for (const V& xs : {V{}, V{1}}) {
    SCOPED_TRACE(xs.size());
    EXPECT_THROW_MSG(s::estimatePDF(boom, 1, xs, Points({0})), tabulon::Error, too_few);
    EXPECT_THROW_MSG(s::simplePDF(s::gaussianBW, boom, 3, 4, xs), tabulon::Error, too_few);
    EXPECT_THROW_MSG(s::gaussianPDF(4, xs), tabulon::Error, too_few);
    EXPECT_THROW_MSG(s::epanechnikovPDF(4, xs), tabulon::Error, too_few);
  }
  // errorShort throws by itself and puts the given name into the message.
  EXPECT_THROW_MSG(s::errorShort("simplePDF"), tabulon::Error,
                   "Tabulon.KernelDensity.simplePDF: at least two points required");
}

TEST(Simple, ReadyMadeEstimates) {
  // The grid reaches three bandwidths past the extremes: −2 − 3·1.1826 ≈ −5.5479 is the first
  // point.
  const auto [gp, gd] = s::gaussianPDF(8, sample10);
  expect_bits({-5.547871433587708, -3.6770510239912197, -1.8062306143947318, 0.06458979520175578,
               1.9354102047982442, 3.8062306143947326, 5.677051023991219, 7.547871433587708},
              gp.fromPoints());
  expect_bits(
      {0.00037858292367849315, 0.01337438229026949, 0.063903835843538, 0.16547184544917423,
       0.17942698819736153, 0.09233683626620126, 0.019164101155611186, 0.0004727320378867248},
      gd);
  // Only one bandwidth of margin is used here: −2 − 2.6181 = −4.6181. The end densities are
  // exactly 0 because the kernel reaches just 0.75·h ≈ 1.96, less than that margin.
  const auto [ep, ed] = s::epanechnikovPDF(8, sample10);
  expect_bits({-4.618097748118698, -3.0129269629419273, -1.4077561777651564, 0.19741460741161454,
               1.8025853925883855, 3.4077561777651564, 5.012926962941927, 6.618097748118698},
              ep.fromPoints());
  expect_bits({0.0, 0.028031401561009483, 0.06689411149448167, 0.18625807399893007,
               0.19874630804705937, 0.09988999332053583, 0.043551627018239586, 0.0},
              ed);
  // The same values as the general estimate with the exported kernels.
  const auto [gp2, gd2] = s::simplePDF(s::gaussianBW, s::gaussianKernel, 3, 8, sample10);
  EXPECT_EQ(gp, gp2);
  expect_bits(gd, gd2);
  const auto [ep2, ed2] = s::simplePDF(s::epanechnikovBW, s::epanechnikovKernel, 1, 8, sample10);
  EXPECT_EQ(ep, ep2);
  expect_bits(ed, ed2);
}

// With no spread h is 0, so all grid points fall on the common value and f = 1/(0·3) is infinite.
// The Epanechnikov kernel must therefore return a plain 0 for a NaN u, as infinity times 0 would
// be NaN.
TEST(Simple, EqualValuesHaveBandwidthZero) {
  const V twos = {2, 2, 2};
  const auto [ep, ed] = s::epanechnikovPDF(3, twos);
  EXPECT_EQ((V{2, 2, 2}), ep.fromPoints());
  // u = 0/0 is NaN, so every kernel value is 0.
  EXPECT_EQ((V{0, 0, 0}), ed);
  const auto [gp, gd] = s::gaussianPDF(3, twos);
  EXPECT_EQ((V{2, 2, 2}), gp.fromPoints());
  // The Gaussian kernel has no cutoff to catch the NaN, so it passes through to the density.
  for (const double d : gd) EXPECT_TRUE(std::isnan(d));
}

TEST(Simple, NonFiniteValuesGiveNaNNotAnError) {
  // The estimates index nothing by value: a NaN or infinite value makes the
  // variance, so the bandwidth and every point, NaN; the Gaussian densities
  // are then NaN and the Epanechnikov ones 0 (u is NaN).
  for (const V& xs : {V{1, nan}, V{nan, 1, 2}, V{1, 2, inf}, V{-inf, 1}, V{inf, -inf}}) {
    SCOPED_TRACE(testing::PrintToString(xs));
    EXPECT_TRUE(std::isnan(s::bandwidth(s::gaussianBW, xs)));
    const auto [gp, gd] = s::gaussianPDF(4, xs);
    const auto [ep, ed] = s::epanechnikovPDF(4, xs);
    // The sizes are asserted first so that the loop below can index four elements.
    ASSERT_EQ(4u, gd.size());
    ASSERT_EQ(4u, ed.size());
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::isnan(gp.fromPoints()[i]));
      EXPECT_TRUE(std::isnan(ep.fromPoints()[i]));
      EXPECT_TRUE(std::isnan(gd[i]));
      EXPECT_EQ(0.0, ed[i]);
    }
  }
}

// A deque is not contiguous, so the functions may rely on iteration but not on a pointer to the
// data. Exact equality also demands that both storages go through the same operations in the same
// order.
TEST(Simple, OtherStorageGivesTheSameValues) {
  const std::deque<double> dq(sample10.begin(), sample10.end());
  EXPECT_EQ(s::bandwidth(s::gaussianBW, sample10), s::bandwidth(s::gaussianBW, dq));
  EXPECT_EQ(s::choosePoints(5, 1, sample10), s::choosePoints(5, 1, dq));
  EXPECT_EQ(s::gaussianPDF(16, sample10), s::gaussianPDF(16, dq));
  EXPECT_EQ(s::epanechnikovPDF(16, sample10), s::epanechnikovPDF(16, dq));
  EXPECT_EQ(s::simplePDF(s::gaussianBW, s::epanechnikovKernel, 2, 7, sample10),
            s::simplePDF(s::gaussianBW, s::epanechnikovKernel, 2, 7, dq));
  const Points pts({-1, 0, 2});
  EXPECT_EQ(s::estimatePDF(s::gaussianKernel, 0.5, sample10, pts),
            s::estimatePDF(s::gaussianKernel, 0.5, dq, pts));
}

// Equality follows the doubles: 0.0 equals −0.0, and a record holding NaN differs even from
// itself, which rules out a shortcut by address. Lengths are compared both ways round so that a
// prefix does not pass as equal.
TEST(Points, Equality) {
  EXPECT_EQ(Points({1, 2}), Points({1, 2}));
  EXPECT_EQ(Points({0.0}), Points({-0.0}));
  EXPECT_NE(Points({1, 2}), Points({1, 2, 3}));
  EXPECT_NE(Points({1, 2, 3}), Points({1, 2}));
  const Points with_nan({1, nan});
  EXPECT_FALSE(with_nan == with_nan);
  EXPECT_TRUE(with_nan != with_nan);
  EXPECT_EQ(Points({}), Points({}));
}

// Showing adds parentheses from precedence 11 on, while reading accepts the bare form up to 11 and
// refuses it at 12. Parenthesised text is read at any of the tried precedences, however the
// parentheses are nested.
TEST(Points, Text) {
  namespace text = tabulon::text;
  const Points p({1.5, -2.0});
  EXPECT_EQ("Points {fromPoints = [1.5,-2.0]}", text::show(p));
  EXPECT_EQ("Points {fromPoints = [1.5,-2.0]}", text::show(p, 10));
  EXPECT_EQ("(Points {fromPoints = [1.5,-2.0]})", text::show(p, 11));
  EXPECT_EQ("Points {fromPoints = []}", text::show(Points({})));
  EXPECT_EQ("(Points {fromPoints = []})", text::show(Points({}), 11));
  EXPECT_EQ("[Points {fromPoints = [1.0]},Points {fromPoints = []}]",
            text::show(std::vector<Points>{Points({1}), Points({})}));

  const std::string bare = "Points {fromPoints = [1.5,-2.0]}";
  EXPECT_TRUE(text::readPrefix<Points>(bare, 11));
  EXPECT_FALSE(text::readPrefix<Points>(bare, 12));
  for (const int prec : {0, 11, 12}) {
    SCOPED_TRACE(prec);
    for (const char* t : {"(Points {fromPoints = [1.0]})", "((Points {fromPoints = [1.0]}))"}) {
      const auto r = text::readPrefix<Points>(t, prec);
      ASSERT_TRUE(r);
      EXPECT_EQ(Points({1.0}), r->first);
    }
  }
  EXPECT_EQ(p, text::read<Points>("  Points{fromPoints=[ 1.5 , -2.0 ]} "));
  // Each text breaks the accepted form in one place: constructor name, field name, opening brace,
  // equals sign, closing brace, missing brackets, trailing comma.
  for (const char* t :
       {"Point {fromPoints = [1.0]}", "Points {points = [1.0]}", "Points fromPoints = [1.0]}",
        "Points {fromPoints [1.0]}", "Points {fromPoints = [1.0]", "Points {fromPoints = 1.0}",
        "Points {fromPoints = [1.0,]}"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(text::read<Points>(t));
  }
  // Round trip for any vector without NaN, infinities included.
  const Points odd({-inf, inf, -0.0, 5e-324, 1e300, -0.1});
  // NaN is left out because a record containing it could not compare equal after the trip.
  EXPECT_EQ(odd, text::read<Points>(text::show(odd)));
}

TEST(Points, Json) {
  namespace json = tabulon::json;
  const Points p({1.5, -2.0});
  EXPECT_EQ(json::Json::parse(R"({"fromPoints":[1.5,-2.0]})"), json::toJson(p));
  EXPECT_EQ(json::Json::parse(R"({"fromPoints":[]})"), json::toJson(Points({})));
  EXPECT_EQ(p, json::fromJson<Points>(json::toJson(p)));
  // Unknown keys are ignored wherever they stand, and the integer −2 is read as a double.
  EXPECT_EQ(p,
            json::fromJson<Points>(json::Json::parse(R"({"x":1,"fromPoints":[1.5,-2],"y":[]})")));

  const auto missing = json::fromJson<Points>(json::Json::parse(R"({"points":[1]})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(
      "parsing Tabulon.Sample.KernelDensity.Simple.Points(Points) failed, key \"fromPoints\" not "
      "found",
      missing.error().message());
  // A missing key is reported at the object that lacks it, not at a path ending in the key.
  EXPECT_EQ("$", missing.error().where());

  const auto array = json::fromJson<Points>(json::Json::parse("[1, 2]"));
  ASSERT_FALSE(array);
  EXPECT_EQ(json::typeMismatch("Tabulon.Sample.KernelDensity.Simple.Points(Points)", "Object",
                               json::Json::parse("[1, 2]")),
            array.error());

  const auto inner = json::fromJson<Points>(json::Json::parse(R"({"fromPoints":[1,"x"]})"));
  ASSERT_FALSE(inner);
  // Indices in error paths count from 0, so the bad second element is [1].
  EXPECT_EQ("$.fromPoints[1]", inner.error().where());

  const auto list =
      json::fromJson<std::vector<Points>>(json::Json::parse(R"([{"fromPoints":[]},{}])"));
  ASSERT_FALSE(list);
  // The second record lacks the key, so the path stops at that list element.
  EXPECT_EQ("$[1]", list.error().where());
  const auto not_list = json::fromJson<std::vector<Points>>(json::Json::parse("{}"));
  ASSERT_FALSE(not_list);
  EXPECT_EQ(json::typeMismatch("[]", "Array", json::Json::parse("{}")), not_list.error());
}

// The form is a 64-bit count followed by the doubles, so an empty record is eight zero bytes.
TEST(Points, Binary) {
  namespace bin = tabulon::binary;
  const Bytes zeros(8, 0);
  EXPECT_EQ(zeros, bin::encode(Points({})));
  EXPECT_EQ(Points({}), bin::decode<Points>(zeros));
  // Exactly the vector's form, with nothing of the record's own.
  const V v = {1.5, -2.0, inf, -0.0, 5e-324};
  EXPECT_EQ(bin::encode(v), bin::encode(Points(v)));
  EXPECT_EQ(Points(v), bin::decode<Points>(bin::encode(Points(v))));

  const Bytes one = bin::encode(1.0);
  // Count −1, then one double: refused once the first element is read.
  Bytes negative = bin::encode(std::int64_t{-1});
  negative.insert(negative.end(), one.begin(), one.end());
  const auto r1 = bin::decode<Points>(negative);
  ASSERT_FALSE(r1);
  EXPECT_EQ(bin::negativeLength(-1), r1.error().message);
  // Count 3, then two doubles: the input ends first.
  Bytes short_input = bin::encode(std::int64_t{3});
  for (int i = 0; i < 2; ++i) short_input.insert(short_input.end(), one.begin(), one.end());
  const auto r2 = bin::decode<Points>(short_input);
  ASSERT_FALSE(r2);
  EXPECT_EQ("not enough bytes", r2.error().message);
  // A huge count with little input behind it reserves nothing it cannot fill.
  Bytes huge = bin::encode(std::int64_t{(std::int64_t{1} << 60) - 1});
  // 2^60 − 1 doubles would take 2^63 − 8 bytes, a size that still fits a signed 64-bit integer, so
  // overflow alone would not stop it; the decoder has to run out of input instead.
  huge.insert(huge.end(), one.begin(), one.end());
  const auto r3 = bin::decode<Points>(huge);
  ASSERT_FALSE(r3);
  EXPECT_EQ("not enough bytes", r3.error().message);
  // Input that ends inside the count, or before the first element.
  EXPECT_FALSE(bin::decode<Points>(Bytes(5, 0)));
  // The first eight bytes hold just the count −1. With no element behind it the input runs out
  // before the sign of the count is judged, so the error differs from the one for the full bytes
  // above.
  const auto r4 = bin::decode<Points>(Bytes(negative.begin(), negative.begin() + 8));
  ASSERT_FALSE(r4);
  EXPECT_EQ("not enough bytes", r4.error().message);
  // Lists of records: a count, then each record.
  const std::vector<Points> list = {Points({1}), Points({})};
  EXPECT_EQ(list, bin::decode<std::vector<Points>>(bin::encode(list)));
}

}  // namespace
