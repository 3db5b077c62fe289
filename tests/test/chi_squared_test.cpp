/*
 * Tests Pearson's chi-squared test for counts, chi2test, and its form for measurements with
 * errors, chi2testCont. Both take the number k of fitted parameters and a range of observed and
 * expected values, add up the squared deviations into a statistic X, and look up the chance of a
 * larger X with N − k − 1 degrees of freedom. The tests follow the order of the checks: a negative
 * k raises, too few observations give no result, and only then are the values read.
 */
#include "tabulon/test/chi_squared.hpp"

#include <cstdint>     // std::int64_t
#include <functional>  // std::cref, std::reference_wrapper
#include <limits>      // std::numeric_limits
#include <vector>      // std::vector

#include "test_util.hpp"

namespace {

using namespace tabulon::test::chi_squared;
using tabulon::Error;
using tabulon::distribution::chi_squared::chiSquared;
using tabulon::types::estimateNormErr;
using Counts = std::vector<Count>;
using Measurements = std::vector<Measurement>;

// The error comes from building the p-value, not from the test itself, so it names another module;
// this text has to stay in step with that one.
constexpr const char* kMkPValue = "Tabulon.Types.mkPValue: probability is out if [0,1] range";
// Relative tolerance for the p-values alone; the statistics below come out exact and are compared
// with ==.
constexpr double kTol = 1e-13;

TEST(Chi2Test, NegativeParameterCountRaisesFirst) {
  // An empty sample would give no result for k = 0, so the error here shows that k is checked
  // before the size.
  EXPECT_THROW_MSG(chi2test(-1, Counts{}), Error,
                   "Tabulon.Test.ChiSquare.chi2test: negative NDF -1");
  EXPECT_THROW_MSG(chi2test(-7, Counts{{1, 0.0}, {2, 0.0}, {3, 0.0}}), Error,
                   "Tabulon.Test.ChiSquare.chi2test: negative NDF -7");
  EXPECT_THROW_MSG(chi2testCont(std::numeric_limits<std::int64_t>::min(), Measurements{}), Error,
                   "Tabulon.Test.ChiSquare.chi2testCont: negative NDF -9223372036854775808");
}

TEST(Chi2Test, TooFewObservationsGiveNothing) {
  EXPECT_FALSE(chi2test(0, Counts{}));
  EXPECT_FALSE(chi2test(0, Counts{{3, 1.0}}));  // N = k + 1
  // Three observations and two parameters leave 3 − 2 − 1 = 0 degrees of freedom; a result needs
  // at least one.
  EXPECT_FALSE(chi2test(2, Counts{{3, 1.0}, {1, 1.0}, {0, 1.0}}));
  // The pairs are not read: a zero expectation would otherwise raise.
  EXPECT_FALSE(chi2test(1, Counts{{3, 0.0}, {1, 0.0}}));
  // No overflow for the largest k.
  EXPECT_FALSE(chi2test(std::numeric_limits<std::int64_t>::max(), Counts{{1, 1.0}, {2, 2.0}}));
  EXPECT_FALSE(chi2testCont(1, Measurements{{estimateNormErr(1.0, 1.0), 1.0}}));
}

TEST(Chi2Test, Counts) {
  // Terms 16/8, 16/8, 0, 4/8: X = 4.5 exactly.
  const Counts obs{{12, 8.0}, {4, 8.0}, {8, 8.0}, {10, 8.0}};
  // 4 − 1 − 1 = 2 degrees of freedom, where the upper tail is simply exp(−X/2) = exp(−2.25).
  const auto t = chi2test(1, obs);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->testStatistics(), 4.5);
  EXPECT_EQ(t->testDistribution(), chiSquared(2));
  // mpmath, 40 digits: 1 - gammainc(1, 0, 2.25, regularized=True)
  EXPECT_REL(0.10539922456186434, t->testSignificance().pValue(), kTol);

  // N = k + 2: one degree of freedom.
  const auto one = chi2test(2, obs);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->testDistribution(), chiSquared(1));
  // mpmath: 1 - gammainc(0.5, 0, 2.25, regularized=True)
  EXPECT_REL(0.033894853524689273, one->testSignificance().pValue(), kTol);
}

TEST(Chi2Test, DegreesOfFreedomAreNMinusKMinusOne) {
  Counts obs;
  // Adding 1 keeps the expected numbers away from 0, which would raise before the distribution
  // could be compared.
  for (int i = 0; i < 10; ++i) obs.emplace_back(i, static_cast<double>(i) + 1.0);
  EXPECT_EQ(chi2test(2, obs)->testDistribution(), chiSquared(7));
  EXPECT_EQ(chi2test(0, obs)->testDistribution(), chiSquared(9));
}

