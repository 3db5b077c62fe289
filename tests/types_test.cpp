/*
 * Checks confidence levels, p-values and the error types built on them, from construction through
 * arithmetic to three stored forms: bytes, JSON and text. A level is held as its significance, one
 * minus the confidence, and that number is what the stored forms carry. Reading repeats the range
 * check on levels and p-values, while distances and limits pass unchecked. The byte and JSON
 * readers report a failure with a message and a position, the text reader just returns nothing.
 * Helper templates for round trips and for damaged bytes run the same checks over many types.
 */
#include "tabulon/types.hpp"

#include <cmath>    // std::nextafter
#include <compare>  // std::weak_ordering
#include <cstdint>  // std::uint8_t
#include <limits>   // std::numeric_limits
#include <string>   // std::string
#include <vector>   // std::vector

#include "tabulon/binary.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"

#include "test_util.hpp"

namespace {

using namespace tabulon::types;
using tabulon::Error;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kAboveOne = std::nextafter(1.0, 2.0);  // 1.0000000000000002

// Written out here and not taken from the library, so that a changed text is noticed. mkCL has its
// own message, while reading a level from bytes or JSON gives the mkPValCL one, as the stored
// number is a significance.
constexpr const char* kMkCL = "Tabulon.Types.mkCL: probability is out if [0,1] range";
constexpr const char* kMkCLSig = "Tabulon.Types.mkPValCL: probability is out if [0,1] range";
constexpr const char* kMkPValue = "Tabulon.Types.mkPValue: probability is out if [0,1] range";

// ---------------------------------------------------------------------------
// CL and PValue

TEST(CL, FromConfidenceRoundsTheSubtraction) {
  struct Row {
    double confidence, significance;
  };
  // 1 − p in double arithmetic.
  constexpr Row rows[] = {
      {0.95, 0.050000000000000044},
      {0.9, 0.09999999999999998},
      {0.99, 0.010000000000000009},
      {1.0, 0.0},  // certainty
      {0.0, 1.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.confidence);
    EXPECT_BITS(r.significance, mkCL(r.confidence).significanceLevel());
    EXPECT_BITS(r.significance, significanceLevel(*mkCLE(r.confidence)));
  }
}

TEST(CL, RejectsOutOfRange) {
  // NaN makes both p < 0 and p > 1 false, so a test written that way would let it in. kAboveOne is
  // the next double after 1 and shows that the upper bound has no slack.
  for (double p : {kNaN, -0.5, kAboveOne, kInf, -kInf}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(mkCLE(p).has_value());
    EXPECT_THROW_MSG(mkCL(p), Error, kMkCL);
    EXPECT_FALSE(mkCLFromSignificanceE(p).has_value());
    EXPECT_THROW_MSG(mkCLFromSignificance(p), Error, kMkCLSig);
    EXPECT_FALSE(mkPValueE(p).has_value());
    EXPECT_THROW_MSG(mkPValue(p), Error, kMkPValue);
  }
  // errMkCL holds the text for a bad significance, not the one that mkCL throws for a bad
  // confidence.
  EXPECT_EQ(errMkCL, kMkCLSig);
  EXPECT_EQ(errMkPValue, kMkPValue);
}

TEST(CL, FromSignificanceKeepsTheNumber) {
  // The significance is kept as given, down to the sign of zero. The confidence is derived from it
  // as one minus that number: 0.25 gives 0.75.
  const auto cl = mkCLFromSignificance(-0.0);
  EXPECT_BITS(-0.0, cl.significanceLevel());
  EXPECT_BITS(1.0, confidenceLevel(cl));
  EXPECT_BITS(0.25, mkCLFromSignificance(0.25).significanceLevel());
  EXPECT_BITS(0.75, mkCLFromSignificance(0.25).confidenceLevel());
  EXPECT_BITS(1.0, significanceLevel(mkCLFromSignificance(1.0)));
}

TEST(CL, NamedLevelsAreTheNearestDoubles) {
  // The named levels hold 0.1, 0.05 and 0.01 directly. Going through mkCL would give
  // 0.09999999999999998 for 90%, which is a different level.
  EXPECT_BITS(0.1, cl90.significanceLevel());
  EXPECT_BITS(0.05, cl95.significanceLevel());
  EXPECT_BITS(0.01, cl99.significanceLevel());
  EXPECT_BITS(0.1f, cl90Of<float>().significanceLevel());
  EXPECT_BITS(0.05f, cl95Of<float>().significanceLevel());
  static_assert(cl95 == mkCLFromSignificance(0.05));
}

TEST(CL, OrderedByConfidence) {
  // Greater confidence means smaller significance, so the order runs against the stored number.
  // mkCL(0.95) holds 0.050000000000000044, a little more than 0.05, and therefore ranks below
  // cl95.
  EXPECT_NE(mkCL(0.95), cl95);
  EXPECT_LT(mkCL(0.95), cl95);
  // 1 − 0.9 rounds below 0.1: the greater confidence.
  EXPECT_GT(mkCL(0.9), cl90);
  EXPECT_LT(mkCL(0.99), cl99);
  EXPECT_LT(cl90, cl95);
  EXPECT_LT(cl95, cl99);
  EXPECT_LE(cl95, cl99);
  EXPECT_LE(cl95, cl95);
  EXPECT_GT(cl99, cl95);
  EXPECT_GE(cl99, cl95);
  EXPECT_GE(cl99, cl99);
  EXPECT_FALSE(cl95 < cl95);
  EXPECT_EQ(cl95 <=> cl95, std::weak_ordering::equivalent);
  EXPECT_EQ(cl95 <=> cl99, std::weak_ordering::less);
  EXPECT_EQ(cl99 <=> cl95, std::weak_ordering::greater);
  EXPECT_EQ(max(cl95, cl99), cl99);
  EXPECT_EQ(max(cl99, cl95), cl99);
  EXPECT_EQ(min(cl95, cl99), cl95);
  EXPECT_EQ(min(cl99, cl95), cl95);
  // Signed zeros are equal; the number's minimum keeps the first.
  const auto neg = mkCLFromSignificance(-0.0);
  const auto pos = mkCLFromSignificance(0.0);
  EXPECT_EQ(neg, pos);
  // On a tie max returns its first argument and min its second. == cannot see this with zeros of
  // opposite sign, so the bits are compared.
  EXPECT_BITS(-0.0, max(neg, pos).significanceLevel());
  EXPECT_BITS(0.0, max(pos, neg).significanceLevel());
  EXPECT_BITS(0.0, min(neg, pos).significanceLevel());
  EXPECT_BITS(-0.0, min(pos, neg).significanceLevel());
}

TEST(PValue, PlainOrder) {
  EXPECT_BITS(0.0, mkPValue(0.0).pValue());
  EXPECT_BITS(1.0, pValue(mkPValue(1.0)));
  EXPECT_BITS(-0.0, mkPValue(-0.0).pValue());
  // Here the smaller number is the smaller value, the reverse of the order of levels.
  const auto a = mkPValue(0.01), b = mkPValue(0.05);
  EXPECT_LT(a, b);
  EXPECT_LE(a, b);
  EXPECT_GT(b, a);
  EXPECT_NE(a, b);
  EXPECT_EQ(a, mkPValue(0.01));
  EXPECT_EQ(max(a, b), b);
  EXPECT_EQ(min(a, b), a);
  EXPECT_EQ(max(b, a), b);
  EXPECT_EQ(min(b, a), a);
}

// ---------------------------------------------------------------------------
// n-sigma

// Reference values: R 4.x, 2*pnorm(-n) and pnorm(-n), printed with 17 digits.
// Relative tolerance 2.5e-15: the rounded argument n/√2 is amplified by the
// slope of log erfc (about 2n/√2), on top of erfc's own error.
TEST(NSigma, MatchesTheNormalTails) {
  struct Row {
    double n, twoSided, oneSided;
  };
  // A 0 in the table means that no reference is given for that side, and the loop skips it.
  constexpr Row rows[] = {
      {1.0, 3.1731050786291409e-01, 1.5865525393145705e-01},
      {2.0, 4.5500263896358424e-02, 0},
      {3.0, 2.6997960632601892e-03, 0},
      {5.0, 0, 2.8665157187919391e-07},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    if (r.twoSided != 0) {
      // The tolerance is relative because the tails get tiny: at 5 sigma the value is about
      // 2.9e-7, and an absolute bound that suits 1 sigma would say little about it.
      EXPECT_NEAR(r.twoSided, nSigma(r.n).significanceLevel(), 2.5e-15 * r.twoSided);
    }
    if (r.oneSided != 0) {
      EXPECT_NEAR(r.oneSided, nSigma1(r.n).significanceLevel(), 2.5e-15 * r.oneSided);
    }
  }
  EXPECT_BITS(0.0, nSigma(kInf).significanceLevel());
  EXPECT_BITS(0.0, nSigma1(kInf).significanceLevel());
  // Twice the one-sided significance, exactly.
  EXPECT_BITS(2 * nSigma1(1.5).significanceLevel(), nSigma(1.5).significanceLevel());
}

// Reference values: R 4.x, -qnorm(a/2) and -qnorm(a), 17 digits. Relative
// tolerance 1e-14: Boost.Math's inverse erfc stands in for R's qnorm.
TEST(NSigma, BackFromLevels) {
  struct Row {
    CL<double> cl;
    double twoSided, oneSided;
  };
  // The one-sided value for cl95 equals the two-sided one for cl90: 0.05 in one tail is the same
  // cut as 0.1 shared by two. Again 0 means no reference.
  const Row rows[] = {
      {cl95, 1.9599639845400538, 1.6448536269514726},
      {cl90, 1.6448536269514726, 0},
      {cl99, 2.5758293035488999, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cl.significanceLevel());
    EXPECT_NEAR(r.twoSided, getNSigma(r.cl), 1e-14 * r.twoSided);
    if (r.oneSided != 0) {
      EXPECT_NEAR(r.oneSided, getNSigma1(r.cl), 1e-14 * r.oneSided);
    }
  }
  // Significance 0 needs an infinite distance on either scale. Significance 1 tells the two apart:
  // two tails cover everything at 0 sigma, a single tail only at −∞.
  const auto certain = mkCL(1.0);
  EXPECT_BITS(kInf, getNSigma(certain));
  EXPECT_BITS(kInf, getNSigma1(certain));
  const auto none = mkCL(0.0);
  // The sign of this zero is pinned as well. nSigma refuses zero, so this result cannot be fed
  // back, and the round trips below start at 0.5.
  EXPECT_BITS(-0.0, getNSigma(none));
  EXPECT_BITS(-kInf, getNSigma1(none));
  for (double n : {0.5, 1.0, 2.0, 3.0, 5.0}) {
    SCOPED_TRACE(n);
    EXPECT_NEAR(n, getNSigma(nSigma(n)), 1e-13 * n);
    EXPECT_NEAR(n, getNSigma1(nSigma1(n)), 1e-13 * n);
  }
}

TEST(NSigma, RejectsNonPositive) {
  // Zero of either sign is out, and NaN must be refused even though n <= 0 is false for it. Each
  // function puts its own name in the message.
  for (double n : {0.0, -0.0, -1.0, kNaN, -kInf}) {
    SCOPED_TRACE(n);
    EXPECT_THROW_MSG(nSigma(n), Error, "Tabulon.Extra.Error.nSigma: non-positive number of sigma");
    EXPECT_THROW_MSG(nSigma1(n), Error,
                     "Tabulon.Extra.Error.nSigma1: non-positive number of sigma");
  }
}

// ---------------------------------------------------------------------------
// Error kinds, estimates and Scale

TEST(Scale, NormalErrTakesTheAbsoluteFactor) {
  EXPECT_EQ(scale(-3.0, NormalErr(2.0)), NormalErr(6.0));
  EXPECT_EQ(scale(3.0, NormalErr(2.0)), NormalErr(6.0));
  // The factor loses its sign before the product: −0.0·2 would be −0.0, while |−0.0|·2 is +0.0.
  EXPECT_BITS(0.0, scale(-0.0, NormalErr(2.0)).normalError());
}

TEST(Scale, ConfIntMirrorsForNegativeFactors) {
  // 1 is the distance down and 2 the distance up. A negative factor turns the axis round, so the
  // two change places: −3 gives 3·2 = 6 down and 3·1 = 3 up.
  const ConfInt<double> ci(1, 2, cl95);
  EXPECT_EQ(scale(3.0, ci), ConfInt<double>(3, 6, cl95));
  EXPECT_EQ(scale(-3.0, ci), ConfInt<double>(6, 3, cl95));
  EXPECT_EQ(scale(0.0, ci), ConfInt<double>(0, 0, cl95));
  // NaN takes the mirroring branch; the distances become NaN.
  const auto nan = scale(kNaN, ci);
  EXPECT_BITS(kNaN, nan.confIntLDX());
  EXPECT_EQ(nan.confIntCL(), cl95);
}

TEST(Scale, EstimateScalesPointAndError) {
  // 10 with 1 down and 2 up spans 9 to 12. Scaled by −1 it must span −12 to −9, which holds only
  // if the point changes sign and the distances swap.
  const auto est = estimateFromErr(10.0, {1.0, 2.0}, cl95);
  const auto mirrored = scale(-1.0, est);
  EXPECT_EQ(mirrored, Estimate<ConfInt>(-10, ConfInt<double>(2, 1, cl95)));
  EXPECT_EQ(confidenceInterval(mirrored), (std::pair{-12.0, -9.0}));
  EXPECT_EQ(confidenceInterval(est), (std::pair{9.0, 12.0}));
  // The absolute value is taken of the factor, not of the product, so a negative error stays
  // negative.
  EXPECT_EQ(scale(2.0, estimateNormErr(1.5, -0.25)), estimateNormErr(3.0, -0.5));
}

TEST(Estimate, FromIntervalAndViews) {
  const auto est = estimateFromInterval(5.0, {4.0, 7.0}, cl95);
  EXPECT_EQ(est, estimateFromErr(5.0, {1.0, 2.0}, cl95));
  EXPECT_EQ(confidenceInterval(est), (std::pair{4.0, 7.0}));
  EXPECT_EQ(asymErrors(est), (std::pair{1.0, 2.0}));
  // Bounds on the wrong side are kept as they are.
  const auto odd = estimateFromInterval(5.0, {6.0, 7.0}, cl95);
  // A lower bound above the point gives 5 − 6 = −1, neither refused nor clipped to 0.
  EXPECT_BITS(-1.0, odd.estError().confIntLDX());
  EXPECT_EQ(asymErrors(odd), (std::pair{-1.0, 2.0}));
}

TEST(Estimate, EqualityIsFieldwise) {
  const auto a = estimateFromErr(1.0, {0.5, 0.5}, mkCL(0.95));
  const auto b = estimateFromErr(1.0, {0.5, 0.5}, cl95);
  EXPECT_NE(a, b);
  EXPECT_EQ(b, estimateFromErr(1.0, {0.5, 0.5}, cl95));
  EXPECT_EQ(UpperLimit(7.8, cl95), UpperLimit(7.8, cl95));
  EXPECT_NE(UpperLimit(7.8, cl95), UpperLimit(7.8, cl99));
  EXPECT_NE(LowerLimit(0.62, cl99), LowerLimit(0.63, cl99));
  // Members compare as plain doubles do: the two zeros are equal and NaN differs from itself. A
  // value that holds NaN can therefore not go through the round-trip helpers below, which end in
  // ==.
  EXPECT_EQ(NormalErr(0.0), NormalErr(-0.0));
  EXPECT_NE(NormalErr(kNaN), NormalErr(kNaN));
  const Estimate<LowerLimit> ll(1.0, LowerLimit(0.62, cl99));
  EXPECT_BITS(0.62, ll.estError().lowerLimit());
  EXPECT_EQ(ll.estError().llConfidenceLevel(), cl99);
  const Estimate<UpperLimit> ul(1.0, UpperLimit(7.8, cl95));
  EXPECT_BITS(7.8, ul.estError().upperLimit());
  EXPECT_EQ(ul.estError().ulConfidenceLevel(), cl95);
}

// ---------------------------------------------------------------------------
// Binary form

// A double as the binary form writes it: mantissa (large integer form, sign,
// seven bytes least significant first), then the exponent.
const Bytes kOne = {0x01, 0x01, 0,    0,    0,    0,    0,    0,    0,    0x07, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC};
// 0.05 is 0x1999999999999A·2^-57. After the form byte and the sign byte come eight bytes with the
// length 7, the seven mantissa bytes in reverse order, and the exponent as an eight-byte two's
// complement number whose last byte 0xC7 belongs to −57. That makes 1 + 1 + 8 + 7 + 8 = 25 bytes,
// the step in which many failure positions below advance.
const Bytes kTwentieth = {0x01, 0x01, 0,    0,    0,    0,    0,    0,    0,
                          0x07, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0x19, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC7};
// Zero is shorter, 13 bytes instead of 25, so positions that follow a zero in a list shift
// accordingly.
const Bytes kZero(13, 0x00);

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Gives the bytes of numbers that the checked types would refuse, such as −0.5 or NaN, to feed
// their decoders.
Bytes bytes_of(double x) { return tabulon::binary::encode(x); }

TEST(Binary, WorkedBytes) {
  using tabulon::binary::encode;
  // The types add no bytes of their own: a p-value or a level is written as its number, and a
  // compound type as its members one after the other.
  EXPECT_EQ(encode(mkPValue(1.0)), kOne);
  EXPECT_EQ(encode(cl95), kTwentieth);
  EXPECT_EQ(encode(mkPValue(0.0)), kZero);
  // 1 − 0.95: m = 7205759403792800, e = −57.
  EXPECT_EQ(encode(mkCL(0.95)),
            (Bytes{0x01, 0x01, 0,    0,    0,    0,    0,    0,    0,    0x07, 0xA0, 0x99, 0x99,
                   0x99, 0x99, 0x99, 0x19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC7}));
  // −2.5: m = −5629499534213120, e = −51.
  EXPECT_EQ(encode(NormalErr(-2.5)),
            (Bytes{0x01, 0xFF, 0,    0,    0,    0,    0,    0,    0,    0x07, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCD}));
  // A list starts with its length in eight bytes, most significant first, unlike the mantissa.
  EXPECT_EQ(encode(std::vector{mkPValue(0.0), mkPValue(1.0)}),
            cat({{0, 0, 0, 0, 0, 0, 0, 2}, kZero, kOne}));
  EXPECT_EQ(encode(estimateNormErr(1.0, 0.05)), cat({kOne, kTwentieth}));
  EXPECT_EQ(encode(estimateFromErr(1.0, {1.0, 1.0}, cl95)), cat({kOne, kOne, kOne, kTwentieth}));
  EXPECT_EQ(encode(estimateFromErr(-3.0, {0.5, 7.25}, mkCL(0.95))).size(), 100u);
  EXPECT_EQ(encode(cl95), encode(0.05));
  EXPECT_EQ(encode(UpperLimit(1.0, cl95)), cat({kOne, kTwentieth}));
  EXPECT_EQ(encode(LowerLimit(0.0, cl95)), cat({kZero, kTwentieth}));
}

// Asserts success before looking at the value, so a failed decode ends with its message and is not
// dereferenced. == cannot see the sign of zero, which this form loses; a test of its own covers
// that.
template <class T>
void expect_binary_round_trip(const T& x) {
  auto back = tabulon::binary::decode<T>(tabulon::binary::encode(x));
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(*back, x);
}

TEST(Binary, RoundTrips) {
  expect_binary_round_trip(cl95);
  expect_binary_round_trip(mkCL(0.95));
  expect_binary_round_trip(cl99);
  expect_binary_round_trip(mkPValue(0.3));
  expect_binary_round_trip(NormalErr(-0.25));
  expect_binary_round_trip(ConfInt<double>(-1.0, 2.5e-300, mkCL(0.9)));
  expect_binary_round_trip(UpperLimit(7.8, cl95));
  expect_binary_round_trip(LowerLimit(-0.62, cl99));
  expect_binary_round_trip(estimateFromInterval(12.5, {11.0, 14.75}, cl90));
  expect_binary_round_trip(estimateNormErr(3.5, 0.25));
  expect_binary_round_trip(Estimate<UpperLimit>(1.0, UpperLimit(2.0, cl95)));
  expect_binary_round_trip(Estimate<LowerLimit>(1.0, LowerLimit(0.5, cl99)));
  expect_binary_round_trip(std::vector{cl90, cl95, mkCL(0.95)});
  expect_binary_round_trip(std::vector<PValue<double>>{});
  // Still told apart after the trip.
  EXPECT_NE(*tabulon::binary::decode<CL<double>>(tabulon::binary::encode(mkCL(0.95))), cl95);
}

TEST(Binary, NegativeZeroReadsAsZero) {
  const auto bytes = tabulon::binary::encode(mkCLFromSignificance(-0.0));
  // The mantissa of −0.0 is the integer 0, which has no sign, so the bytes are those of 0.0.
  EXPECT_EQ(bytes, kZero);
  EXPECT_BITS(0.0, tabulon::binary::decode<CL<double>>(bytes)->significanceLevel());
}

TEST(Binary, RangeChecksOnReading) {
  using tabulon::binary::decode;
  using tabulon::binary::Failure;
  // 1.5: m = 6755399441055744 (0x18000000000000), e = −52.
  const Bytes oneAndAHalf = {0x01, 0x01, 0,    0,    0,    0,    0,    0,    0,
                             0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC};
  // Confirms the hand-written bytes first, so that the failures below come from the range check
  // and not from a slip in the literal.
  EXPECT_EQ(bytes_of(1.5), oneAndAHalf);
  // The second member counts the bytes read up to the failure. The check needs the complete
  // number, so it is 25 and not 0.
  EXPECT_EQ(decode<PValue<double>>(oneAndAHalf).error(), (Failure{kMkPValue, 25}));
  EXPECT_EQ(decode<CL<double>>(oneAndAHalf).error(), (Failure{kMkCLSig, 25}));
  EXPECT_EQ(decode<CL<double>>(bytes_of(-0.5)).error(), (Failure{kMkCLSig, 25}));
  EXPECT_EQ(decode<CL<double>>(bytes_of(kNaN)).error().message, kMkCLSig);
  // The level is checked, the distances are not.
  const Bytes badLevel = cat({bytes_of(-1), bytes_of(-2), bytes_of(kAboveOne)});
  // The third number is the bad one, so 3·25 = 75 bytes are gone; with the point of an estimate in
  // front it is 100.
  EXPECT_EQ(decode<ConfInt<double>>(badLevel).error(), (Failure{kMkCLSig, 75}));
  EXPECT_EQ(decode<Estimate<ConfInt>>(cat({kOne, badLevel})).error(), (Failure{kMkCLSig, 100}));
  EXPECT_EQ(decode<UpperLimit<double>>(cat({kOne, oneAndAHalf})).error(), (Failure{kMkCLSig, 50}));
  EXPECT_EQ(decode<LowerLimit<double>>(cat({kOne, oneAndAHalf})).error(), (Failure{kMkCLSig, 50}));
  EXPECT_EQ(*decode<ConfInt<double>>(cat({bytes_of(-1), bytes_of(-2), kOne})),
            ConfInt<double>(-1, -2, mkCLFromSignificance(1.0)));
  // A p-value list fails at its first bad element.
  EXPECT_EQ(decode<std::vector<PValue<double>>>(cat({{0, 0, 0, 0, 0, 0, 0, 2}, kOne, oneAndAHalf}))
                .error(),
            (Failure{kMkPValue, 58}));
  // No check on a normal error.
  EXPECT_EQ(*decode<NormalErr<double>>(bytes_of(-1.5)), NormalErr(-1.5));
}

TEST(Binary, TruncatedInput) {
  using tabulon::binary::decode;
  // The cuts fall before the form byte, after the form byte, in the length, in the mantissa, and
  // one byte before the end of the exponent.
  for (std::size_t n : {0, 1, 5, 12, 24}) {
    SCOPED_TRACE(n);
    const Bytes cut(kOne.begin(), kOne.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(decode<PValue<double>>(cut).error().message, "not enough bytes");
  }
  const Bytes halfEstimate = cat({kOne, kOne, kOne});
  EXPECT_EQ(decode<Estimate<ConfInt>>(halfEstimate).error().message, "not enough bytes");
}

// A list is read element by element for as long as its count says: a count
// that the input cannot back, a negative one included, runs into the end of
// the input, unless an element's own check fails first.
TEST(Binary, ListCountsThatTheInputCannotBack) {
  using tabulon::binary::decode;
  using tabulon::binary::Failure;
  const Bytes oneAndAHalf = bytes_of(1.5);
  struct Row {
    const char* what;
    Bytes bytes;
    Failure failure;
  };
  // The position is 8 for the count plus the elements read: two of 25 bytes give 58, one gives 33,
  // and 25 + 13 with a zero gives 46. Setting aside memory for the announced count would ask for
  // far more than exists at 2^60, so storage has to grow with the elements actually read.
  const Row rows[] = {
      {"count 2^63 - 256",
       cat({{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, kOne, kOne}),
       {"not enough bytes", 58}},
      {"count 256", cat({{0, 0, 0, 0, 0, 0, 1, 0}, kOne, kOne}), {"not enough bytes", 58}},
      {"count 2^60", cat({{0x10, 0, 0, 0, 0, 0, 0, 0}, kOne}), {"not enough bytes", 33}},
      {"count -1",
       cat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kOne, kZero}),
       {"not enough bytes", 46}},
      {"count -1, nothing after it", Bytes(8, 0xFF), {"not enough bytes", 8}},
      {"count 10, a bad second element",
       cat({{0, 0, 0, 0, 0, 0, 0, 10}, kOne, oneAndAHalf}),
       {kMkCLSig, 58}},
      {"count -1, a bad second element",
       cat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, kOne, oneAndAHalf, kOne}),
       {kMkCLSig, 58}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(decode<std::vector<CL<double>>>(row.bytes).error(), row.failure);
  }
  // The count is −2. The first estimate takes 50 bytes and the second finds its point but no
  // error, so reading stops at 8 + 75 = 83.
  EXPECT_EQ(decode<std::vector<Estimate<NormalErr>>>(
                cat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, kOne, kOne, kOne}))
                .error(),
            (Failure{"not enough bytes", 83}));
}

