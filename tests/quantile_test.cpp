/*
 * Pins down continuous quantile estimation by exact results, with doubles mostly compared bit for
 * bit, so a rewrite that is equal in algebra but rounds otherwise fails. The tests start with the
 * parameter pair itself (equality, order, text, JSON and binary forms), then feed it to the
 * estimators. Most of those share one read-only sample, whose expected values come from a table of
 * worked numbers. The later tests cover rounding, the order in which arguments are refused, the
 * caller's data staying unchanged and positions far outside the sample.
 */
#include "tabulon/quantile.hpp"

#include <array>      // std::array
#include <cmath>      // NAN, INFINITY
#include <deque>      // std::deque
#include <limits>     // std::numeric_limits
#include <stdexcept>  // std::out_of_range
#include <vector>     // std::vector

#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace q = tabulon::quantile;
using q::ContParam;
using tabulon::Error;
using tabulon::json::Json;

// Unsorted and with a duplicate on purpose: the estimators have to order it themselves. Sorted it
// reads 1, 1, 2, 3, 4, 5, 6, 9, which is the order to use when checking expected values by hand.
const std::vector<double> xs = {3, 1, 4, 1, 5, 9, 2, 6};

TEST(quantile, named_parameter_sets) {
  EXPECT_EQ(ContParam(), q::s);
  EXPECT_EQ(q::s, ContParam(1.0, 1.0));
  // The bit pattern is the double nearest to 1/3. Comparing bits excludes a neighbouring double,
  // which would shift the last digits expected in last_bit_cases.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(q::medianUnbiased.alpha()), 0x3FD5555555555555u);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(q::medianUnbiased.beta()), 0x3FD5555555555555u);
  EXPECT_EQ(q::normalUnbiased, ContParam(0.375, 0.375));
  EXPECT_EQ(q::cadpw, ContParam(0.0, 1.0));
  // Equality is numeric, so the sign of zero does not count here, although the text form below
  // does keep it.
  EXPECT_EQ(ContParam(0.0, 1.0), ContParam(-0.0, 1.0));
}

TEST(quantile, order_and_equality) {
  EXPECT_LT(q::hazen, q::s);
  // Alpha decides first: 0.0 < 0.5 settles it even though cadpw has the larger beta, 1.0 against
  // 0.5.
  EXPECT_LT(q::cadpw, q::hazen);
  EXPECT_LT(q::spss, q::cadpw);  // equal alpha, smaller beta
  EXPECT_TRUE(q::compare(q::spss, q::cadpw) < 0);
  EXPECT_TRUE(q::compare(q::s, ContParam(1, 1)) == 0);
  EXPECT_EQ(q::max(q::hazen, q::s), q::s);
  EXPECT_EQ(q::min(q::hazen, q::s), q::hazen);
  const ContParam withNaN(NAN, 0), zero(0, 0);
  // With a NaN inside, a pair is unequal even to itself.
  EXPECT_NE(withNaN, withNaN);
  EXPECT_FALSE(withNaN < zero);
  EXPECT_FALSE(withNaN > zero);
  EXPECT_FALSE(zero < withNaN);
  // With NaN, <= and >= hold exactly where > and < fail, so they act as negations of the strict
  // operators and not as "less or equal". Code that sorts or searches by these operators can't
  // count on a consistent order once a NaN is present.
  EXPECT_TRUE(withNaN <= zero && withNaN >= zero && zero <= withNaN && zero >= withNaN);
  // The three-way result has no "unordered" value: it reports greater in both directions, so
  // swapping the arguments does not flip the sign when a NaN is involved.
  EXPECT_TRUE(q::compare(withNaN, zero) > 0);
  EXPECT_TRUE(q::compare(zero, withNaN) > 0);
}

