/*
 * Checks a hypothesis-test result record, made of a p-value, a statistic and a distribution,
 * together with the two enums that go with it. The first groups pin the verdict rule, then
 * equality and order, then distributions that are computed at the first read and may throw there.
 * The later groups push the same values through the binary, JSON and text forms, comparing exact
 * bytes, messages and failure positions. The helpers near the top build small records for all of
 * these, mostly over Unit, so that the two numbers alone decide the outcome.
 */
#include "tabulon/test/types.hpp"

#include <algorithm>  // std::max
#include <atomic>     // std::atomic
#include <cmath>      // std::nextafter
#include <compare>    // std::weak_ordering
#include <cstdint>    // std::uint8_t, std::int64_t
#include <limits>     // std::numeric_limits
#include <string>     // std::string
#include <thread>     // std::thread
#include <vector>     // std::vector

#include "tabulon/binary.hpp"
#include "tabulon/distribution/chi_squared.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"

#include "test_util.hpp"

namespace {

using namespace tabulon::test::types;
// Inside a test body `Test` names the GoogleTest fixture.
template <class D>
using Outcome = tabulon::test::types::Test<D>;
using tabulon::Error;
using tabulon::distribution::chi_squared::ChiSquared;
using tabulon::distribution::chi_squared::chiSquared;
using tabulon::types::mkPValue;
using tabulon::types::PValue;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

// Serves both as a statistic, which the record accepts, and as a p-value, which the binary reader
// must refuse.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Compared character for character with what the binary and JSON readers report, so the wording
// has to follow the library's message exactly.
constexpr const char* kMkPValue = "Tabulon.Types.mkPValue: probability is out if [0,1] range";

// The p-value goes through mkPValue, so a p outside 0 … 1 throws here, before a record exists.
// Tests of bad p-values therefore start from encoded bytes or JSON text instead.
Outcome<Unit> unit_test(double p, double s) { return Outcome<Unit>(mkPValue(p), s, Unit{}); }

// A distribution whose three-way order is an int, for the last step of the
// record order.
struct Rank {
  int r;
  friend bool operator==(const Rank&, const Rank&) = default;
  // Defaulted over an int, this yields std::strong_ordering, which converts to the
  // std::weak_ordering that the record comparison is checked against.
  friend auto operator<=>(const Rank&, const Rank&) = default;
};

// Lets a test set all three fields independently, so that a later field can point the opposite way
// from an earlier one.
Outcome<Rank> ranked(double p, double s, int r) { return Outcome<Rank>(mkPValue(p), s, Rank{r}); }

// ---------------------------------------------------------------------------
// Verdicts

TEST(TestTypes, SignificantOfBool) {
  EXPECT_EQ(significant(true), TestResult::Significant);
  EXPECT_EQ(significant(false), TestResult::NotSignificant);
}

// The rule is p ≤ threshold, with no tolerance. The rows sit on the boundary and one representable
// step away from it, where a rounded comparison or a strict < would give the other verdict.
TEST(TestTypes, IsSignificantAtAndBelowThePValue) {
  struct Row {
    double threshold, p;
    TestResult expected;
  };
  // 5e-324 is the smallest positive double: even that p is above a threshold of 0, so a zero
  // threshold accepts p = 0 alone.
  const Row rows[] = {
      {0.05, 0.05, TestResult::Significant},  // equality is significant
      {0.0, 0.0, TestResult::Significant},
      {1.0, 1.0, TestResult::Significant},
      {std::nextafter(0.05, 0.0), 0.05, TestResult::NotSignificant},  // one ulp below
      {std::nextafter(1.0, 0.0), 1.0, TestResult::NotSignificant},
      {0.0, 5e-324, TestResult::NotSignificant},
      {0.5, 0.01, TestResult::Significant},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.threshold);
    EXPECT_EQ(isSignificant(mkPValue(r.threshold), unit_test(r.p, 7.0)), r.expected);
  }
}