// Every prefix and every one-byte corruption of valid encodings gives a
// value or a failure, never an exception, and never claims more bytes than
// it was given.
template <class T>
void expect_total_decoder(const Bytes& valid) {
  // Takes either outcome, as damaged bytes can still spell a valid value; what counts is that
  // nothing is thrown and that a failure reports no more bytes than there are.
  auto check = [](const Bytes& b) {
    EXPECT_NO_THROW({
      const auto r = tabulon::binary::decode<T>(b);
      if (!r) {
        EXPECT_LE(r.error().consumed, b.size());
      }
    });
  };
  for (std::size_t n = 0; n <= valid.size(); ++n) {
    check(Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n)));
  }
  for (std::size_t i = 0; i < valid.size(); ++i) {
    // These values hit the places where a byte decides something: form and sign bytes can be 0x00
    // or 0x01, and 0x7F, 0x80 or 0xFF in the leading byte of a length or count gives a huge or
    // negative number.
    for (std::uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      Bytes b = valid;
      b[i] = v;
      check(b);
    }
  }
}

TEST(Binary, BadInputNeverThrows) {
  using tabulon::binary::encode;
  expect_total_decoder<std::vector<Estimate<ConfInt>>>(
      encode(std::vector{estimateFromErr(1.0, {0.5, 2.0}, cl95)}));
  // The second estimate is made of zeros, which brings in the short number form besides the long
  // one.
  expect_total_decoder<std::vector<Estimate<NormalErr>>>(
      encode(std::vector{estimateNormErr(-1.0, 0.5), estimateNormErr(0.0, 0.0)}));
  expect_total_decoder<std::vector<PValue<double>>>(encode(std::vector{mkPValue(0.5)}));
  expect_total_decoder<UpperLimit<double>>(encode(UpperLimit(3.0, cl90)));
  expect_total_decoder<LowerLimit<double>>(encode(LowerLimit(3.0, cl90)));
}

