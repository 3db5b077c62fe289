/*
 * Checks confidence intervals for binomial and Poisson counts against reference quantiles, closed
 * forms and refused input. An estimate holds its point and the distances down and up to the
 * bounds, so a test either subtracts the reference bounds from the point or lets
 * confidenceInterval rebuild the pair. Results that must come out exactly go through EXPECT_BITS
 * or EXPECT_EQ, while computed quantiles go through close, which allows a small relative error.
 * The tests share constants only, so their order does not matter.
 */
#include "tabulon/confidence_int.hpp"

#include <cmath>    // std::fabs, std::sqrt
#include <cstdint>  // std::int64_t
#include <limits>   // std::numeric_limits

#include "test_util.hpp"

namespace {

using namespace tabulon::confidence_int;
using namespace tabulon::types;
using tabulon::Error;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Relative tolerance against R: Boost.Math's inverse incomplete beta and
// gamma functions stand in for R's qbeta and qchisq.
constexpr double kTol = 1e-13;

::testing::AssertionResult close(double expected, double actual) {
  // The allowance scales with the expected value, so an expected 0 passes only on an exact match.
  // A NaN result makes the comparison false and fails.
  if (std::fabs(expected - actual) <= kTol * std::fabs(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

// ---------------------------------------------------------------------------
// binomialCI

TEST(BinomialCI, RejectsBadCounts) {
  // Zero trials are refused with the same text as negative counts. The pair (-3, 1) also has more
  // successes than trials, so the sign check has to come first.
  const char* negative = "Tabulon.ConfidenceInt.binomialCI: negative number of events";
  EXPECT_THROW_MSG(binomialCI(cl95, 0, 0), Error, negative);
  EXPECT_THROW_MSG(binomialCI(cl95, -3, 1), Error, negative);
  EXPECT_THROW_MSG(binomialCI(cl95, 10, -1), Error, negative);
  EXPECT_THROW_MSG(binomialCI(cl95, 10, 11), Error,
                   "Tabulon.ConfidenceInt.binomialCI: more successes than trials");
}

// Bounds from R 4.x: qbeta(a/2, k, n-k+1) and qbeta(1-a/2, k+1, n-k), 17 digits.
TEST(BinomialCI, ClopperPearsonBounds) {
  struct Row {
    std::int64_t n, k;
    CL<double> cl;
    // Bounds on the probability itself, not distances from the point.
    double lo, hi;
  };
  const Row rows[] = {
      {10, 3, cl95, 0.066739511177734467, 0.65245285005999731},
      {100, 37, cl95, 0.2755665796145515, 0.47235164055168311},
      {1000, 1, cl99, 5.0125292607775073e-06, 0.0074062869383529906},
      {7, 6, cl90, 0.47929702640869287, 0.99269916802098535},
      {50, 25, cl95, 0.35527299712990767, 0.64472700287009221},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.k);
    const auto est = binomialCI(r.cl, r.n, r.k);
    const double p = static_cast<double>(r.k) / static_cast<double>(r.n);
    EXPECT_BITS(p, est.estPoint());
    EXPECT_EQ(est.estError().confIntCL(), r.cl);
    // For 3 of 10 at 95% the distances are 0.3 − 0.0667 = 0.2333 down and 0.6525 − 0.3 = 0.3525
    // up.
    EXPECT_TRUE(close(p - r.lo, est.estError().confIntLDX()));
    EXPECT_TRUE(close(r.hi - p, est.estError().confIntUDX()));
  }
}

// For k = 0 or k = n the bound is 0.025^(1/10): R gives 1 - 0.025^(1/10) =
// 0.30849710781876083 (and qbeta(0.975, 1, 10) agrees).
TEST(BinomialCI, AllOrNothing) {
  // With no successes the point already lies at 0 and nothing is left below it. Ten of ten mirrors
  // this at 1, with the two distances swapped.
  const auto none = binomialCI(cl95, 10, 0);
  EXPECT_BITS(0.0, none.estPoint());
  EXPECT_BITS(0.0, none.estError().confIntLDX());
  EXPECT_TRUE(close(0.30849710781876083, none.estError().confIntUDX()));

  const auto all = binomialCI(cl95, 10, 10);
  EXPECT_BITS(1.0, all.estPoint());
  EXPECT_TRUE(close(0.30849710781876083, all.estError().confIntLDX()));
  EXPECT_BITS(0.0, all.estError().confIntUDX());
  EXPECT_TRUE(close(0.69150289218123917, confidenceInterval(all).first));
  EXPECT_BITS(1.0, confidenceInterval(all).second);
}

TEST(BinomialCI, CertaintyCoversEverything) {
  // A level of 1 leaves no probability for the tails, so the bounds are the ends of [0, 1].
  const auto certain = mkCL(1.0);
  for (std::int64_t k : {1, 4, 9}) {
    SCOPED_TRACE(k);
    const auto est = binomialCI(certain, 10, k);
    // The comparison is exact: the point plus its upper distance has to round back to 1.
    EXPECT_EQ(confidenceInterval(est), (std::pair{0.0, 1.0}));
  }
}

// Counts beyond 2^53: n − k stays positive although n and k round to the
// same double.
TEST(BinomialCI, HugeCountsKeepPositiveShapes) {
  const std::int64_t n = std::int64_t{1} << 60;
  // 2^60 − 1 rounds up to 2^60 as a double, which makes the point exactly 1. Here n − k is 1, but
  // a difference taken after the conversion would be 0.
  const auto est = binomialCI(cl95, n, n - 1);
  EXPECT_BITS(1.0, est.estPoint());
  EXPECT_TRUE(std::isfinite(est.estError().confIntLDX()));
}

// ---------------------------------------------------------------------------
// naiveBinomialCI

TEST(NaiveBinomialCI, NormalApproximation) {
  const auto half = naiveBinomialCI(10, 5);
  EXPECT_BITS(0.5, half.estPoint());
  // √(p(1 − p)/n) with p = 0.5 and n = 10 is √(0.25 / 10) = √0.025.
  EXPECT_BITS(std::sqrt(0.025), half.estError().normalError());
  // The product p(1 − p) vanishes at both ends, so the error is 0 there.
  EXPECT_EQ(naiveBinomialCI(10, 0), estimateNormErr(0.0, 0.0));
  EXPECT_EQ(naiveBinomialCI(10, 10), estimateNormErr(1.0, 0.0));
  // 0.3 × 0.7 / 10 rounds as the steps go: product, then division.
  EXPECT_BITS(std::sqrt(0.3 * (1 - 0.3) / 10.0), naiveBinomialCI(10, 3).estError().normalError());
}

TEST(NaiveBinomialCI, RejectsBadCounts) {
  const char* negative = "Tabulon.ConfidenceInt.naiveBinomialCI: negative number of events";
  EXPECT_THROW_MSG(naiveBinomialCI(0, 0), Error, negative);
  EXPECT_THROW_MSG(naiveBinomialCI(10, -1), Error, negative);
  EXPECT_THROW_MSG(naiveBinomialCI(10, 11), Error,
                   "Tabulon.ConfidenceInt.naiveBinomialCI: more successes than trials");
}

// ---------------------------------------------------------------------------
// poissonCI

// Bounds from R 4.x: qchisq(1-a/2, 2n+2)/2 and qchisq(a/2, 2n)/2, 17 digits.
TEST(PoissonCI, ChiSquaredBounds) {
  struct Row {
    std::int64_t n;
    CL<double> cl;
    double lowerQ, upperQ;  // the chi-squared quantiles, before halving
  };
  const Row rows[] = {
      {1, cl95, 0.050635615968579753, 11.143286781877798},
      {5, cl90, 3.9402991361190605, 21.026069817483062},
      {100, cl99, 152.24099168737837, 257.52116024020489},
      {10000, cl95, 19609.904934520368, 20395.903249322946},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    const auto est = poissonCI(r.cl, r.n);
    const double x = static_cast<double>(r.n);
    EXPECT_BITS(x, est.estPoint());
    EXPECT_EQ(est.estError().confIntCL(), r.cl);
    const auto [lo, hi] = confidenceInterval(est);
    // For 5 events at 90% the bounds are 3.9403 / 2 = 1.970 and 21.0261 / 2 = 10.513.
    EXPECT_TRUE(close(r.lowerQ * 0.5, lo));
    EXPECT_TRUE(close(r.upperQ * 0.5, hi));
  }
}

// R: qchisq(0.975, 2)/2 = -log(0.025) = 3.6888794541139363.
TEST(PoissonCI, ZeroCount) {
  const auto est = poissonCI(cl95, 0);
  EXPECT_BITS(0.0, est.estPoint());
  // The lower formula would need 2n = 0 degrees of freedom, so a count of 0 has its lower bound at
  // the point. The upper one still has 2.
  EXPECT_BITS(0.0, est.estError().confIntLDX());
  EXPECT_TRUE(close(3.6888794541139363, est.estError().confIntUDX()));
}

TEST(PoissonCI, CertaintyIsUnbounded) {
  const auto certain = mkCL(1.0);
  // Without tails the upper quantile is infinite and the lower one is 0, so the distance down
  // equals the count itself.
  EXPECT_EQ(poissonCI(certain, 0), estimateFromErr(0.0, {0.0, kInf}, certain));
  EXPECT_EQ(poissonCI(certain, 7), estimateFromErr(7.0, {7.0, kInf}, certain));
}

TEST(PoissonCI, RejectsNegativeCounts) {
  EXPECT_THROW_MSG(poissonCI(cl95, -1), Error,
                   "Tabulon.ConfidenceInt.poissonCI: negative number of trials");
}

// 2n + 2 no longer fits 64 bits: the degrees of freedom wrap to a
// non-positive number, which the chi-squared distribution refuses.
TEST(PoissonCI, CountsTooLargeForTheDegreesOfFreedom) {
  const std::int64_t big = (std::int64_t{1} << 62) - 1;
  // 2(2^62 − 1) + 2 = 2^63, which wraps to −2^63.
  EXPECT_THROW_MSG(poissonCI(cl95, big), Error,
                   "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. "
                   "Got -9223372036854775808");
  // 2(2^63 − 1) + 2 = 2^64, which wraps to 0; zero degrees of freedom are refused too.
  EXPECT_THROW_MSG(poissonCI(cl95, std::numeric_limits<std::int64_t>::max()), Error,
                   "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got 0");
  EXPECT_THROW_MSG(poissonCI(cl95, std::int64_t{1} << 62), Error,
                   "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. "
                   "Got -9223372036854775806");
}

// ---------------------------------------------------------------------------
// poissonNormalCI

TEST(PoissonNormalCI, SquareRootError) {
  // The error is √n, so a count of 4 gives 2. Zero is a valid count and gives no error at all.
  EXPECT_EQ(poissonNormalCI(4), estimateNormErr(4.0, 2.0));
  EXPECT_EQ(poissonNormalCI(0), estimateNormErr(0.0, 0.0));
  EXPECT_BITS(std::sqrt(2.0), poissonNormalCI(2).estError().normalError());
  EXPECT_THROW_MSG(poissonNormalCI(-1), Error,
                   "Tabulon.ConfidenceInt.poissonNormalCI negative number of trials");
}

}  // namespace