TEST(quantile, forms) {
  EXPECT_EQ(tabulon::text::show(q::hazen), "ContParam 0.5 0.5");
  EXPECT_EQ(tabulon::text::show(q::cadpw), "ContParam 0.0 1.0");
  EXPECT_EQ(tabulon::text::show(q::medianUnbiased),
            "ContParam 0.3333333333333333 0.3333333333333333");
  // Negative fields get parentheses of their own, even when the whole pair has none.
  EXPECT_EQ(tabulon::text::show(ContParam(-1, 2)), "ContParam (-1.0) 2.0");
  EXPECT_EQ(tabulon::text::show(ContParam(-0.5, 0.0)), "ContParam (-0.5) 0.0");
  // The second argument is the precedence of the surrounding context: 11 wraps the whole pair in
  // parentheses, while list elements, shown further down, go without them.
  EXPECT_EQ(tabulon::text::show(ContParam(-0.5, 0.0), 11), "(ContParam (-0.5) 0.0)");
  EXPECT_EQ(tabulon::text::show(q::s, 11), "(ContParam 1.0 1.0)");
  EXPECT_EQ(tabulon::text::show(std::vector{q::s, ContParam(-0.0, 2)}),
            "[ContParam 1.0 1.0,ContParam (-0.0) 2.0]");

  EXPECT_EQ(tabulon::json::toJson(q::hazen), Json::parse("[0.5, 0.5]"));
  EXPECT_EQ(tabulon::json::fromJson<ContParam>(Json::parse("[0.25, 0.75]")), ContParam(0.25, 0.75));
  EXPECT_EQ(tabulon::json::toJson(std::vector{q::s}), Json::parse("[[1.0, 1.0]]"));
  struct Row {
    const char* json;
    const char* message;
    const char* where;
  };
  // The first four rows fail on the outer value, so the message names ContParam and the path is
  // the root. In the last two the array has the right length and one element is wrong, so the
  // message names Double and the path holds that element's index.
  const Row rows[] = {
      {"[1.0]",
       "parsing Tabulon.Quantile.ContParam(ContParam) failed, expected an Array of length 2, but "
       "encountered an Array of length 1",
       "$"},
      {"[1, 2, 3]",
       "parsing Tabulon.Quantile.ContParam(ContParam) failed, expected an Array of length 2, but "
       "encountered an Array of length 3",
       "$"},
      {R"({"alpha": 1, "beta": 2})",
       "parsing Tabulon.Quantile.ContParam(ContParam) failed, expected Array, but encountered "
       "Object",
       "$"},
      {"1",
       "parsing Tabulon.Quantile.ContParam(ContParam) failed, expected Array, but encountered "
       "Number",
       "$"},
      {R"(["a", 2])", "parsing Double failed, expected Number, but encountered String", "$[0]"},
      {R"([1, null])", "parsing Double failed, expected Number, but encountered Null", "$[1]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const auto r = tabulon::json::fromJson<ContParam>(Json::parse(row.json));
    // Has to be an ASSERT: on an unexpected success there would be no error to read in the next
    // lines.
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), row.message);
    EXPECT_EQ(r.error().where(), row.where);
  }
  // The inner array [1] is itself the faulty value, so the path stops at its index in the outer
  // list and names no element inside it.
  EXPECT_EQ(
      tabulon::json::fromJson<std::vector<ContParam>>(Json::parse("[[1, 1], [1]]")).error().where(),
      "$[1]");

  // Goes through dumped text and back, so it shows that NaN and an infinity survive a format whose
  // numbers can express neither.
  const ContParam nonFinite(NAN, -INFINITY);
  const auto back =
      tabulon::json::fromJson<ContParam>(Json::parse(tabulon::json::toJson(nonFinite).dump()));
  EXPECT_TRUE(std::isnan(back->alpha()));
  EXPECT_EQ(back->beta(), -INFINITY);

  // The values cover a repeating fraction, a subnormal, a huge magnitude and ordinary negatives.
  // Each double takes 25 bytes whatever its size, hence 50 for a pair.
  for (const ContParam& p : {q::medianUnbiased, ContParam(-1e-310, 3e300), ContParam(-2.5, 1e-5)}) {
    const auto bytes = tabulon::binary::encode(p);
    EXPECT_EQ(bytes.size(), 50u);
    const auto r = tabulon::binary::decode<ContParam>(bytes);
    ASSERT_TRUE(r);
    EXPECT_BITS(p.alpha(), r->alpha());
    EXPECT_BITS(p.beta(), r->beta());
  }
  const auto one = tabulon::binary::encode(1.0);
  // One encoded double is enough for alpha and uses up all 25 bytes. Reading beta then fails, and
  // the failure carries the offset where that read began.
  EXPECT_EQ(tabulon::binary::decode<ContParam>(one).error(),
            (tabulon::binary::Failure{"not enough bytes", 25}));
  const std::vector<ContParam> list = {q::s, q::cadpw};
  EXPECT_EQ(tabulon::binary::decode<std::vector<ContParam>>(tabulon::binary::encode(list)), list);
}

