/*
 * Exercises a record of power sums S0, S1, … Sn, where Sj adds up x^j over a sample, and the
 * statistics worked out from those sums alone. Records come either from powers, which reads a
 * sample, or straight from a list of sums, which lets the tests build short or odd records that no
 * sample would give. The later tests send records through their text, JSON and binary forms and
 * back, comparing with exact equality.
 */
#include "tabulon/sample/powers.hpp"

#include <bit>        // std::bit_cast
#include <cmath>      // NAN, INFINITY
#include <deque>      // std::deque
#include <limits>     // std::numeric_limits
#include <random>     // std::mt19937_64
#include <stdexcept>  // std::out_of_range, std::length_error
#include <vector>     // std::vector

#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace pw = tabulon::sample::powers;
using pw::Powers;
using tabulon::Error;
using tabulon::json::Json;
using Bytes = std::vector<std::uint8_t>;

const char* const kInvalid = "Tabulon.Sample.Powers.centralMoment: invalid argument";

// With mean 2 the variance from the sums is 14/3 − 2² = 2/3. The fourth central moment is also
// 2/3, so the kurtosis is (2/3) / (2/3)² − 3 = −1.5, the excess over a normal distribution.
TEST(powers, sums_and_moments) {
  const Powers p = pw::powers(4, std::vector<double>{1, 2, 3});
  EXPECT_EQ(p.sums(), (std::vector<double>{3, 6, 14, 36, 98}));
  EXPECT_EQ(pw::order(p), 4);
  EXPECT_EQ(pw::count(p), 3);
  EXPECT_BITS(6.0, pw::sum(p));
  EXPECT_BITS(2.0, pw::mean(p));
  EXPECT_BITS(0.6666666666666666, pw::variance(p));
  EXPECT_BITS(1.0, pw::varianceUnbiased(p));
  EXPECT_BITS(0.0, pw::centralMoment(3, p));
  EXPECT_BITS(0.0, pw::skewness(p));
  EXPECT_BITS(-1.5, pw::kurtosis(p));
  EXPECT_BITS(1.0, pw::centralMoment(0, p));

  // A lopsided sample, so that the odd moment is not 0. The deviations from 4 are −3, −2, −1, 0
  // and 6: their squares add up to 50 (10 over n, 12.5 over n − 1), their cubes to 180 (36 over n)
  // and their fourth powers to 1394 (278.8 over n).
  const Powers r = pw::powers(4, std::vector<double>{1, 2, 3, 4, 10});
  EXPECT_EQ(r.sums(), (std::vector<double>{5, 20, 130, 1100, 10354}));
  EXPECT_BITS(4.0, pw::mean(r));
  EXPECT_BITS(10.0, pw::variance(r));
  EXPECT_BITS(12.5, pw::varianceUnbiased(r));
  EXPECT_BITS(36.0, pw::centralMoment(3, r));
  EXPECT_BITS(278.8, pw::centralMoment(4, r));
  EXPECT_BITS(-0.21199999999999974, pw::kurtosis(r));
}