TEST(Binary, AnySignByteButOneIsNegative) {
  Bytes minusOne = kOne;
  // Byte 1 is the sign. The number reads as −1.0, so a p-value made of the same bytes fails on its
  // range, not on its format.
  minusOne[1] = 0x02;
  EXPECT_EQ(*tabulon::binary::decode<NormalErr<double>>(minusOne), NormalErr(-1.0));
  EXPECT_EQ(tabulon::binary::decode<PValue<double>>(minusOne).error().message, kMkPValue);
}

// ---------------------------------------------------------------------------
// JSON form

TEST(Json, Writes) {
  using tabulon::json::toJson;
  // A level becomes a bare number, the significance, so 90% confidence is written as 0.1.
  EXPECT_EQ(toJson(cl90), Json(0.1));
  EXPECT_EQ(toJson(cl95), Json(0.05));
  EXPECT_EQ(toJson(cl99), Json(0.01));
  EXPECT_EQ(toJson(cl95).dump(), "0.05");
  EXPECT_EQ(toJson(mkCL(0.95)).dump(), "0.050000000000000044");
  EXPECT_EQ(toJson(mkPValue(0.03)), Json(0.03));
  EXPECT_EQ(toJson(NormalErr(0.25)), Json::parse(R"({"normalError": 0.25})"));
  EXPECT_EQ(toJson(ConfInt<double>(1.5, 2.25, cl90)),
            Json::parse(R"({"confIntLDX": 1.5, "confIntUDX": 2.25, "confIntCL": 0.1})"));
  EXPECT_EQ(toJson(UpperLimit(7.8, cl95)),
            Json::parse(R"({"upperLimit": 7.8, "ulConfidenceLevel": 0.05})"));
  EXPECT_EQ(toJson(LowerLimit(0.62, cl99)),
            Json::parse(R"({"lowerLimit": 0.62, "llConfidenceLevel": 0.01})"));
  EXPECT_EQ(toJson(estimateNormErr(3.5, 0.25)),
            Json::parse(R"({"estPoint": 3.5, "estError": {"normalError": 0.25}})"));
  EXPECT_EQ(toJson(estimateFromErr(12.5, {1.5, 2.25}, cl90)),
            Json::parse(R"({"estPoint": 12.5, "estError":
                {"confIntLDX": 1.5, "confIntUDX": 2.25, "confIntCL": 0.1}})"));
  EXPECT_EQ(toJson(std::vector{mkPValue(0.5), mkPValue(0.01)}).dump(), "[0.5,0.01]");
  EXPECT_EQ(toJson(std::vector<PValue<double>>{}).dump(), "[]");
}