TEST(TestTypes, IsSignificantReadsNeitherStatisticNorDistribution) {
  // Both unread parts are traps: chiSquared(0) throws as soon as the distribution is computed, and
  // any comparison with the NaN statistic is false. The verdict has to come from 0.01 ≤ 0.05
  // alone.
  const auto t = Outcome<ChiSquared>::deferred(mkPValue(0.01), kNaN, [] { return chiSquared(0); });
  EXPECT_EQ(isSignificant(mkPValue(0.05), t), TestResult::Significant);
}

TEST(TestTypes, VariantsAreOrderedByDeclaration) {
  // Significant is the smaller value here, yet its binary form is 0x01 against 0x00 for
  // NotSignificant. Order and encoding are separate rules, so neither can be derived from the
  // other.
  EXPECT_LT(TestResult::Significant, TestResult::NotSignificant);
  EXPECT_LT(PositionTest::SamplesDiffer, PositionTest::AGreater);
  EXPECT_LT(PositionTest::AGreater, PositionTest::BGreater);
  EXPECT_EQ(std::max({PositionTest::AGreater, PositionTest::BGreater, PositionTest::SamplesDiffer}),
            PositionTest::BGreater);
}

// ---------------------------------------------------------------------------
// Equality and order of Test

TEST(TestTypes, EqualityIsFieldWiseIEEE) {
  // Fields compare as IEEE doubles, not as bit patterns. Zeros of either sign are therefore equal,
  // which is why tests that care about the sign of a zero use EXPECT_BITS instead.
  EXPECT_EQ(unit_test(0.5, 2.0), unit_test(0.5, 2.0));
  EXPECT_EQ(unit_test(0.0, 2.0), unit_test(-0.0, 2.0));  // +0 equals −0
  EXPECT_EQ(unit_test(0.5, 0.0), unit_test(0.5, -0.0));
  EXPECT_NE(unit_test(0.5, 2.0), unit_test(0.25, 2.0));
  EXPECT_NE(unit_test(0.5, 2.0), unit_test(0.5, 3.0));
  EXPECT_NE(ranked(0.5, 2.0, 1), ranked(0.5, 2.0, 2));
  const auto x = unit_test(0.5, kNaN);
  // Both operators are called directly, since != has to be the negation of == even where a record
  // differs from itself.
  EXPECT_FALSE(x == x);  // a NaN statistic is not equal to itself
  EXPECT_TRUE(x != x);
}

TEST(TestTypes, EqualityReadsTheDistributionOnlyWhenTheNumbersAgree) {
  // Building this record succeeds; chiSquared(-2) throws when the distribution is first needed.
  const auto failing =
      Outcome<ChiSquared>::deferred(mkPValue(0.5), 1.0, [] { return chiSquared(-2); });
  const Outcome<ChiSquared> other(mkPValue(0.25), 1.0, chiSquared(2));
  // The p-values 0.5 and 0.25 already differ, so the comparison ends before it reaches the failing
  // distribution.
  EXPECT_FALSE(failing == other);
  const Outcome<ChiSquared> same_numbers(mkPValue(0.5), 1.0, chiSquared(2));
  // Here p and the statistic agree, so == has to read the distribution, and the error leaves
  // through the operator itself.
  EXPECT_THROW_MSG((void)(failing == same_numbers), Error,
                   "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got -2");
}