TEST(Chi2Test, PerfectAgreementAndNegativeStatistic) {
  // The last term is 0 / −2 = −0, yet the sum must still come out as +0.
  const auto zero = chi2test(0, Counts{{3, 3.0}, {5, 5.0}, {-2, -2.0}});
  ASSERT_TRUE(zero);
  EXPECT_BITS(0.0, zero->testStatistics());
  EXPECT_BITS(1.0, zero->testSignificance().pValue());
  // Negative expected numbers can make X negative: p = 1, X kept as it is.
  const auto neg = chi2test(0, Counts{{1, -1.0}, {2, -2.0}});
  ASSERT_TRUE(neg);
  // (1 + 1)² / −1 = −4 and (2 + 2)² / −2 = −8.
  EXPECT_EQ(neg->testStatistics(), -4.0 + -8.0);
  EXPECT_BITS(1.0, neg->testSignificance().pValue());
}

TEST(Chi2Test, ZeroExpectationRaisesThePValueError) {
  // ∞ in the compensated sum gives NaN; 0/0 gives NaN.
  EXPECT_THROW_MSG(chi2test(0, Counts{{1, 1.0}, {2, 0.0}}), Error, kMkPValue);
  // 0/0 is NaN even before summing, and a NaN lies outside [0, 1], so the p-value is refused.
  EXPECT_THROW_MSG(chi2test(0, Counts{{1, 1.0}, {0, 0.0}}), Error, kMkPValue);
  // With an error of 0 the term is (1 − 2)² / 0 = ∞, the same case as for counts.
  EXPECT_THROW_MSG(chi2testCont(0, Measurements{{estimateNormErr(1.0, 0.0), 2.0},
                                                {estimateNormErr(1.0, 1.0), 1.0}}),
                   Error, kMkPValue);
  // A running sum that overflows.
  EXPECT_THROW_MSG(chi2test(0, Counts{{0, -1e300}, {0, -1e300}, {0, -1e300}}), Error, kMkPValue);
}

TEST(Chi2Test, Measurements) {
  // (3 − 1)²/2² = 1, (0 − 1)²/(−0.5)² = 4 (the sign of σ does not matter), 0.
  const Measurements obs{{estimateNormErr(3.0, 2.0), 1.0},
                         {estimateNormErr(0.0, -0.5), 1.0},
                         {estimateNormErr(5.0, 1.0), 5.0}};
  // Three measurements with k = 0 leave 2 degrees of freedom, so the p-value is exp(−2.5).
  const auto t = chi2testCont(0, obs);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->testStatistics(), 5.0);
  EXPECT_EQ(t->testDistribution(), chiSquared(2));
  // mpmath: 1 - gammainc(1, 0, 2.5, regularized=True)
  EXPECT_REL(0.082084998623898795, t->testSignificance().pValue(), kTol);

  // Each value equals its expectation, so the sizes of the errors drop out and X is exactly 0.
  const auto zero = chi2testCont(1, Measurements{{estimateNormErr(2.0, 0.1), 2.0},
                                                 {estimateNormErr(-1.0, 3.0), -1.0},
                                                 {estimateNormErr(7.0, 1.0), 7.0}});
  ASSERT_TRUE(zero);
  EXPECT_BITS(0.0, zero->testStatistics());
  EXPECT_BITS(1.0, zero->testSignificance().pValue());
}

TEST(Chi2Test, EveryStorageKindGivesTheSameResult) {
  const Counts obs{{12, 8.0}, {4, 8.0}, {9, 8.5}, {10, 8.0}};
  const auto in_place = chi2test(0, obs);
  std::vector<std::reference_wrapper<const Count>> refs(obs.begin(), obs.end());
  const auto by_reference = chi2test(0, refs);
  // Both results are checked before they are dereferenced.
  ASSERT_TRUE(in_place && by_reference);
  // Compares the whole result, so the statistic, the p-value and the distribution must agree
  // exactly.
  EXPECT_EQ(*in_place, *by_reference);

  const Measurements ms{{estimateNormErr(3.0, 2.0), 1.0}, {estimateNormErr(0.5, 0.25), 1.0}};
  // Measurements go through a function of their own, so their storage is checked separately from
  // that of the counts.
  std::vector<std::reference_wrapper<const Measurement>> mrefs(ms.begin(), ms.end());
  EXPECT_EQ(*chi2testCont(0, ms), *chi2testCont(0, mrefs));
}

}  // namespace