// Goes through dumped text and back through the parser, so that the digits written for a number
// are tested along with the member names.
template <class T>
void expect_json_round_trip(const T& x) {
  auto back = tabulon::json::fromJson<T>(Json::parse(tabulon::json::toJson(x).dump()));
  ASSERT_TRUE(back.has_value()) << back.error().what();
  EXPECT_EQ(*back, x);
}

TEST(Json, RoundTrips) {
  expect_json_round_trip(cl95);
  expect_json_round_trip(mkCL(0.95));
  expect_json_round_trip(mkPValue(1.0));
  expect_json_round_trip(NormalErr(-0.25));
  expect_json_round_trip(ConfInt<double>(1.5, 2.25, cl90));
  expect_json_round_trip(UpperLimit(7.8, cl95));
  expect_json_round_trip(LowerLimit(0.62, cl99));
  expect_json_round_trip(estimateFromErr(12.5, {1.5, 2.25}, mkCL(0.9)));
  expect_json_round_trip(estimateNormErr(3.5, 0.25));
  expect_json_round_trip(Estimate<LowerLimit>(-1.0, LowerLimit(-3.0, cl90)));
  expect_json_round_trip(std::vector{cl99, cl90});
  const auto cl = tabulon::json::fromJson<CL<double>>(Json(0.01));
  EXPECT_EQ(*cl, cl99);
}