TEST(powers, degenerate_samples) {
  EXPECT_THROW_MSG(pw::powers(1, std::vector<double>{}), Error,
                   "Tabulon.Sample.powers: too few powers");
  EXPECT_THROW_MSG(pw::powers(-5, std::vector<double>{1}), Error,
                   "Tabulon.Sample.powers: too few powers");
  // Order 2 is accepted even with no data. The mean of nothing is 0 here, whereas sample::mean
  // gives NaN for an empty sample; the variance is 0/0, and the unbiased one takes the n <= 1
  // branch and gives 0.
  const Powers empty = pw::powers(2, std::vector<double>{});
  EXPECT_EQ(empty.sums(), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(pw::count(empty), 0);
  EXPECT_BITS(0.0, pw::sum(empty));
  EXPECT_BITS(0.0, pw::mean(empty));
  EXPECT_BITS(NAN, pw::variance(empty));
  EXPECT_BITS(0.0, pw::varianceUnbiased(empty));
  EXPECT_BITS(1.0, pw::centralMoment(0, empty));

  const Powers one = pw::powers(4, std::vector<double>{2.0});
  EXPECT_BITS(0.0, pw::variance(one));
  EXPECT_BITS(0.0, pw::varianceUnbiased(one));
  // The variance is 0, so the ratio behind skewness and kurtosis is 0/0.
  EXPECT_BITS(NAN, pw::skewness(one));
  EXPECT_BITS(NAN, pw::kurtosis(one));

  // A constant sample need not give a zero variance.
  const Powers constant = pw::powers(2, std::vector<double>(6, -73.12715117751975));
  // Rounding in S1 and S2 leaves S2/n − mean² slightly below 0, and the square root of that is
  // NaN.
  EXPECT_BITS(-6.063298011819521e-13, pw::variance(constant));
  EXPECT_BITS(NAN, pw::stdDev(constant));

  const Powers withNaN = pw::powers(3, std::vector<double>{1, NAN, 2});
  // S0 counts the elements, so a NaN among them does not reach it, while it spoils the higher
  // sums.
  EXPECT_BITS(3.0, withNaN.sums()[0]);
  for (std::size_t j = 1; j < 4; ++j) EXPECT_BITS(NAN, withNaN.sums()[j]);
}

TEST(powers, order_errors) {
  const Powers p = pw::powers(2, std::vector<double>{1, 2});
  // A moment of order k needs Sk, so a record of order 2 has no third moment; skewness needs order
  // 3 and kurtosis order 4.
  EXPECT_THROW_MSG(pw::centralMoment(3, p), Error, kInvalid);
  EXPECT_THROW_MSG(pw::centralMoment(-1, p), Error, kInvalid);
  EXPECT_THROW_MSG(pw::skewness(p), Error, kInvalid);
  EXPECT_THROW_MSG(pw::kurtosis(pw::powers(3, std::vector<double>{1})), Error, kInvalid);
  EXPECT_THROW_MSG(pw::variance(Powers({1.0, 2.0})), Error, kInvalid);
  // S0 = 2 takes this past the n <= 1 shortcut, so the absent S2 is noticed; with S0 = 1 below,
  // the same length gives 0.
  EXPECT_THROW_MSG(pw::varianceUnbiased(Powers({2.0, 2.0})), Error, kInvalid);
  EXPECT_BITS(0.0, pw::varianceUnbiased(Powers({1.0, 2.0})));  // n <= 1: no moment computed
}

TEST(powers, short_records_fail_with_the_index_error) {
  const Powers none({});
  // The order is the number of sums less one, hence −1 for a record without sums.
  EXPECT_EQ(pw::order(none), -1);
  EXPECT_THROW(pw::count(none), std::out_of_range);
  EXPECT_THROW(pw::mean(none), std::out_of_range);
  EXPECT_THROW(pw::varianceUnbiased(none), std::out_of_range);
  // The order is checked before a sum is read, so this raises the library's own error rather than
  // the index error of the calls above.
  EXPECT_THROW_MSG(pw::centralMoment(0, none), Error, kInvalid);
  EXPECT_THROW(pw::sum(Powers({5.0})), std::out_of_range);
  EXPECT_THROW(pw::mean(Powers({5.0})), std::out_of_range);
  EXPECT_BITS(0.0, pw::mean(Powers({-0.0})));  // S0 == 0: S1 not read
}

TEST(powers, count_rounds_down_and_saturates) {
  EXPECT_EQ(pw::count(Powers({2.5})), 2);
  // Rounding goes towards minus infinity; plain truncation would give 0 here.
  EXPECT_EQ(pw::count(Powers({-0.5})), -1);
  // Converting a double outside the integer's range is undefined behaviour in C++, so such values
  // must be clamped first, and NaN needs a value of its own.
  EXPECT_EQ(pw::count(Powers({1e300})), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(pw::count(Powers({-1e300})), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(pw::count(Powers({NAN})), 0);
}

TEST(powers, too_many_powers_fail_without_overflow) {
  // One more sum than the order is needed, and adding 1 to this order would overflow a signed
  // 64-bit integer.
  EXPECT_THROW(pw::powers(std::numeric_limits<std::int64_t>::max(), std::vector<double>{1}),
               std::length_error);
  // At 8 bytes a double, 2^61 elements take 2^64 bytes, a size that would wrap to 0 in 64 bits.
  EXPECT_THROW(pw::powers(std::int64_t{1} << 61, std::vector<double>{}), std::length_error);
}

TEST(powers, other_storage_gives_the_same_sums) {
  const std::vector<double> v = {0.1, -2.5, 3e10, 7};
  const std::deque<double> d(v.begin(), v.end());
  EXPECT_EQ(pw::powers(5, d), pw::powers(5, v));
}

TEST(powers, text_form) {
  const Powers p = pw::powers(2, std::vector<double>{1, 2, 3});
  EXPECT_EQ(tabulon::text::show(p), "Powers [3.0,6.0,14.0]");
  // The second argument is the precedence of the surrounding text: at 11 the record needs
  // parentheses, and readPrefix below demands them at the same level.
  EXPECT_EQ(tabulon::text::show(p, 11), "(Powers [3.0,6.0,14.0])");
  EXPECT_EQ(tabulon::text::show(Powers({-1.5, 0.0})), "Powers [-1.5,0.0]");
  // Reading is looser than showing: spaces, a number without a decimal point and redundant
  // parentheses are accepted.
  EXPECT_EQ(tabulon::text::read<Powers>("Powers [3.0, 6.0,14]"), p);
  EXPECT_EQ(tabulon::text::read<Powers>("Powers []"), Powers({}));
  EXPECT_EQ(tabulon::text::read<Powers>("( (Powers ([-1.0])) )"), Powers({-1.0}));
  EXPECT_TRUE(tabulon::text::readPrefix<Powers>("(Powers [1.0])", 11));
  EXPECT_FALSE(tabulon::text::readPrefix<Powers>("Powers [1.0]", 11));
  for (const char* bad :
       {"Powers", "powers [1.0]", "Powers [1.0", "Powers 1.0", "Powers [1.0] x", "PowersX [1.0]"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tabulon::text::read<Powers>(bad));
  }
}

TEST(powers, json_form) {
  const Powers p = pw::powers(2, std::vector<double>{1, 2, 3});
  EXPECT_EQ(tabulon::json::toJson(p), Json::parse("[3.0, 6.0, 14.0]"));
  EXPECT_EQ(tabulon::json::fromJson<Powers>(Json::parse("[3, 6, 14]")), p);
  const auto empty = tabulon::json::fromJson<Powers>(Json::array());
  ASSERT_TRUE(empty);
  // An empty array decodes without complaint; the missing S0 shows only when count asks for it.
  EXPECT_EQ(pw::order(*empty), -1);
  EXPECT_THROW(pw::count(*empty), std::out_of_range);
  const auto notArray = tabulon::json::fromJson<Powers>(Json::object());
  EXPECT_EQ(notArray.error().message(),
            "parsing [] failed, expected Array, but encountered Object");
  const auto badElement = tabulon::json::fromJson<Powers>(Json::parse(R"([1, "x"])"));
  EXPECT_EQ(badElement.error().where(), "$[1]");
}

TEST(powers, binary_form) {
  const Powers p = pw::powers(3, std::vector<double>{0.5, -4});
  // The layout is a 64-bit count followed by the sums in order. Order 3 means four sums, S0 to S3.
  Bytes expected = tabulon::binary::encode(std::int64_t{4});
  for (double s : p.sums()) {
    const Bytes b = tabulon::binary::encode(s);
    expected.insert(expected.end(), b.begin(), b.end());
  }
  EXPECT_EQ(tabulon::binary::encode(p), expected);
  EXPECT_EQ(tabulon::binary::decode<Powers>(expected), p);
  EXPECT_EQ(tabulon::binary::decode<Powers>(Bytes(8, 0)), Powers({}));
  // A count that the input cannot back fails the decode; nothing is reserved.
  Bytes lying = tabulon::binary::encode(std::int64_t{1000000000000});
  // Two real elements follow the claimed count, so decoding gets under way before the input runs
  // out.
  const Bytes d = tabulon::binary::encode(2.0);
  lying.insert(lying.end(), d.begin(), d.end());
  lying.insert(lying.end(), d.begin(), d.end());
  EXPECT_EQ(tabulon::binary::decode<Powers>(lying).error(),
            (tabulon::binary::Failure{"not enough bytes", 33}));
  Bytes negative = tabulon::binary::encode(std::int64_t{-1});
  negative.insert(negative.end(), d.begin(), d.end());
  EXPECT_EQ(tabulon::binary::decode<Powers>(negative).error().message, "negative length: -1");
  EXPECT_EQ(
      tabulon::binary::decode<Powers>(Bytes(expected.begin(), expected.end() - 3)).error().message,
      "not enough bytes");
}

TEST(powers, forms_round_trip) {
  std::mt19937_64 gen(5);
  // A length of 2 is a record of order 1, which powers refuses to compute but which the three
  // forms must still carry.
  std::uniform_int_distribution<int> len(0, 6);
  for (int i = 0; i < 500; ++i) {
    std::vector<double> v(static_cast<std::size_t>(len(gen)));
    for (double& x : v) {
      // Raw 64-bit patterns reach subnormals, huge values and both signs, which a uniform range of
      // doubles would hardly ever produce.
      x = std::bit_cast<double>(gen());
      if (std::isnan(x)) x = INFINITY;  // records holding NaN are unequal to themselves
    }
    const Powers p(v);
    // i % 12 runs through the precedences 0 to 11, so records are read back both with and without
    // parentheses.
    EXPECT_EQ(tabulon::text::read<Powers>(tabulon::text::show(p, i % 12)), p);
    EXPECT_EQ(tabulon::json::fromJson<Powers>(Json::parse(tabulon::json::toJson(p).dump())), p);
    EXPECT_EQ(tabulon::binary::decode<Powers>(tabulon::binary::encode(p)), p);
  }
}

}  // namespace
