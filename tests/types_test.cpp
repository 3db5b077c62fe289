#include "tabulon/types.hpp"

#include <cmath>    // std::nextafter
#include <compare>  // std::weak_ordering
#include <limits>   // std::numeric_limits

#include "test_util.hpp"

namespace {

using namespace tabulon::types;
using tabulon::Error;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kAboveOne = std::nextafter(1.0, 2.0);  // 1.0000000000000002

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
  for (double p : {kNaN, -0.5, kAboveOne, kInf, -kInf}) {
    SCOPED_TRACE(p);
    EXPECT_FALSE(mkCLE(p).has_value());
    EXPECT_THROW_MSG(mkCL(p), Error, kMkCL);
    EXPECT_FALSE(mkCLFromSignificanceE(p).has_value());
    EXPECT_THROW_MSG(mkCLFromSignificance(p), Error, kMkCLSig);
    EXPECT_FALSE(mkPValueE(p).has_value());
    EXPECT_THROW_MSG(mkPValue(p), Error, kMkPValue);
  }
  EXPECT_EQ(errMkCL, kMkCLSig);
  EXPECT_EQ(errMkPValue, kMkPValue);
}

TEST(CL, FromSignificanceKeepsTheNumber) {
  const auto cl = mkCLFromSignificance(-0.0);
  EXPECT_BITS(-0.0, cl.significanceLevel());
  EXPECT_BITS(1.0, confidenceLevel(cl));
  EXPECT_BITS(0.25, mkCLFromSignificance(0.25).significanceLevel());
  EXPECT_BITS(0.75, mkCLFromSignificance(0.25).confidenceLevel());
  EXPECT_BITS(1.0, significanceLevel(mkCLFromSignificance(1.0)));
}

TEST(CL, NamedLevelsAreTheNearestDoubles) {
  EXPECT_BITS(0.1, cl90.significanceLevel());
  EXPECT_BITS(0.05, cl95.significanceLevel());
  EXPECT_BITS(0.01, cl99.significanceLevel());
  EXPECT_BITS(0.1f, cl90Of<float>().significanceLevel());
  EXPECT_BITS(0.05f, cl95Of<float>().significanceLevel());
  static_assert(cl95 == mkCLFromSignificance(0.05));
}

TEST(CL, OrderedByConfidence) {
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
  EXPECT_BITS(-0.0, max(neg, pos).significanceLevel());
  EXPECT_BITS(0.0, max(pos, neg).significanceLevel());
  EXPECT_BITS(0.0, min(neg, pos).significanceLevel());
  EXPECT_BITS(-0.0, min(pos, neg).significanceLevel());
}

TEST(PValue, PlainOrder) {
  EXPECT_BITS(0.0, mkPValue(0.0).pValue());
  EXPECT_BITS(1.0, pValue(mkPValue(1.0)));
  EXPECT_BITS(-0.0, mkPValue(-0.0).pValue());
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
  constexpr Row rows[] = {
      {1.0, 3.1731050786291409e-01, 1.5865525393145705e-01},
      {2.0, 4.5500263896358424e-02, 0},
      {3.0, 2.6997960632601892e-03, 0},
      {5.0, 0, 2.8665157187919391e-07},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    if (r.twoSided != 0) {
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

TEST(NSigma, RejectsNonPositive) {
  for (double n : {0.0, -0.0, -1.0, kNaN, -kInf}) {
    SCOPED_TRACE(n);
    EXPECT_THROW_MSG(nSigma(n), Error,
                     "Tabulon.Extra.Error.nSigma: non-positive number of sigma");
    EXPECT_THROW_MSG(nSigma1(n), Error,
                     "Tabulon.Extra.Error.nSigma1: non-positive number of sigma");
  }
}

// ---------------------------------------------------------------------------
// Error kinds, estimates and Scale

TEST(Scale, NormalErrTakesTheAbsoluteFactor) {
  EXPECT_EQ(scale(-3.0, NormalErr(2.0)), NormalErr(6.0));
  EXPECT_EQ(scale(3.0, NormalErr(2.0)), NormalErr(6.0));
  EXPECT_BITS(0.0, scale(-0.0, NormalErr(2.0)).normalError());
}

TEST(Scale, ConfIntMirrorsForNegativeFactors) {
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
  const auto est = estimateFromErr(10.0, {1.0, 2.0}, cl95);
  const auto mirrored = scale(-1.0, est);
  EXPECT_EQ(mirrored, Estimate<ConfInt>(-10, ConfInt<double>(2, 1, cl95)));
  EXPECT_EQ(confidenceInterval(mirrored), (std::pair{-12.0, -9.0}));
  EXPECT_EQ(confidenceInterval(est), (std::pair{9.0, 12.0}));
  EXPECT_EQ(scale(2.0, estimateNormErr(1.5, -0.25)), estimateNormErr(3.0, -0.5));
}

TEST(Estimate, FromIntervalAndViews) {
  const auto est = estimateFromInterval(5.0, {4.0, 7.0}, cl95);
  EXPECT_EQ(est, estimateFromErr(5.0, {1.0, 2.0}, cl95));
  EXPECT_EQ(confidenceInterval(est), (std::pair{4.0, 7.0}));
  EXPECT_EQ(asymErrors(est), (std::pair{1.0, 2.0}));
  // Bounds on the wrong side are kept as they are.
  const auto odd = estimateFromInterval(5.0, {6.0, 7.0}, cl95);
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
  EXPECT_EQ(NormalErr(0.0), NormalErr(-0.0));
  EXPECT_NE(NormalErr(kNaN), NormalErr(kNaN));
  const Estimate<LowerLimit> ll(1.0, LowerLimit(0.62, cl99));
  EXPECT_BITS(0.62, ll.estError().lowerLimit());
  EXPECT_EQ(ll.estError().llConfidenceLevel(), cl99);
  const Estimate<UpperLimit> ul(1.0, UpperLimit(7.8, cl95));
  EXPECT_BITS(7.8, ul.estError().upperLimit());
  EXPECT_EQ(ul.estError().ulConfidenceLevel(), cl95);
}

}  // namespace