TEST(TestTypes, OrderIsLexicographic) {
  struct Row {
    Outcome<Rank> x, y;
    bool less;
    std::weak_ordering cmp;
  };
  // In each deciding row the later fields point the other way or are equal: 0.1 against 0.2 wins
  // although its statistic is 9 against 1. A comparison in the wrong field order would fail.
  const Row rows[] = {
      // The p-value decides whatever follows.
      {ranked(0.1, 9.0, 9), ranked(0.2, 1.0, 1), true, std::weak_ordering::less},
      {ranked(0.2, 1.0, 1), ranked(0.1, 9.0, 9), false, std::weak_ordering::greater},
      // Then the statistic.
      {ranked(0.1, 1.0, 9), ranked(0.1, 2.0, 1), true, std::weak_ordering::less},
      {ranked(0.1, 3.0, 1), ranked(0.1, 2.0, 9), false, std::weak_ordering::greater},
      // Then the distribution.
      {ranked(0.1, 1.0, 1), ranked(0.1, 1.0, 2), true, std::weak_ordering::less},
      {ranked(0.1, 1.0, 2), ranked(0.1, 1.0, 2), false, std::weak_ordering::equivalent},
      // A NaN statistic on either side stops at "not less" / greater.
      {ranked(0.1, kNaN, 1), ranked(0.1, 1.0, 2), false, std::weak_ordering::greater},
      {ranked(0.1, 1.0, 1), ranked(0.1, kNaN, 2), false, std::weak_ordering::greater},
  };
  // The four relational operators all follow from "less": x >= y is expected to be !(x < y). For
  // the NaN rows that makes >= true although IEEE comparison of the statistics would say false,
  // and it agrees with the greater that <=> gives.
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.x.testStatistics()));
    EXPECT_EQ(r.x < r.y, r.less);
    EXPECT_EQ(r.y > r.x, r.less);
    EXPECT_EQ(r.x >= r.y, !r.less);
    EXPECT_EQ(r.y <= r.x, !r.less);
    EXPECT_EQ(r.x <=> r.y, r.cmp);
  }
}

// A NaN statistic makes the operators disagree: x <= x holds, x == x does not, and x <=> x says
// greater. Code that sorts or searches such records can't count on the usual laws of an order.
TEST(TestTypes, NaNStatisticAgainstItself) {
  const auto x = unit_test(0.5, kNaN);
  EXPECT_FALSE(x < x);
  EXPECT_FALSE(x > x);
  EXPECT_TRUE(x <= x);
  EXPECT_TRUE(x >= x);
  EXPECT_EQ(x <=> x, std::weak_ordering::greater);
}

// The calls are unqualified and reach the library's own max and min. On a tie std::max would
// return its first argument, while this max returns the second.
TEST(TestTypes, MaxAndMinFollowTheStrictOrder) {
  const auto a = ranked(0.1, 1.0, 1), b = ranked(0.2, 1.0, 1);
  EXPECT_EQ(max(a, b), b);
  EXPECT_EQ(max(b, a), b);
  EXPECT_EQ(min(a, b), a);
  EXPECT_EQ(min(b, a), a);
  // Neither less than the other: max gives the second, min the first.
  const auto n1 = ranked(0.1, kNaN, 1), n2 = ranked(0.1, kNaN, 2);
  // The rank is compared rather than the record, because a record with a NaN statistic is unequal
  // even to itself and EXPECT_EQ on it would fail.
  EXPECT_EQ(max(n1, n2).testDistribution().r, 2);
  EXPECT_EQ(min(n1, n2).testDistribution().r, 1);
}

// ---------------------------------------------------------------------------
// Deferred distributions, fmap and replaceDistribution

TEST(TestTypes, DeferredFailureSurfacesAtTheRead) {
  // Creating the record and reading its two numbers must not run the function; the bad N.D.F.
  // comes to light when the distribution is asked for.
  const auto t = Outcome<ChiSquared>::deferred(mkPValue(0.25), 3.5, [] { return chiSquared(0); });
  EXPECT_BITS(0.25, t.testSignificance().pValue());
  EXPECT_BITS(3.5, t.testStatistics());
  const char* msg = "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got 0";
  EXPECT_THROW_MSG((void)t.testDistribution(), Error, msg);
  // A first failure must not leave the record looking computed, so the second read has to give the
  // same error and message.
  EXPECT_THROW_MSG((void)t.testDistribution(), Error, msg);  // and at every later read
}