TEST(Json, ReadsLevelsAsSignificance) {
  using tabulon::json::fromJson;
  // 0.95 is taken as a significance, not as 95% confidence, and being in range it raises no
  // failure.
  EXPECT_BITS(0.95, fromJson<CL<double>>(Json(0.95))->significanceLevel());
  // Both bounds are in range, for both types, as integers and as doubles.
  for (const Json& j : {Json(0), Json(1), Json(0.0), Json(1.0), Json::parse("-0.0")}) {
    SCOPED_TRACE(j.dump());
    // The expected value comes from the parsed JSON itself, so integers are covered by the same
    // comparison, and a zero must keep the sign it was parsed with.
    const double x = j.get<double>();
    EXPECT_BITS(x, fromJson<CL<double>>(j)->significanceLevel());
    EXPECT_BITS(x, fromJson<PValue<double>>(j)->pValue());
  }
  EXPECT_EQ(*fromJson<CL<double>>(Json(0.1)), cl90);
}

TEST(Json, RangeFailures) {
  using tabulon::json::Failure;
  using tabulon::json::fromJson;
  for (double x : {kAboveOne, -0.5}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(fromJson<CL<double>>(Json(x)).error(), Failure(kMkCLSig));
    EXPECT_EQ(fromJson<PValue<double>>(Json(x)).error(), Failure(kMkPValue));
  }
  // The string NaN is treated as a number here: the failure is the one for the range, not one for
  // a wrong kind. An ordinary number in quotes is refused as well, see further down.
  EXPECT_EQ(fromJson<CL<double>>(Json("NaN")).error(), Failure(kMkCLSig));
  const Json ci = Json::parse(R"({"confIntLDX": 1, "confIntUDX": 2, "confIntCL": 1.5})");
  // The second part of a failure is the path to the bad member, outermost key first: inside an
  // estimate, estError comes before confIntCL.
  EXPECT_EQ(fromJson<ConfInt<double>>(ci).error(), Failure(kMkCLSig, {"confIntCL"}));
  const Json est = {{"estPoint", 1}, {"estError", ci}};
  EXPECT_EQ(fromJson<Estimate<ConfInt>>(est).error(), Failure(kMkCLSig, {"estError", "confIntCL"}));
  EXPECT_EQ(
      fromJson<UpperLimit<double>>(Json::parse(R"({"upperLimit": 1, "ulConfidenceLevel": -1})"))
          .error(),
      Failure(kMkCLSig, {"ulConfidenceLevel"}));
  EXPECT_EQ(
      fromJson<LowerLimit<double>>(Json::parse(R"({"lowerLimit": 1, "llConfidenceLevel": 2})"))
          .error(),
      Failure(kMkCLSig, {"llConfidenceLevel"}));
  EXPECT_EQ(fromJson<std::vector<PValue<double>>>(Json::parse("[0.5, 2]")).error(),
            Failure(kMkPValue, {std::size_t{1}}));
}