// The estimates of the continuous method for the sample xs, q = 4, k = 0 … 4
// (worked values; for the named sets they agree with R's quantile types 4–9).
TEST(quantile, continuous_method_table) {
  struct Row {
    const char* name;
    ContParam param;
    // Indexed by k. With n = 8 the position is alpha + k/4 · (9 − alpha − beta), counted from 1 in
    // the sorted sample. For hazen and k = 1 that is 0.5 + 0.25 · 8 = 2.5, halfway between the
    // second value 1 and the third value 2, so 1.5.
    std::array<double, 5> estimates;
  };
  const Row rows[] = {
      {"s", q::s, {1, 1.75, 3.5, 5.25, 9}},
      {"cadpw", q::cadpw, {1, 1, 3, 5, 9}},
      {"hazen", q::hazen, {1, 1.5, 3.5, 5.5, 9}},
      {"spss", q::spss, {1, 1.25, 3.5, 5.75, 9}},
      {"normalUnbiased", q::normalUnbiased, {1, 1.4375, 3.5, 5.5625, 9}},
      {"medianUnbiased",
       q::medianUnbiased,
       {1, 1.4166666666666665, 3.499999999999999, 5.583333333333332, 9}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (std::int64_t k = 0; k <= 4; ++k) {
      EXPECT_BITS(row.estimates[static_cast<std::size_t>(k)], q::quantile(row.param, k, 4, xs));
      EXPECT_BITS(row.estimates[static_cast<std::size_t>(k)], q::continuousBy(row.param, k, 4, xs));
    }
    const std::vector<std::int64_t> ks = {0, 1, 2, 3, 4};
    // The batch call must agree with the single calls to the last bit, so both have to round in
    // the same way.
    const auto all = q::quantilesVec(row.param, ks, 4, xs);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_BITS(row.estimates[i], all[i]);
  }
  // The same numbers as the row for s: the zero-based position k/4 · (n − 1) is 1.75 for k = 1,
  // which lies three quarters of the way from 1 to 2.
  const double weighted[] = {1, 1.75, 3.5, 5.25, 9};
  for (std::int64_t k = 0; k <= 4; ++k) {
    EXPECT_BITS(weighted[k], q::weightedAvg(k, 4, xs));
  }
}

TEST(quantile, median_spread_and_mad) {
  EXPECT_BITS(3.5, q::median(q::s, xs));
  // The distance between quantiles q − 1 and 1: 5.25 − 1.75 = 3.5. With q = 2 both are the median,
  // so the spread below is 0.
  EXPECT_BITS(3.5, q::midspread(q::s, 4, xs));
  EXPECT_BITS(0.0, q::midspread(q::s, 2, xs));
  // Deviations from the median 3.5, sorted, are 0.5, 0.5, 1.5, 1.5, 2.5, 2.5, 2.5, 5.5; their
  // median is (1.5 + 2.5) / 2 = 2.
  EXPECT_BITS(2.0, q::mad(q::s, xs));
  // Descending on purpose: results come back in the order asked for, not in ascending order of k.
  const std::vector<std::int64_t> ks = {3, 1};
  EXPECT_EQ(q::quantiles(q::s, ks, 4, xs), (std::vector<double>{5.25, 1.75}));
  EXPECT_EQ(q::quantiles(q::s, std::array<std::int64_t, 2>{3, 1}, 4, xs),
            (std::array<double, 2>{5.25, 1.75}));
  // Other storage kinds give identical results.
  const std::deque<double> deque(xs.begin(), xs.end());
  // Small integers are exact in float, so the narrower type loses nothing and equal bits can be
  // demanded.
  const std::vector<float> floats(xs.begin(), xs.end());
  EXPECT_BITS(q::quantile(q::medianUnbiased, 1, 4, xs),
              q::quantile(q::medianUnbiased, 1, 4, deque));
  EXPECT_BITS(q::mad(q::hazen, xs), q::mad(q::hazen, floats));
  EXPECT_BITS(q::weightedAvg(1, 3, xs), q::weightedAvg(1, 3, deque));
}

TEST(quantile, last_bit_cases) {
  // The exact position is 2, but thirds round and it comes out one step lower. That is not snapped
  // to the whole number, so the result shows the error; with 10, 20, 30 the same position happens
  // to round back to 20.
  EXPECT_BITS(1.9999999999999998, q::median(q::medianUnbiased, std::vector<double>{1, 2, 3}));
  EXPECT_BITS(20.0, q::median(q::medianUnbiased, std::vector<double>{10, 20, 30}));
  EXPECT_BITS(1.4999999999999998, q::median(q::medianUnbiased, std::vector<double>{1, 2}));
  // On the sample 1, 2, …, n the median reads back its own position (both
  // computed in Python, one double operation at a time).
  const double positions[] = {1,
                              1.4999999999999998,
                              1.9999999999999998,
                              2.5000000000000004,
                              3.0000000000000004,
                              3.5000000000000004,
                              4};
  std::vector<double> ascending;
  for (const double position : positions) {
    // The size is read before the element is added, so the sample is always 1 … n.
    ascending.push_back(static_cast<double>(ascending.size() + 1));
    SCOPED_TRACE(ascending.size());
    EXPECT_BITS(position, q::median(q::medianUnbiased, ascending));
  }
  const std::vector<double> seven = {7};
  for (const ContParam& p :
       {q::s, q::cadpw, q::hazen, q::spss, q::medianUnbiased, q::normalUnbiased}) {
    EXPECT_BITS(7.0, q::quantile(p, 0, 3, seven));
    EXPECT_BITS(7.0, q::quantile(p, 3, 3, seven));
    EXPECT_BITS(7.0, q::median(p, seven));
  }
  // Both neighbours are 7, yet the result is not 7: the estimate is a sum of two rounded products,
  // 0.8 · 7 + 0.2 · 7. The form a + g · (b − a) would give exactly 7 here, so it can't replace the
  // sum.
  EXPECT_BITS(7.000000000000001, q::quantile(q::cadpw, 1, 5, seven));
  EXPECT_BITS(6.999999999999999, q::quantile(q::cadpw, 1, 9, seven));
  const std::vector<double> withInf = {1, INFINITY};
  EXPECT_BITS(INFINITY, q::quantile(q::s, 1, 2, withInf));
  // The position falls exactly on the infinite value, and the neighbour's weight is 0. The product
  // 0 · ∞ is NaN and spoils the sum; for k = 0 the same happens although the value read is the
  // finite 1.
  EXPECT_BITS(NAN, q::quantile(q::s, 2, 2, withInf));
  EXPECT_BITS(NAN, q::quantile(q::s, 0, 2, withInf));
  for (std::int64_t k = 0; k <= 4; ++k) {
    // A NaN parameter is not refused as a NaN in the sample is; it just carries through to the
    // result.
    EXPECT_BITS(NAN, q::quantile(ContParam(NAN, 0.5), k, 4, xs));
  }
}

// Several calls break two rules at once, so the message shows which test runs first: the number of
// quantiles, then the quantile number, then NaNs in the sample. Median reports under continuousBy,
// the function that does its work.
TEST(quantile, messages_in_order_of_testing) {
  const std::vector<double> nan = {1, NAN};
  const std::vector<double> empty;
  const std::vector<std::int64_t> none;
  EXPECT_THROW_MSG(q::quantile(q::s, 1, 1, xs), Error,
                   "Tabulon.Quantile.continuousBy: At least 2 quantiles is needed");
  EXPECT_THROW_MSG(q::quantile(q::s, 1, 1, nan), Error,
                   "Tabulon.Quantile.continuousBy: At least 2 quantiles is needed");
  EXPECT_THROW_MSG(q::quantile(q::s, 5, 4, nan), Error,
                   "Tabulon.Quantile.continuousBy: Wrong quantile number");
  EXPECT_THROW_MSG(q::quantile(q::s, -1, 4, xs), Error,
                   "Tabulon.Quantile.continuousBy: Wrong quantile number");
  EXPECT_THROW_MSG(q::median(q::s, nan), Error,
                   "Tabulon.Quantile.continuousBy: Sample contains NaNs");
  EXPECT_THROW_MSG(q::quantiles(q::s, std::vector<std::int64_t>{1, 5}, 4, xs), Error,
                   "Tabulon.Quantile.quantiles: Wrong quantile number");
  // An empty list of quantile numbers does not skip the other tests: q and the sample are still
  // examined.
  EXPECT_THROW_MSG(q::quantiles(q::s, none, 1, xs), Error,
                   "Tabulon.Quantile.quantiles: At least 2 quantiles is needed");
  EXPECT_THROW_MSG(q::quantilesVec(q::s, none, 4, std::vector<double>{NAN}), Error,
                   "Tabulon.Quantile.quantilesVec: Sample contains NaNs");
  EXPECT_THROW_MSG(q::quantiles(q::s, std::vector<std::int64_t>{1}, 4, nan), Error,
                   "Tabulon.Quantile.quantiles: Sample contains NaNs");
  EXPECT_THROW_MSG(q::quantilesVec(q::s, none, 1, nan), Error,
                   "Tabulon.Quantile.quantilesVec: At least 2 quantiles is needed");
  EXPECT_THROW_MSG(q::quantilesVec(q::s, std::vector<std::int64_t>{0, -1}, 4, nan), Error,
                   "Tabulon.Quantile.quantilesVec: Wrong quantile number");
  // q is tested before the empty sample is read.
  EXPECT_THROW_MSG(q::quantile(q::s, 1, 1, empty), Error,
                   "Tabulon.Quantile.continuousBy: At least 2 quantiles is needed");
  EXPECT_TRUE(q::quantiles(q::s, none, 4, empty).empty());
  EXPECT_TRUE(q::quantilesVec(q::s, none, 4, empty).empty());
  // The sample holds no NaN. Its median is 1 · 2 + 0 · ∞ = NaN, so the deviations become NaN and
  // the second median refuses them.
  EXPECT_THROW_MSG(q::mad(q::s, std::vector<double>{1, 2, INFINITY}), Error,
                   "Tabulon.Quantile.continuousBy: Sample contains NaNs");
  // q = 1 is positive and passes midspread's own test; the refusal comes from quantiles, and so
  // does the name in the message.
  EXPECT_THROW_MSG(q::midspread(q::s, 1, xs), Error,
                   "Tabulon.Quantile.quantiles: At least 2 quantiles is needed");
  EXPECT_THROW_MSG(q::midspread(q::s, 0, xs), Error,
                   "Tabulon.Quantile.midspread: Nonpositive number of quantiles");
  // Here the sample is examined before q, the reverse of the order in the other functions.
  EXPECT_THROW_MSG(q::midspread(q::s, 0, std::vector<double>{NAN}), Error,
                   "Tabulon.Quantile.midspread: Sample contains NaNs");
  EXPECT_THROW_MSG(q::weightedAvg(5, 4, xs), Error,
                   "Tabulon.Quantile.weightedAvg: Wrong quantile number");
  EXPECT_THROW_MSG(q::weightedAvg(-1, 4, xs), Error,
                   "Tabulon.Quantile.weightedAvg: Wrong quantile number");
  EXPECT_THROW_MSG(q::weightedAvg(1, 4, empty), Error,
                   "Tabulon.Quantile.weightedAvg: Sample is empty");
  EXPECT_THROW_MSG(q::weightedAvg(1, 1, xs), Error,
                   "Tabulon.Quantile.weightedAvg: At least 2 quantiles is needed");
  EXPECT_THROW_MSG(q::weightedAvg(1, 4, nan), Error,
                   "Tabulon.Quantile.weightedAvg: Sample contains NaNs");
  EXPECT_BITS(7.0, q::weightedAvg(5, 0, std::vector<double>{7}));  // one element: q, k not tested
  EXPECT_BITS(9.0, q::weightedAvg(4, 4, xs));
  // An empty sample has no message of its own: reading index 0 fails.
  EXPECT_THROW(q::quantile(q::s, 1, 2, empty), std::out_of_range);
  EXPECT_THROW(q::quantiles(q::s, std::vector<std::int64_t>{1}, 2, empty), std::out_of_range);
  EXPECT_THROW(q::mad(q::s, empty), std::out_of_range);
}

TEST(quantile, caller_sample_is_untouched) {
  // Unsorted, so sorting in place would show up, and with an infinity, so that value has to
  // survive as well.
  const std::vector<double> before = {3, 1, 4, 1, 5, 9, 2, 6, INFINITY};
  std::vector<double> ys = before;
  const std::vector<std::int64_t> ks = {4, 0, 2};
  const auto same = [&] {
    // ASSERT leaves only the lambda, not the test; it keeps the loop from reading past the end of
    // a shorter vector.
    ASSERT_EQ(before.size(), ys.size());
    for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_BITS(before[i], ys[i]);
  };
  q::quantile(q::hazen, 1, 4, ys);
  same();
  q::quantiles(q::s, ks, 4, ys);
  same();
  q::quantilesVec(q::spss, ks, 4, ys);
  same();
  q::midspread(q::s, 4, ys);
  same();
  q::weightedAvg(1, 3, ys);
  same();
  q::mad(q::medianUnbiased, ys);
  same();
  // The sample must also be unchanged when the call ends in an exception.
  EXPECT_THROW(q::quantile(q::s, 5, 4, ys), Error);
  same();
}

TEST(quantile, error_records_one_place) {
  // Zero stands for "nothing thrown". Without the check against 0 below, two calls that both
  // failed to throw would compare equal and pass.
  int line1 = 0, line2 = 0;
  try {
    q::quantile(q::s, 1, 1, xs);
  } catch (const Error& e) {
    line1 = static_cast<int>(e.where().line());
  }
  try {
    q::weightedAvg(1, 4, std::vector<double>{});
  } catch (const Error& e) {
    line2 = static_cast<int>(e.where().line());
  }
  EXPECT_NE(line1, 0);
  // Two different functions report the same source line, so the recorded location is that of a
  // shared place and does not tell which function refused.
  EXPECT_EQ(line1, line2);
}

// Positions outside 1 … n read the true minimum or maximum, also when the
// count of sorted places comes out 0.
TEST(quantile, extreme_positions_read_the_true_extremes) {
  const std::vector<double> ys = {5, 1, 9, 3};
  EXPECT_BITS(1.0, q::quantile(ContParam(-10, 0), 0, 2, ys));                    // position −10
  // At k = 0 the position is alpha itself. 2^63 is one more than the largest int64_t, so the
  // position has to be limited before it is converted to an index.
  EXPECT_BITS(9.0, q::quantile(ContParam(9223372036854775808.0, 0), 0, 2, ys));  // 2^63
  // At k = q alpha cancels out and the position is n + 1 − beta = 5 + 1000 = 1005, far beyond the
  // four values; k = 0 gives −10. One call thus covers both ends.
  const auto both = q::quantiles(ContParam(-10, -1e3), std::vector<std::int64_t>{0, 2}, 2, ys);
  EXPECT_BITS(1.0, both[0]);
  EXPECT_BITS(9.0, both[1]);
  // weightedAvg: k and q beyond 2^53 round to the same double, so the
  // position lands on n − 1; the read stays inside the sample.
  const std::int64_t big = std::int64_t{1} << 62;
  EXPECT_BITS(9.0, q::weightedAvg(big - 1, big, ys));
}

}  // namespace