TEST(TestTypes, DeferredIsComputedOnceAcrossCopiesAndThreads) {
  // Atomic because the function runs on whichever thread reads first, while the main thread also
  // reads the counter.
  std::atomic<int> calls = 0;
  const auto t = Outcome<ChiSquared>::deferred(mkPValue(0.5), 1.0, [&calls] {
    ++calls;
    return chiSquared(4);
  });
  // Copies share one pending computation. Making eight of them must not start it, which the zero
  // count on the next line confirms.
  std::vector<Outcome<ChiSquared>> copies(8, t);
  EXPECT_EQ(calls, 0);
  std::vector<std::thread> threads;
  std::atomic<int> fours = 0;
  for (const auto& c : copies) {
    // Each thread holds a reference into the vector, so the vector must stay alive and unresized
    // until the joins below.
    threads.emplace_back([&c, &fours] {
      if (c.testDistribution().chiSquaredNDF() == 4) ++fours;
    });
  }
  // The counters are final only after every thread has been joined, so the checks on them come
  // afterwards.
  for (auto& th : threads) th.join();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(fours, 8);
  // The original was not read by any thread, but it has to give the value its copies obtained.
  EXPECT_EQ(t.testDistribution(), chiSquared(4));
}

TEST(TestTypes, AssignedDeferredRecordsShareOneComputation) {
  // Assignment shares the computation of the record assigned and lets go of
  // the one it replaces, which never runs.
  int calls = 0;
  auto a = Outcome<ChiSquared>::deferred(mkPValue(0.5), 1.0, [&calls] {
    ++calls;
    return chiSquared(4);
  });
  // Adding 100 instead of 1 makes a stray run easy to tell: the final count would be 101 rather
  // than 1.
  auto b = Outcome<ChiSquared>::deferred(mkPValue(0.5), 1.0, [&calls] {
    calls += 100;
    return chiSquared(5);
  });
  b = a;
  // Assigning through a reference makes b = same a self-assignment that compilers are less likely
  // to warn about. It must not drop the shared computation that b now holds.
  const auto& same = b;
  b = same;
  EXPECT_EQ(b.testDistribution(), chiSquared(4));
  EXPECT_EQ(a.testDistribution(), chiSquared(4));
  EXPECT_EQ(calls, 1);
}

TEST(TestTypes, FmapKeepsTheNumbersAndDefersF) {
  int calls = 0;
  // The statistic is −0.0 so that the bit comparison below can notice a sign lost while the record
  // is rebuilt.
  const Outcome<ChiSquared> t(mkPValue(0.125), -0.0, chiSquared(3));
  const auto u = fmap(
      [&calls](const ChiSquared& d) {
        ++calls;
        return d.chiSquaredNDF() * 2;
      },
      t);
  // The new record takes its distribution type from what f returns, here the 64-bit N.D.F.
  // doubled. The const comes from the declaration of u.
  static_assert(std::is_same_v<decltype(u), const Outcome<std::int64_t>>);
  EXPECT_EQ(calls, 0);
  EXPECT_BITS(0.125, u.testSignificance().pValue());
  EXPECT_BITS(-0.0, u.testStatistics());
  EXPECT_EQ(u.testDistribution(), 6);
  // The second read must reuse the stored 6 (3 · 2); the count of 1 below shows that f was not
  // called again.
  EXPECT_EQ(u.testDistribution(), 6);
  EXPECT_EQ(calls, 1);

  // f negates the N.D.F., so it fails with −3. The call to fmap itself still succeeds, and the
  // numbers stay readable until the distribution is read.
  const auto failing = fmap([](const ChiSquared& d) { return chiSquared(-d.chiSquaredNDF()); }, t);
  EXPECT_BITS(0.125, failing.testSignificance().pValue());
  EXPECT_THROW_MSG((void)failing.testDistribution(), Error,
                   "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got -3");
}