TEST(Json, NoChecksBetweenMembers) {
  using tabulon::json::fromJson;
  EXPECT_EQ(*fromJson<ConfInt<double>>(
                Json::parse(R"({"confIntLDX": -1, "confIntUDX": 2, "confIntCL": 0.05})")),
            ConfInt<double>(-1, 2, cl95));
  EXPECT_EQ(*fromJson<NormalErr<double>>(Json::parse(R"({"normalError": -0.25})")),
            NormalErr(-0.25));
  // Other keys are ignored, order does not matter.
  EXPECT_EQ(*fromJson<ConfInt<double>>(Json::parse(
                R"({"confIntCL": 0.05, "extra": "x", "confIntUDX": 2, "confIntLDX": 1})")),
            ConfInt<double>(1, 2, cl95));
  // 3 would be out of range as a level, but a normal error has no member confIntCL, so the value
  // is not looked at.
  EXPECT_EQ(*fromJson<Estimate<NormalErr>>(
                Json::parse(R"({"estPoint": 1, "estError": {"normalError": 2, "confIntCL": 3}})")),
            estimateNormErr(1.0, 2.0));
}

TEST(Json, MissingMembersAndWrongKinds) {
  using tabulon::json::Failure;
  using tabulon::json::fromJson;
  using tabulon::json::missingKey;
  using tabulon::json::typeMismatch;
  const std::string ci = "Tabulon.Types.ConfInt(ConfInt)";
  EXPECT_EQ(fromJson<ConfInt<double>>(Json::parse(R"({"confIntLDX": 1, "confIntUDX": 2})")).error(),
            missingKey(ci, "confIntCL"));
  // Two members are missing here, and the first in the order of the type is reported.
  EXPECT_EQ(fromJson<ConfInt<double>>(Json::parse(R"({"confIntUDX": 2})")).error(),
            missingKey(ci, "confIntLDX"));
  const Json mixed = Json::parse(
      R"({"estPoint": 1, "estError": {"confIntLDX": 1, "confIntUDX": 2, "confIntCL": 0.05}})");
  auto wrongKind = missingKey("Tabulon.Types.NormalErr(NormalErr)", "normalError");
  // The failure arises inside the error object; inKey then adds the key under which the enclosing
  // estimate holds it.
  wrongKind.inKey("estError");
  EXPECT_EQ(fromJson<Estimate<NormalErr>>(mixed).error(), wrongKind);
  EXPECT_NE(missingKey(ci, "confIntCL").message().find("confIntCL"), std::string::npos);
  for (const Json& j : {Json(1.5), Json::array(), Json("ConfInt")}) {
    SCOPED_TRACE(j.dump());
    EXPECT_EQ(fromJson<ConfInt<double>>(j).error(), typeMismatch(ci, "Object", j));
    // The estimate fails on its own kind before its error type comes into play, so the name in the
    // message is that of Estimate.
    EXPECT_EQ(fromJson<Estimate<UpperLimit>>(j).error(),
              typeMismatch("Tabulon.Types.Estimate(Estimate)", "Object", j));
  }
  EXPECT_EQ(fromJson<UpperLimit<double>>(Json(1)).error(),
            typeMismatch("Tabulon.Types.UpperLimit(UpperLimit)", "Object", Json(1)));
  EXPECT_EQ(fromJson<LowerLimit<double>>(Json(1)).error(),
            typeMismatch("Tabulon.Types.LowerLimit(LowerLimit)", "Object", Json(1)));
  EXPECT_EQ(fromJson<std::vector<CL<double>>>(Json(0.5)).error(),
            typeMismatch("[]", "Array", Json(0.5)));
  EXPECT_TRUE(fromJson<std::vector<CL<double>>>(Json::array())->empty());
  // A string is not a number, for a level as for a distance.
  EXPECT_FALSE(fromJson<CL<double>>(Json("0.5")).has_value());
  EXPECT_EQ(fromJson<NormalErr<double>>(Json::parse(R"({"normalError": "x"})")).error().path(),
            (std::vector<tabulon::json::PathElement>{"normalError"}));
}

