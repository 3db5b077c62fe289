/*
 * Checks the pooled, Welch and paired t-tests, and the p-value function they can be compared with,
 * against closed forms and mpmath values. The main cases go through one helper that compares the
 * statistic, the degrees of freedom and the p-value for a given alternative. The rest cover the
 * edges: samples too small for a variance, zero or infinite t, NaN input and constant samples. Too
 * little data gives an empty optional, while an undefined t or number of degrees of freedom
 * throws.
 */
#include "tabulon/test/student_t.hpp"

#include <cmath>    // std::sqrt
#include <deque>    // std::deque
#include <limits>   // std::numeric_limits
#include <utility>  // std::pair
#include <vector>   // std::vector

#include "test_util.hpp"

namespace {

using namespace tabulon::test::student_t;
using tabulon::Error;
using tabulon::distribution::student_t::studentT;
using tabulon::test::types::PositionTest;
using V = std::vector<double>;
using Pairs = std::vector<std::pair<double, double>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTol = 1e-13;
constexpr const char* kDof =
    "Tabulon.Distribution.StudentT.studentT: non-positive number of degrees of freedom";
// The p-value goes through the incomplete beta function at x = ν/(ν + t²), so a NaN t shows up as
// this error about x.
constexpr const char* kNaNArgument = "Tabulon.Special.incompleteBeta: x must be in [0,1], got NaN";

constexpr PositionTest kAll[] = {PositionTest::SamplesDiffer, PositionTest::AGreater,
                                 PositionTest::BGreater};

// Means are 2.5 and 5, and the sums of squared deviations 5 and 20, which keeps every expected t
// and ν below a simple closed form.
const V kA{1, 2, 3, 4};
const V kB{2, 4, 6, 8};

// p for SamplesDiffer, AGreater, BGreater. mpmath, 40 digits, at the double
// t shown: F(t) = betainc(ν/2, 1/2, 0, ν/(ν + t²), regularized=True)/2 for
// t < 0, and 1 − F(−t) above.
struct Expected {
  // The entries of p are indexed by the numeric value of PositionTest, so their order must follow
  // that of the enumerators.
  double t, ndf, p[3];
};

void check(const std::optional<StudentTTest>& r, const Expected& e, PositionTest alt) {
  // A failed ASSERT returns from this helper only, which keeps the dereferences below from
  // touching an empty optional; the calling test goes on.
  ASSERT_TRUE(r);
  EXPECT_BITS(e.t, r->testStatistics());
  EXPECT_BITS(e.ndf, r->testDistribution().studentTndf());
  EXPECT_REL(e.p[static_cast<int>(alt)], r->testSignificance().pValue(), kTol);
}

TEST(StudentTTest, PooledWelchAndPaired) {
  // t = −√3 with ν = 6 and ν = 75/17; t = −√15 with ν = 3.
  const Expected pooled{
      -1.7320508075688772, 6.0, {0.13397459621556137, 0.93301270189221931, 0.066987298107780686}};
  // Pooled variance is 25/6, so t = −2.5/√(25/12) = −√3. Welch's squared error is also 5/12 +
  // 20/12 = 25/12, hence the same t, but ν = 3·25²/(5² + 20²) = 75/17.
  const Expected welch{-1.7320508075688772,
                       4.411764705882353,
                       {0.15158050484530395, 0.92420974757734802, 0.075790252422651976}};
  // The differences −1, −2, −3, −4 have mean −2.5 and variance 5/3, so t = −2.5/√(5/12) = −√15.
  const Expected paired{
      -3.872983346207417, 3.0, {0.030466291662170988, 0.98476685416891451, 0.015233145831085494}};
  Pairs pairs;
  // The same values as kA and kB, matched by position.
  for (double i = 1; i <= 4; ++i) pairs.emplace_back(i, 2 * i);
  for (PositionTest alt : kAll) {
    SCOPED_TRACE(static_cast<int>(alt));
    check(studentTTest(alt, kA, kB), pooled, alt);
    check(welchTTest(alt, kA, kB), welch, alt);
    check(pairedTTest(alt, pairs), paired, alt);
  }
  // Ties the decimal literals above to their closed forms, so that a mistyped digit fails here.
  EXPECT_BITS(-std::sqrt(3.0), pooled.t);
  EXPECT_BITS(-std::sqrt(15.0), paired.t);
  EXPECT_BITS(75.0 / 17.0, welch.ndf);
}

TEST(StudentTTest, TooSmallSamplesGiveNothing) {
  for (PositionTest alt : kAll) {
    // A single value has no sample variance, as n − 1 = 0. Two values per sample, or two pairs,
    // are the smallest input accepted, as the end of this test shows.
    EXPECT_FALSE(studentTTest(alt, V{1}, kB));
    EXPECT_FALSE(studentTTest(alt, kA, V{}));
    EXPECT_FALSE(welchTTest(alt, V{1}, kB));
    EXPECT_FALSE(welchTTest(alt, kA, V{2}));
    EXPECT_FALSE(pairedTTest(alt, Pairs{{1, 2}}));
    EXPECT_FALSE(pairedTTest(alt, Pairs{}));
  }
  EXPECT_TRUE(studentTTest(PositionTest::SamplesDiffer, V{1, 2}, V{3, 5}));
  EXPECT_TRUE(welchTTest(PositionTest::SamplesDiffer, V{1, 2}, V{3, 5}));
  EXPECT_TRUE(pairedTTest(PositionTest::SamplesDiffer, Pairs{{1, 2}, {3, 5}}));
}

TEST(StudentTTest, SwappingSamplesNegatesT) {
  const auto ab = [](PositionTest alt) { return *studentTTest(alt, kA, kB); };
  const auto ba = [](PositionTest alt) { return *studentTTest(alt, kB, kA); };
  EXPECT_BITS(-ab(PositionTest::SamplesDiffer).testStatistics(),
              ba(PositionTest::SamplesDiffer).testStatistics());
  EXPECT_EQ(ab(PositionTest::SamplesDiffer).testSignificance(),
            ba(PositionTest::SamplesDiffer).testSignificance());
  // A greater than B in one order is the same question as B greater than A in the other, so the
  // one-sided p-values trade places while the two-sided one stays.
  EXPECT_EQ(ab(PositionTest::AGreater).testSignificance(),
            ba(PositionTest::BGreater).testSignificance());
  EXPECT_EQ(ab(PositionTest::BGreater).testSignificance(),
            ba(PositionTest::AGreater).testSignificance());
}

TEST(StudentTTest, ZeroTGivesOneAndOneHalf) {
  // Degrees of freedom may be fractional, as Welch's are, or infinite; at t = 0 symmetry fixes the
  // p-values whatever ν is.
  for (double ndf : {0.5, 1.0, 3.0, 75.0 / 17.0, 1e6, kInf}) {
    SCOPED_TRACE(ndf);
    EXPECT_BITS(1.0, significance(PositionTest::SamplesDiffer, 0.0, ndf).pValue());
    EXPECT_BITS(0.5, significance(PositionTest::AGreater, 0.0, ndf).pValue());
    EXPECT_BITS(0.5, significance(PositionTest::BGreater, -0.0, ndf).pValue());
  }
  // Both means are 2 and neither sample is constant, so t is 0 over a positive error rather than
  // 0/0.
  const auto t = studentTTest(PositionTest::SamplesDiffer, V{1, 3}, V{3, 1, 2, 2});
  ASSERT_TRUE(t);
  EXPECT_BITS(0.0, t->testStatistics());
  EXPECT_BITS(1.0, t->testSignificance().pValue());
}

TEST(StudentTTest, WelchWithOneConstantSample) {
  // sA² = 0: ν = nB − 1.
  const auto t = welchTTest(PositionTest::SamplesDiffer, V{5, 5, 5}, kA);
  ASSERT_TRUE(t);
  EXPECT_BITS(3.0, t->testDistribution().studentTndf());
  EXPECT_BITS(3.872983346207417, t->testStatistics());
}

TEST(StudentTTest, Failures) {
  for (PositionTest alt : kAll) {
    SCOPED_TRACE(static_cast<int>(alt));
    // Welch's ν = 0/0 for two constant samples.
    EXPECT_THROW_MSG(welchTTest(alt, V{1, 1}, V{3, 3, 3}), Error, kDof);
    // t = 0/0.
    EXPECT_THROW_MSG(studentTTest(alt, V{2, 2}, V{2, 2, 2}), Error, kNaNArgument);
    EXPECT_THROW_MSG(pairedTTest(alt, Pairs{{1, 1}, {2, 2}, {3, 3}}), Error, kNaNArgument);
    // A NaN among the values spreads through the mean and variance into t, while ν depends on the
    // sample sizes alone and stays valid.
    EXPECT_THROW_MSG(studentTTest(alt, V{1, kNaN}, kB), Error, kNaNArgument);
    // NaN must be refused along with the non-positive values, though it compares false with 0
    // either way.
    for (double ndf : {0.0, -1.0, -kInf, kNaN}) {
      EXPECT_THROW_MSG(significance(alt, 1.0, ndf), Error, kDof);
    }
  }
}

TEST(StudentTTest, ConstantSamplesWithDifferentMeans) {
  // Zero variance with unequal means gives t = −3/0 = −∞, not NaN, so a result is still due: p is
  // 0 two-sided and 1 for the alternative pointing the other way.
  const auto t = studentTTest(PositionTest::SamplesDiffer, V{2, 2, 2}, V{5, 5});
  ASSERT_TRUE(t);
  EXPECT_BITS(-kInf, t->testStatistics());
  EXPECT_BITS(0.0, t->testSignificance().pValue());
  EXPECT_BITS(1.0, significance(PositionTest::AGreater, -kInf, 3.0).pValue());
}

TEST(StudentTTest, EveryStorageKindGivesTheSameResult) {
  // A deque's elements need not be contiguous, so these calls also cover input that cannot be
  // viewed as a single span. Whole results are compared, not just the p-values.
  const std::deque<double> a(kA.begin(), kA.end());
  for (PositionTest alt : kAll) {
    EXPECT_EQ(*studentTTest(alt, a, kB), *studentTTest(alt, kA, kB));
    EXPECT_EQ(*welchTTest(alt, kA, std::deque<double>(kB.begin(), kB.end())),
              *welchTTest(alt, kA, kB));
  }
  const std::deque<std::pair<double, double>> dq{{1, 2}, {2, 4.5}, {3, 6}};
  const Pairs pv(dq.begin(), dq.end());
  EXPECT_EQ(*pairedTTest(PositionTest::BGreater, dq), *pairedTTest(PositionTest::BGreater, pv));
}

}  // namespace