TEST(TestTypes, ReplaceDistributionNeverReadsTheOldOne) {
  // The old distribution would throw if touched, so a working result proves that it was discarded
  // unread.
  const auto bad =
      Outcome<ChiSquared>::deferred(mkPValue(1.0), kNaN, [] { return chiSquared(-1); });
  const auto good = replaceDistribution(chiSquared(2), bad);
  EXPECT_BITS(1.0, good.testSignificance().pValue());
  EXPECT_BITS(kNaN, good.testStatistics());
  EXPECT_EQ(good.testDistribution(), chiSquared(2));
  // The replacement may have another type, which changes the type of the record.
  const auto unit = replaceDistribution(Unit{}, bad);
  EXPECT_EQ(unit.testDistribution(), Unit{});
}

// ---------------------------------------------------------------------------
// Binary form

Bytes hex(std::initializer_list<int> xs) {
  Bytes b;
  for (int x : xs) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

// Joins the parts in order with nothing between them, as the encoder lays out fields, so an
// expected record can be put together from its pieces.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Worked by hand: 0.05 = 0x199999999999A·2^-57 and 2.5 = 0x14000000000000·2^-51, each a
// large-integer mantissa (01, sign 01, count 7, bytes least significant first) and an
// 8-byte exponent.
const Bytes kPointZeroFive =
    hex({0x01, 0x01, 0,    0,    0,    0,    0,    0,    0,    0x07, 0x9a, 0x99, 0x99,
         0x99, 0x99, 0x99, 0x19, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xc7});
// Reading the bytes: tag 01, sign 01, an eight-byte count of 7 with the highest byte first, seven
// mantissa bytes with the lowest first, then the exponent with the highest byte first. Its last
// byte 0xcd is 205 − 256 = −51. In all 1 + 1 + 8 + 7 + 8 = 25 bytes.
const Bytes kTwoAndAHalf =
    hex({0x01, 0x01, 0, 0,    0,    0,    0,    0,    0,    0x07, 0,    0,   0,
         0,    0,    0, 0x14, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xcd});

TEST(TestTypesBinary, WorkedBytes) {
  using tabulon::binary::encode;
  const Bytes test_bytes = encode(unit_test(0.05, 2.5));
  // Two numbers of 25 bytes each; Unit adds no bytes.
  EXPECT_EQ(test_bytes.size(), 50u);
  EXPECT_EQ(test_bytes, cat({kPointZeroFive, kTwoAndAHalf}));
  // A verdict takes one byte like a Bool, while a PositionTest takes eight, its index with the
  // highest byte first.
  EXPECT_EQ(encode(TestResult::Significant), hex({0x01}));
  EXPECT_EQ(encode(TestResult::NotSignificant), hex({0x00}));
  EXPECT_EQ(encode(PositionTest::AGreater), hex({0, 0, 0, 0, 0, 0, 0, 1}));
  // A vector is an eight-byte element count followed by the elements, here 2, then the indices 0
  // and 2.
  EXPECT_EQ(encode(std::vector{PositionTest::SamplesDiffer, PositionTest::BGreater}),
            hex({0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
  // 8 bytes of count and 3 · 8 of elements make 32.
  EXPECT_EQ(encode(std::vector(3, PositionTest::AGreater)).size(), 32u);
  EXPECT_EQ(encode(std::vector<TestResult>{}), Bytes(8, 0));
  // A distribution follows the two numbers in its own form.
  EXPECT_EQ(encode(Outcome<ChiSquared>(mkPValue(0.05), 2.5, chiSquared(3))),
            cat({kPointZeroFive, kTwoAndAHalf, hex({0, 0, 0, 0, 0, 0, 0, 3})}));
}

TEST(TestTypesBinary, RoundTrips) {
  using tabulon::binary::decode;
  using tabulon::binary::encode;
  // The negative statistic sends the sign of the mantissa through the round trip, which the worked
  // bytes above do not cover.
  const auto t = unit_test(0.05, -2.5);
  EXPECT_EQ(*decode<Outcome<Unit>>(encode(t)), t);
  const Outcome<ChiSquared> c(mkPValue(1.0), 1e300, chiSquared(7));
  EXPECT_EQ(*decode<Outcome<ChiSquared>>(encode(c)), c);
  const std::vector ps{PositionTest::BGreater, PositionTest::SamplesDiffer, PositionTest::AGreater};
  EXPECT_EQ(*decode<std::vector<PositionTest>>(encode(ps)), ps);
  const std::vector rs{TestResult::NotSignificant, TestResult::Significant};
  EXPECT_EQ(*decode<std::vector<TestResult>>(encode(rs)), rs);
  const std::vector ts{t, unit_test(0.0, 1.0)};
  // Records in a vector follow one another without separators, so each decode must stop exactly
  // where the next record begins.
  EXPECT_EQ(*decode<std::vector<Outcome<Unit>>>(encode(ts)), ts);
}

TEST(TestTypesBinary, TestOverUnitReadsNothingAfterTheStatistic) {
  // The two extra bytes belong to no field. If reading Unit consumed anything, the reported length
  // would exceed 50.
  const Bytes b = cat({kPointZeroFive, kTwoAndAHalf, hex({0xAB, 0xCD})});
  const auto r = tabulon::binary::decodePrefix<Outcome<Unit>>(b);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second, 50u);
}

TEST(TestTypesBinary, PValueCheckedBeforeTheStatistic) {
  using tabulon::binary::decode;
  using tabulon::binary::encode;
  using tabulon::binary::Failure;
  // 0 and 1 are accepted.
  EXPECT_TRUE(decode<Outcome<Unit>>(cat({encode(0.0), kTwoAndAHalf})));
  EXPECT_TRUE(decode<Outcome<Unit>>(cat({encode(1.0), kTwoAndAHalf})));
  // The nearest doubles outside fail after the 25 or so bytes of p alone, even
  // with no statistic behind them.
  for (double p : {-5e-324, std::nextafter(1.0, 2.0), kNaN}) {
    SCOPED_TRACE(p);
    const Bytes pb = encode(p);
    // The failure offset is the number of bytes used by p. It is taken from the encoding itself,
    // not fixed at 25, because the length can vary with the value.
    EXPECT_EQ(decode<Outcome<Unit>>(pb).error(), (Failure{kMkPValue, pb.size()}));
    // A valid statistic behind p must leave both message and offset unchanged, or the check would
    // be happening too late.
    EXPECT_EQ(decode<Outcome<Unit>>(cat({pb, kTwoAndAHalf})).error(),
              (Failure{kMkPValue, pb.size()}));
  }
}

TEST(TestTypesBinary, Failures) {
  using tabulon::binary::decode;
  using tabulon::binary::encode;
  using tabulon::binary::Failure;
  struct Row {
    std::int64_t code;
    bool ok;
  };
  // The codes just outside 0 … 2 are refused, and so is the smallest int64. Its low 32 bits are
  // all zero, so narrowing the code before the check would turn it into a valid 0.
  for (const Row& r : {Row{0, true}, Row{1, true}, Row{2, true}, Row{3, false}, Row{-1, false},
                       Row{std::numeric_limits<std::int64_t>::min(), false}}) {
    SCOPED_TRACE(r.code);
    const auto p = decode<PositionTest>(encode(r.code));
    if (r.ok) {
      EXPECT_EQ(static_cast<std::int64_t>(*p), r.code);
    } else {
      // The offset is 8 because the whole code is read before it is judged. The bad Bool byte
      // further down is reported at 0, its own start.
      EXPECT_EQ(p.error(), (Failure{"Invalid PositionTest", 8}));
    }
  }
  EXPECT_EQ(*decode<PositionTest>(encode(std::int64_t{2})), PositionTest::BGreater);
  EXPECT_EQ(decode<TestResult>(hex({0x02})).error(), (Failure{"Could not map value 2 to Bool", 0}));
  EXPECT_EQ(decode<TestResult>(Bytes{}).error().message, "not enough bytes");
  EXPECT_EQ(decode<PositionTest>(hex({0, 0, 0})).error().message, "not enough bytes");
  // The input ends after p, so the failure points at byte 25, where the statistic should begin.
  EXPECT_EQ(decode<Outcome<Unit>>(kPointZeroFive).error(), (Failure{"not enough bytes", 25}));
  // Both numbers are valid here; the N.D.F. of 0 is refused with the same message that chiSquared
  // gives when called directly.
  EXPECT_EQ(
      decode<Outcome<ChiSquared>>(cat({kPointZeroFive, kTwoAndAHalf, encode(std::int64_t{0})}))
          .error()
          .message,
      "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got 0");
}

// ---------------------------------------------------------------------------
// JSON form

TEST(TestTypesJson, Writes) {
  using tabulon::json::toJson;
  // Unit is written as an empty array. Comparing parsed values instead of text leaves the order of
  // the members out of the check.
  EXPECT_EQ(toJson(unit_test(0.05, 2.5)),
            Json::parse(R"({"testSignificance":0.05,"testStatistics":2.5,"testDistribution":[]})"));
  EXPECT_EQ(toJson(Outcome<ChiSquared>(mkPValue(1.0), -1.0, chiSquared(2))),
            Json::parse(R"({"testSignificance":1.0,"testStatistics":-1.0,
                            "testDistribution":{"chiSquaredNDF":2}})"));
  EXPECT_EQ(toJson(TestResult::NotSignificant), Json("NotSignificant"));
  EXPECT_EQ(toJson(std::vector{PositionTest::SamplesDiffer, PositionTest::AGreater,
                               PositionTest::BGreater}),
            Json::parse(R"(["SamplesDiffer","AGreater","BGreater"])"));
  // Checked as text to make sure that an empty vector gives an empty array and not a JSON null.
  EXPECT_EQ(toJson(std::vector<TestResult>{}).dump(), "[]");
}

TEST(TestTypesJson, ReadsMembersInAnyOrderAndIgnoresOthers) {
  using tabulon::json::fromJson;
  const auto want = unit_test(0.05, 2.5);
  // The members come in declaration order, reversed, and mixed with unknown keys. All three texts
  // must give the same record.
  for (const char* text :
       {R"({"testSignificance":0.05,"testStatistics":2.5,"testDistribution":[]})",
        R"({"testDistribution":[],"testStatistics":2.5,"testSignificance":0.05})",
        R"({"x":1,"testStatistics":2.5,"testSignificance":0.05,"testDistribution":[],"y":[]})"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(*fromJson<Outcome<Unit>>(Json::parse(text)), want);
  }
  // Both ends of the range are valid p-values in JSON too.
  for (double p : {0.0, 1.0}) {
    EXPECT_TRUE(fromJson<Outcome<Unit>>(Json{
        {"testSignificance", p}, {"testStatistics", 1.0}, {"testDistribution", Json::array()}}));
  }
}

TEST(TestTypesJson, TestFailures) {
  using tabulon::json::Failure;
  using tabulon::json::fromJson;
  // Missing keys and a wrong JSON type are reported with this context in the message, while a bad
  // p-value carries mkPValue's message and the member's path.
  const std::string ctx = "Tabulon.Test.Types.Test(Test)";
  struct Row {
    const char* text;
    Failure failure;
  };
  // The last row holds the right values in the right order but as an array: fields are found by
  // name, not by position.
  const Row rows[] = {
      {R"({"testSignificance":1.5,"testStatistics":2.5,"testDistribution":[]})",
       Failure(kMkPValue, {std::string("testSignificance")})},
      {R"({"testStatistics":2.5,"testDistribution":[]})",
       Failure("parsing " + ctx + " failed, key \"testSignificance\" not found")},
      {R"({"testSignificance":0.5,"testDistribution":[]})",
       Failure("parsing " + ctx + " failed, key \"testStatistics\" not found")},
      {R"([0.5, 2.5, []])",
       Failure("parsing " + ctx + " failed, expected Object, but encountered Array")},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(fromJson<Outcome<Unit>>(Json::parse(r.text)).error(), r.failure);
  }
  // The distribution's own failure, at its member.
  const auto bad = fromJson<Outcome<ChiSquared>>(Json::parse(
      R"({"testSignificance":0.5,"testStatistics":2.5,"testDistribution":{"chiSquaredNDF":0}})"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(),
            "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got 0");
  // The path stops at the distribution object and does not go on to chiSquaredNDF.
  EXPECT_EQ(bad.error().where(), "$.testDistribution");
}

TEST(TestTypesJson, VariantNamesMatchByteForByte) {
  using tabulon::json::fromJson;
  EXPECT_EQ(*fromJson<TestResult>(Json("Significant")), TestResult::Significant);
  EXPECT_EQ(*fromJson<TestResult>(Json("NotSignificant")), TestResult::NotSignificant);
  EXPECT_EQ(*fromJson<PositionTest>(Json("BGreater")), PositionTest::BGreater);
  // Differences in case or surrounding spaces are enough to refuse a name; nothing is trimmed or
  // folded.
  for (const char* s : {"significant", "SIGNIFICANT", " Significant", "Significant ", ""}) {
    SCOPED_TRACE(s);
    const auto r = fromJson<TestResult>(Json(s));
    ASSERT_FALSE(r);
    // Looks for the type's name alone, so the rest of this message may change without breaking the
    // test.
    EXPECT_NE(r.error().message().find("Tabulon.Test.Types.TestResult"), std::string::npos);
  }
  const auto p = fromJson<PositionTest>(Json(1));
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().message(),
            "parsing Tabulon.Test.Types.PositionTest failed, expected String, but encountered "
            "Number");
  EXPECT_EQ(fromJson<std::vector<PositionTest>>(Json("AGreater")).error().message(),
            "parsing [] failed, expected Array, but encountered String");
  // The second element is the unknown name, and indices in the path count from zero.
  const auto at = fromJson<std::vector<PositionTest>>(Json::parse(R"(["AGreater","CGreater"])"));
  ASSERT_FALSE(at);
  EXPECT_EQ(at.error().where(), "$[1]");
}

// ---------------------------------------------------------------------------
// Text form (written only)

TEST(TestTypesText, Writes) {
  using tabulon::text::show;
  EXPECT_EQ(show(unit_test(0.05, 2.5)),
            "Test {testSignificance = mkPValue 0.05, testStatistics = 2.5, testDistribution = ()}");
  EXPECT_EQ(
      show(unit_test(0.05, -0.5)),
      "Test {testSignificance = mkPValue 0.05, testStatistics = -0.5, testDistribution = ()}");
  // The second argument is the precedence of the surrounding context. At 11 the record gets
  // parentheses, at 10 just below it does not. A negative statistic stays bare either way, as it
  // stands after an equals sign.
  EXPECT_EQ(show(unit_test(0.05, -0.5), 11),
            "(Test {testSignificance = mkPValue 0.05, testStatistics = -0.5, testDistribution = "
            "()})");
  EXPECT_EQ(show(Outcome<ChiSquared>(mkPValue(1.0), 0.0, chiSquared(3)), 10),
            "Test {testSignificance = mkPValue 1.0, testStatistics = 0.0, testDistribution = "
            "chiSquared 3}");
  // A name without arguments needs no parentheses in any context, unlike the record.
  for (int prec : {0, 6, 7, 10, 11, 12}) {
    EXPECT_EQ(show(PositionTest::AGreater, prec), "AGreater");
    EXPECT_EQ(show(TestResult::Significant, prec), "Significant");
  }
  EXPECT_EQ(show(std::vector<TestResult>{}), "[]");
  // Elements are separated by a comma with no space, while the fields of a record are separated by
  // a comma and a space.
  EXPECT_EQ(show(std::vector{TestResult::Significant, TestResult::NotSignificant}),
            "[Significant,NotSignificant]");
  EXPECT_EQ(show(std::vector{PositionTest::SamplesDiffer, PositionTest::BGreater}),
            "[SamplesDiffer,BGreater]");
}

}  // namespace