// ---------------------------------------------------------------------------
// Text form

TEST(Text, Writes) {
  using tabulon::text::show;
  // Levels and p-values are written as the call that rebuilds them, the other types as a name with
  // fields in braces.
  EXPECT_EQ(show(cl95), "mkCLFromSignificance 0.05");
  EXPECT_EQ(show(mkCL(0.95)), "mkCLFromSignificance 0.050000000000000044");
  EXPECT_EQ(show(mkPValue(0.5)), "mkPValue 0.5");
  // The argument of a call is written at a high precedence, so its minus needs parentheses. A
  // field after an equals sign is not, as normalError = -0.25 below shows.
  EXPECT_EQ(show(mkPValue(-0.0)), "mkPValue (-0.0)");
  EXPECT_EQ(show(mkCLFromSignificance(-0.0)), "mkCLFromSignificance (-0.0)");
  EXPECT_EQ(show(estimateFromErr(1.5, {0.5, 0.75}, mkCLFromSignificance(0.25))),
            "Estimate {estPoint = 1.5, estError = ConfInt {confIntLDX = 0.5, confIntUDX = 0.75, "
            "confIntCL = mkCLFromSignificance 0.25}}");
  EXPECT_EQ(show(NormalErr(-0.25)), "NormalErr {normalError = -0.25}");
  EXPECT_EQ(show(estimateNormErr(-3.5, 0.25)),
            "Estimate {estPoint = -3.5, estError = NormalErr {normalError = 0.25}}");
  EXPECT_EQ(show(UpperLimit(7.8, cl95)),
            "UpperLimit {upperLimit = 7.8, ulConfidenceLevel = mkCLFromSignificance 0.05}");
  EXPECT_EQ(show(LowerLimit(-0.62, cl99)),
            "LowerLimit {lowerLimit = -0.62, llConfidenceLevel = mkCLFromSignificance 0.01}");
  EXPECT_EQ(show(std::vector{mkPValue(0.5), mkPValue(0.1)}), "[mkPValue 0.5,mkPValue 0.1]");
  EXPECT_EQ(show(std::vector<CL<double>>{}), "[]");
  // At precedence 11 every form is enclosed.
  EXPECT_EQ(show(cl95, 11), "(mkCLFromSignificance 0.05)");
  EXPECT_EQ(show(mkPValue(0.5), 11), "(mkPValue 0.5)");
  EXPECT_EQ(show(NormalErr(1.0), 11), "(NormalErr {normalError = 1.0})");
  EXPECT_EQ(show(estimateNormErr(1.0, 2.0), 11),
            "(Estimate {estPoint = 1.0, estError = NormalErr {normalError = 2.0}})");
  // 10 still goes without parentheses, 11 is the first precedence that adds them.
  EXPECT_EQ(show(NormalErr(1.0), 10), "NormalErr {normalError = 1.0}");
  struct Row {
    std::string at0, at11;
  };
  const Row rows[] = {
      {show(ConfInt<double>(-1.0, 2.0, cl90)), show(ConfInt<double>(-1.0, 2.0, cl90), 11)},
      {show(UpperLimit(-7.8, cl95)), show(UpperLimit(-7.8, cl95), 11)},
      {show(LowerLimit(0.62, cl99)), show(LowerLimit(0.62, cl99), 11)},
      {show(mkCL(0.95)), show(mkCL(0.95), 11)},
  };
  EXPECT_EQ(rows[0].at0,
            "ConfInt {confIntLDX = -1.0, confIntUDX = 2.0, confIntCL = mkCLFromSignificance 0.1}");
  EXPECT_EQ(rows[1].at0,
            "UpperLimit {upperLimit = -7.8, ulConfidenceLevel = mkCLFromSignificance 0.05}");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.at0);
    EXPECT_EQ(r.at11, "(" + r.at0 + ")");
  }
}

template <class T>
void expect_text_round_trip(const T& x) {
  const std::string text = tabulon::text::show(x);
  SCOPED_TRACE(text);
  auto back = tabulon::text::read<T>(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, x);
}

TEST(Text, RoundTrips) {
  expect_text_round_trip(cl95);
  expect_text_round_trip(mkCL(0.95));
  expect_text_round_trip(mkPValue(1e-300));
  expect_text_round_trip(NormalErr(-0.25));
  expect_text_round_trip(ConfInt<double>(-1.5, 2.25, cl90));
  expect_text_round_trip(UpperLimit(-7.8, cl95));
  expect_text_round_trip(LowerLimit(0.62, mkCL(0.99)));
  expect_text_round_trip(estimateFromErr(1.5, {0.5, 0.75}, mkCLFromSignificance(0.25)));
  expect_text_round_trip(estimateNormErr(3.5, 0.25));
  expect_text_round_trip(Estimate<UpperLimit>(1.0, UpperLimit(2.0, cl99)));
  expect_text_round_trip(std::vector{mkPValue(0.5), mkPValue(0.1)});
  EXPECT_NE(*tabulon::text::read<CL<double>>(tabulon::text::show(mkCL(0.95))), cl95);
  const auto zero = tabulon::text::read<PValue<double>>("mkPValue (-0.0)");
  // Text keeps the sign of zero, unlike the byte form.
  EXPECT_BITS(-0.0, zero->pValue());
}

TEST(Text, RangeChecksRejectTheText) {
  using tabulon::text::read;
  for (const char* t : {"mkCLFromSignificance 1.5", "mkCLFromSignificance (-0.5)",
                        "mkCLFromSignificance NaN", "mkCLFromSignificance 1.0000000000000002"}) {
    SCOPED_TRACE(t);
    EXPECT_FALSE(read<CL<double>>(t).has_value());
  }
  EXPECT_FALSE(read<PValue<double>>("mkPValue 2.0").has_value());
  EXPECT_FALSE(read<PValue<double>>("mkPValue NaN").has_value());
  // A bad level inside a field makes the whole record unreadable.
  EXPECT_FALSE(
      read<ConfInt<double>>(
          "ConfInt {confIntLDX = 1.0, confIntUDX = 2.0, confIntCL = mkCLFromSignificance 1.5}")
          .has_value());
  EXPECT_EQ(
      *read<ConfInt<double>>(
          "ConfInt {confIntLDX = -1.0, confIntUDX = 2.0, confIntCL = mkCLFromSignificance 0.05}"),
      ConfInt<double>(-1, 2, cl95));
}

TEST(Text, ReadingIsLenientAboutSpaceAndParentheses) {
  using tabulon::text::read;
  EXPECT_EQ(*read<CL<double>>("  ((mkCLFromSignificance   0.05 ))  "), cl95);
  EXPECT_EQ(*read<PValue<double>>("mkPValue ((0.5))"), mkPValue(0.5));
  // Line breaks and tabs count as space, space around braces, commas and equals signs is optional,
  // and a field value may stand in parentheses.
  EXPECT_EQ(
      *read<Estimate<ConfInt>>("Estimate{estPoint=1.5,estError=(ConfInt\n{ confIntLDX =\t0.5 ,"
                               "confIntUDX = 0.75, confIntCL = (mkCLFromSignificance 0.25)})}"),
      estimateFromErr(1.5, {0.5, 0.75}, mkCLFromSignificance(0.25)));
  // Whole numbers without a point are accepted for doubles, both as a field and as the argument of
  // a call.
  EXPECT_EQ(*read<LowerLimit<double>>("(LowerLimit {lowerLimit = 5, llConfidenceLevel = "
                                      "mkCLFromSignificance 1})"),
            LowerLimit(5.0, mkCLFromSignificance(1.0)));
  // Fields in another order, missing or extra fields are not accepted.
  EXPECT_FALSE(read<UpperLimit<double>>(
                   "UpperLimit {ulConfidenceLevel = mkCLFromSignificance 0.05, upperLimit = 1.0}")
                   .has_value());
  EXPECT_FALSE(read<UpperLimit<double>>("UpperLimit {upperLimit = 1.0}").has_value());
  EXPECT_FALSE(
      read<NormalErr<double>>("NormalErr {normalError = 1.0, normalError = 1.0}").has_value());
  EXPECT_FALSE(read<NormalErr<double>>("NormalErr 1.0").has_value());
  // mkCL exists as a function but is not a written form. Its argument is a confidence, while the
  // text form holds the significance.
  EXPECT_FALSE(read<CL<double>>("mkCL 0.95").has_value());
  EXPECT_FALSE(read<CL<double>>("mkPValue 0.05").has_value());
  EXPECT_FALSE(read<CL<double>>("mkCLFromSignificance 0.05 0.05").has_value());
}

TEST(Text, PrecedenceOfReading) {
  using tabulon::text::readPrefix;
  // At 11 a record form may stand bare, a function-call form may not.
  EXPECT_TRUE(readPrefix<NormalErr<double>>("NormalErr {normalError = 1.0}", 11).has_value());
  // Record forms may stand bare up to 11, one step further than show leaves them bare, so the
  // reader takes more than the writer produces.
  EXPECT_FALSE(readPrefix<NormalErr<double>>("NormalErr {normalError = 1.0}", 12).has_value());
  EXPECT_FALSE(readPrefix<CL<double>>("mkCLFromSignificance 0.05", 11).has_value());
  EXPECT_FALSE(readPrefix<PValue<double>>("mkPValue 0.05", 11).has_value());
  EXPECT_TRUE(readPrefix<CL<double>>("mkCLFromSignificance 0.05", 10).has_value());
  EXPECT_EQ(readPrefix<PValue<double>>("(mkPValue 0.05) rest", 11)->first, mkPValue(0.05));
  EXPECT_EQ(readPrefix<PValue<double>>("(mkPValue 0.05) rest", 11)->second, " rest");
  struct Row {
    const char* text;
    bool bare11, accepted0;
  };
  // Bare record forms stand at 11, bare function-call forms do not; the
  // parenthesised forms stand everywhere.
  const Row rows[] = {
      {"ConfInt {confIntLDX = 1.0, confIntUDX = 2.0, confIntCL = mkCLFromSignificance 0.1}", true,
       true},
      {"UpperLimit {upperLimit = 1.0, ulConfidenceLevel = mkCLFromSignificance 0.1}", true, true},
      {"LowerLimit {lowerLimit = 1.0, llConfidenceLevel = (mkCLFromSignificance 0.1)}", true, true},
      {"Estimate {estPoint = 1.0, estError = NormalErr {normalError = 2.0}}", true, true},
      {"mkCLFromSignificance 0.1", false, true},
      {"mkPValue 0.1", false, true},
  };
  // True if one of the six types can read a prefix of the text. Each row starts with a name that
  // belongs to one type, so the attempts for the other types fail on that first word.
  auto accepted = [](const std::string& text, int prec) {
    return readPrefix<ConfInt<double>>(text, prec).has_value() ||
           readPrefix<UpperLimit<double>>(text, prec).has_value() ||
           readPrefix<LowerLimit<double>>(text, prec).has_value() ||
           readPrefix<Estimate<NormalErr>>(text, prec).has_value() ||
           readPrefix<CL<double>>(text, prec).has_value() ||
           readPrefix<PValue<double>>(text, prec).has_value();
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(accepted(r.text, 11), r.bare11);
    EXPECT_EQ(accepted(r.text, 0), r.accepted0);
    // Inside parentheses the precedence starts again from the lowest, so a call form refused at 11
    // is accepted once enclosed, in one pair or in two.
    EXPECT_TRUE(accepted(std::string("(") + r.text + ")", 11));
    EXPECT_TRUE(accepted(std::string("((") + r.text + "))", 11));
  }
}

}  // namespace
