#include "tabulon/test/kolmogorov_smirnov.hpp"

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tabulon/distribution/normal.hpp"
#include "tabulon/distribution/uniform.hpp"
#include "tabulon/error.hpp"
#include "tabulon/types.hpp"
#include "test_util.hpp"

namespace {

namespace ks = tabulon::test::kolmogorov_smirnov;
using tabulon::Matrix;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double identity(double x) { return x; }

// ---------------------------------------------------------------------------
// One-sample statistic

TEST(KolmogorovSmirnovCdfD, AgainstTheIdentityOnTheUnitInterval) {
  // Exact double arithmetic of the largest step distance, e.g. |0.7 − 1|.
  struct Row {
    const char* name;
    std::vector<double> xs;
    double d;
  };
  const Row rows[] = {
      {"unsorted", {0.7, 0.1, 0.4}, 0.30000000000000004},
      {"sorted", {0.1, 0.4, 0.7}, 0.30000000000000004},
      {"on the steps", {1.0 / 3.0, 2.0 / 3.0, 1.0}, 0.33333333333333337},
      {"one value 0.5", {0.5}, 0.5},
      {"one value 0.3", {0.3}, 0.7},
      {"empty", {}, 0.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_BITS(r.d, ks::kolmogorovSmirnovCdfD(identity, r.xs));
  }
}

TEST(KolmogorovSmirnovCdfD, CallsFOncePerSortedValueSmallestFirstAndLeavesTheSampleAlone) {
  const std::vector<double> xs = {0.7, 0.1, 0.4};
  std::vector<double> seen;
  const auto f = [&seen](double x) {
    seen.push_back(x);
    return x;
  };
  ks::kolmogorovSmirnovCdfD(f, xs);
  EXPECT_EQ(seen, (std::vector<double>{0.1, 0.4, 0.7}));
  EXPECT_EQ(xs, (std::vector<double>{0.7, 0.1, 0.4}));
}

TEST(KolmogorovSmirnovCdfD, EmptySampleOrNaNInTheSampleNeverCallsF) {
  int calls = 0;
  const auto f = [&calls](double x) {
    ++calls;
    return x;
  };
  EXPECT_BITS(0.0, ks::kolmogorovSmirnovCdfD(f, std::vector<double>{}));
  // A NaN has no place in the order of the sample: there is no statistic.
  EXPECT_BITS(nan, ks::kolmogorovSmirnovCdfD(f, std::vector<double>{0.2, nan, 0.5}));
  EXPECT_BITS(nan, ks::kolmogorovSmirnovCdfD(f, std::vector<double>{nan}));
  EXPECT_EQ(calls, 0);
}

TEST(KolmogorovSmirnovCdfD, NaNFromFCountsOnlyAtTheSmallestValue) {
  // max(a, b) keeps a NaN first argument and passes over a NaN second one.
  const auto nan_at = [](double where) {
    return [where](double x) { return x == where ? nan : x; };
  };
  const std::vector<double> xs = {0.7, 0.1, 0.4};
  EXPECT_BITS(nan, ks::kolmogorovSmirnovCdfD(nan_at(0.1), xs));
  // Without 0.7 the largest distance is at 0.4: |0.4 − 2/3|.
  EXPECT_BITS(std::fabs(0.4 - 2.0 / 3.0), ks::kolmogorovSmirnovCdfD(nan_at(0.7), xs));
}

TEST(KolmogorovSmirnovCdfD, ValuesOfFOutsideTheUnitIntervalAreNotChecked) {
  // max(|3 − 0|, |3 − 1|).
  EXPECT_BITS(3.0, ks::kolmogorovSmirnovCdfD([](double) { return 3.0; }, std::vector<double>{1}));
}

TEST(KolmogorovSmirnovD, IsTheCdfStatisticOfTheDistributionsCumulative) {
  const auto normal = tabulon::distribution::normal::normalDistr(0.5, 2.0);
  const std::vector<double> xs = {1.5, -0.25, 3.0, 0.0, 7.5, -4.0, 0.5};
  const auto cdf = [&normal](double x) { return normal.cumulative(x); };
  EXPECT_BITS(ks::kolmogorovSmirnovCdfD(cdf, xs), ks::kolmogorovSmirnovD(normal, xs));
  const auto uniform = tabulon::distribution::uniform::uniformDistr(0.0, 1.0);
  EXPECT_BITS(0.30000000000000004,
              ks::kolmogorovSmirnovD(uniform, std::vector<double>{0.7, 0.1, 0.4}));
}

TEST(KolmogorovSmirnovD, EveryStorageGivesTheSameBits) {
  const std::vector<double> v = {0.7, 0.1, 0.4, 0.9, 0.35};
  const std::deque<double> dq(v.begin(), v.end());
  const std::vector<float> fl = {0.75f, 0.125f, 0.5f};
  const std::vector<double> fl_as_double = {0.75, 0.125, 0.5};
  const double d = ks::kolmogorovSmirnovCdfD(identity, v);
  EXPECT_BITS(d, ks::kolmogorovSmirnovCdfD(identity, tabulon::Sample(v)));
  EXPECT_BITS(d, ks::kolmogorovSmirnovCdfD(identity, dq));
  EXPECT_BITS(ks::kolmogorovSmirnovCdfD(identity, fl_as_double),
              ks::kolmogorovSmirnovCdfD(identity, fl));
  const auto uniform = tabulon::distribution::uniform::uniformDistr(0.0, 1.0);
  EXPECT_BITS(d, ks::kolmogorovSmirnovD(uniform, dq));
}

// ---------------------------------------------------------------------------
// Two-sample statistic

TEST(KolmogorovSmirnov2D, MergePassesRunsOfEqualValuesWhole) {
  struct Row {
    const char* name;
    std::vector<double> xs1, xs2;
    double d;
  };
  const Row rows[] = {
      {"shared 0.5 moves both", {0.5, 0.5, 1.5}, {0.5, 2.5}, 0.5},
      {"shared 2", {1, 2, 3}, {2, 4}, 0.5},
      {"infinities are values", {-inf, inf}, {0}, 0.5},
      {"1..5 against 1..10", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.5},
      {"one run of 1", {1, 1}, {1}, 0.0},
      {"signed zeros are one value", {-0.0}, {0.0}, 0.0},
      {"equal, reordered", {1, 2, 2, 3}, {3, 2, 1, 2}, 0.0},
      {"disjoint", {1, 2}, {3, 4}, 1.0},
      {"a run moves as one", {1, 1, 1}, {2}, 1.0},
      {"equal single values", {4}, {4}, 0.0},
      {"different single values", {4}, {5}, 1.0},
      {"first empty", {}, {1, 2}, 0.0},
      {"second empty", {1, 2}, {}, 0.0},
      {"both empty", {}, {}, 0.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto xs1 = r.xs1;
    const auto xs2 = r.xs2;
    EXPECT_BITS(r.d, ks::kolmogorovSmirnov2D(xs1, xs2));
    EXPECT_BITS(r.d, ks::kolmogorovSmirnov2D(xs2, xs1));
    EXPECT_EQ(xs1, r.xs1);
    EXPECT_EQ(xs2, r.xs2);
  }
}

TEST(KolmogorovSmirnov2D, SampleHoldingNaNGivesNaNAndEnds) {
  // A NaN compares neither way; the merge would stand still on it.
  const std::vector<double> with_nan = {1, nan, 2};
  const std::vector<double> other = {0.5, 3};
  EXPECT_BITS(nan, ks::kolmogorovSmirnov2D(with_nan, other));
  EXPECT_BITS(nan, ks::kolmogorovSmirnov2D(other, with_nan));
  // The empty-sample rule comes first.
  EXPECT_BITS(0.0, ks::kolmogorovSmirnov2D(std::vector<double>{}, with_nan));
}

TEST(KolmogorovSmirnov2D, EveryStorageGivesTheSameBits) {
  const std::vector<double> a = {0.3, 1.5, -2.0, 1.5, 7.0};
  const std::vector<double> b = {1.5, 0.0, 2.0};
  const std::deque<double> da(a.begin(), a.end());
  const std::deque<double> db(b.begin(), b.end());
  const double d = ks::kolmogorovSmirnov2D(a, b);
  EXPECT_BITS(d, ks::kolmogorovSmirnov2D(da, db));
  EXPECT_BITS(d, ks::kolmogorovSmirnov2D(da, b));
  EXPECT_BITS(d, ks::kolmogorovSmirnov2D(tabulon::Sample(a), db));
}

// ---------------------------------------------------------------------------
// Distribution of the one-sample statistic

TEST(KolmogorovSmirnovProbability, ExactPathSmallCases) {
  // By hand from the matrix of one element 1 − 2h (n = 1) and the worked
  // 3 × 3 case (n = 2); n = 3 at 0.30000000000000004 is (1 − 2h)³·3!/3³.
  struct Row {
    std::int64_t n;
    double d, p;
  };
  const Row rows[] = {
      {1, 0.5, 0.0},  {1, 0.75, 0.5}, {2, 0.5, 0.5},
      {1, 0.0, 0.0},  {7, 0.0, 0.0},  {3, 0.30000000000000004, 0.11377777777777791},
      {3, -0.0, 0.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << ", " << r.d);
    EXPECT_BITS(r.p, ks::kolmogorovSmirnovProbability(r.n, r.d));
  }
}

TEST(KolmogorovSmirnovProbability, AgreesWithIndependentValues) {
  // mpmath, 60 digits: the same matrix power in exact-enough arithmetic on
  // the double d; the closed form 1 − 2·exp(−c·s) at (100, 0.2).
  // R 4.2's own implementation (.Call(stats:::C_pKolmogorov2x, d, n)) agrees
  // to 1e-14: 0.9993981287571776, 0.72946442519999966.
  struct Row {
    std::int64_t n;
    double d, p;
  };
  const Row rows[] = {
      {99, 0.2, 0.9993981287571794213},   // s = 3.96 > 3.76 but n ≤ 99: exact
      {100, 0.2, 0.9994446415625527323},  // s = 4, n > 99: closed form
      {10, 0.3, 0.7294644251999999615},
      {3, 0.5, 0.6666666666666666667},
      {1000, 0.061318838867023565, 0.9989640097549048639},  // s just below 3.76
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << ", " << r.d);
    EXPECT_REL(r.p, ks::kolmogorovSmirnovProbability(r.n, r.d), 1e-12);
  }
}

TEST(KolmogorovSmirnovProbability, ThresholdsBetweenExactAndClosedForm) {
  // (9·d)·d rounds to 7.24 exactly: the exact path (mpmath, 60 digits, gives
  // 0.99999999736946277476; the closed form would be 1 − 1.5e-7). One step
  // above, the closed form, formed as written.
  const double d = 0.896908269804914;
  ASSERT_EQ((9 * d) * d, 7.24);
  EXPECT_REL(0.99999999736946277476, ks::kolmogorovSmirnovProbability(9, d), 1e-12);
  const double above = std::nextafter(d, inf);
  const double s = (9 * above) * above;
  const double c = ((0.331 / 3.0) + 2.000071) + 1.409 / 9.0;
  const double q = std::exp(-(c * s));
  EXPECT_BITS(1.0 - (q + q), ks::kolmogorovSmirnovProbability(9, above));
  // d ≥ 1 on the exact path: certain, up to rounding.
  EXPECT_REL(1.0, ks::kolmogorovSmirnovProbability(5, 1.0), 1e-14);
  EXPECT_BITS(1.0, ks::kolmogorovSmirnovProbability(5, inf));
}

TEST(KolmogorovSmirnovProbability, ExactPathKeepsItsBits) {
  // Values of the exact path as the library gave them before its product
  // was blocked and spread over workers and its final scaling learned to
  // stop early: both change only how the same operations are scheduled.
  // Matrices of 1 to 419 rows, odd and even n, results from 1 down to 0.
  struct Row {
    std::int64_t n;
    double d, p;
  };
  const Row rows[] = {
      {1, 0.5, 0.0},
      {3, 0.5, 0x1.5555555555555p-1},
      {10, 0.3, 0x1.757c5c73a8abfp-1},
      {50, 0.3, 0x1.ffe941364c8b6p-1},
      {99, 0.2, 0x1.ffb11c8d642f8p-1},
      {100, 0.1, 0x1.7e9f0e1171663p-1},
      {777, 0.05, 0x1.ebabb5fbb1a43p-1},
      {5000, 0.02, 0x1.ed7f2281e6d36p-1},
      {10000, 0x1.3db29272f6fa2p-6, 0x1.ff73c60059534p-1},  // s just below 3.76
      {12345, 0.01, 0x1.a9ed392d6d5bdp-1},
      {100000, 0.001, 0x1.2f534d64d320dp-15},
      {1048577, 2e-4, 0x1.2f4b59b99ead6p-39},
      {1000000, 1e-6, 0.0},
      {1000000, 1e-4, 0x1.304a328c4e83ep-173},
      {10000000, 1e-5, 0.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.n << ", " << r.d);
    EXPECT_BITS(r.p, ks::kolmogorovSmirnovProbability(r.n, r.d));
  }
}

TEST(KolmogorovSmirnovProbability, HugeSampleWithASmallMatrixEnds) {
  // n·d = 1: H² and every higher power have the centre 1, so the result is
  // n!/nⁿ = 10^(−434294477.004) at n = 10^9 (mpmath): 0 in doubles.
  EXPECT_BITS(0.0, ks::kolmogorovSmirnovProbability(1000000000, 1e-9));
  EXPECT_BITS(0.0, ks::kolmogorovSmirnovProbability(INT64_MAX, 1e-19));
}

TEST(KolmogorovSmirnovProbability, OutsideItsDomain) {
  EXPECT_THROW_MSG(ks::kolmogorovSmirnovProbability(0, 0.5), tabulon::Error,
                   "Tabulon.Test.KolmogorovSmirnov.kolmogorovSmirnovProbability: "
                   "sample size must be positive");
  EXPECT_THROW_MSG(ks::kolmogorovSmirnovProbability(-3, 0.5), tabulon::Error,
                   "Tabulon.Test.KolmogorovSmirnov.kolmogorovSmirnovProbability: "
                   "sample size must be positive");
  // A negative d on the exact path is the value at 0; in the closed form's
  // range it takes the closed form like a positive d.
  EXPECT_BITS(0.0, ks::kolmogorovSmirnovProbability(5, -0.1));
  EXPECT_BITS(0.0, ks::kolmogorovSmirnovProbability(1, -5e-324));
  EXPECT_BITS(ks::kolmogorovSmirnovProbability(5, 2.0), ks::kolmogorovSmirnovProbability(5, -2.0));
  // NaN takes the exact path with a single element; a huge n ends at once.
  EXPECT_BITS(nan, ks::kolmogorovSmirnovProbability(3, nan));
  EXPECT_BITS(nan, ks::kolmogorovSmirnovProbability(INT64_MAX, nan));
}

TEST(KolmogorovSmirnovProbability, MatrixTooLargeFailsCleanly) {
  // n·d about 5.9e9 rows: no such matrix can be held.
  const std::int64_t n = std::int64_t{1} << 62;
  const double d = std::sqrt(3.7 / static_cast<double>(n));
  EXPECT_THROW(ks::kolmogorovSmirnovProbability(n, d), std::length_error);
}

TEST(KsInitialMatrix, WorkedThreeByThree) {
  // k = 2, h = 1: ones on and below the superdiagonal, 1 taken from the
  // first column and the last row (twice from the corner), 1 added back to
  // the corner, subdiagonals divided by 2! and 3!.
  Matrix expected(3, 3);
  expected << 0, 1, 0, 0, 1, 1, 0, 0, 0;
  EXPECT_EQ(ks::ksInitialMatrix(2, 1.0), expected);
  // k = 2, h = 0.25: 2h < 1, so the corner keeps −2h³.
  const double h = 0.25;
  Matrix e2(3, 3);
  e2 << 1 - h, 1, 0, (1 - h * h) / 2, 1, 1, (1 - 2 * h * h * h) / 6, (1 - h * h) / 2, 1 - h;
  EXPECT_EQ(ks::ksInitialMatrix(2, h), e2);
  const Matrix one = Matrix::Constant(1, 1, 0.5);
  EXPECT_EQ(ks::ksInitialMatrix(1, 0.25), one);
}

TEST(KsInitialMatrix, SubdiagonalsBeyond170FactorialAreZero) {
  // m = 173: the 171st subdiagonal and beyond are divided by +∞.
  const Matrix h = ks::ksInitialMatrix(87, 0.5);
  ASSERT_EQ(h.rows(), 173);
  EXPECT_NE(h(169, 0), 0.0);    // divided by 170!
  EXPECT_BITS(0.0, h(171, 0));  // divided by 172! = +∞
  EXPECT_BITS(0.0, h(172, 1));
}

TEST(KsInitialMatrix, RejectsSizesWithoutAMatrix) {
  EXPECT_THROW_MSG(ks::ksInitialMatrix(0, 0.5), tabulon::Error,
                   "Tabulon.Test.KolmogorovSmirnov.ksInitialMatrix: k must be positive");
  EXPECT_THROW(ks::ksInitialMatrix(INT64_MAX, 0.5), std::length_error);
}

TEST(KsMatrixPower, OddPowersMultiplyTheBaseOnTheRight) {
  // With a non-commuting base the operand order shows: A³ = (A·A)·A.
  Matrix a(2, 2);
  a << 1, 2, 3, 4;
  const ks::KSMatrix p = ks::ksMatrixPower(ks::KSMatrix(1, a), 3);
  Matrix cube(2, 2);
  cube << 37, 54, 81, 118;
  EXPECT_EQ(p, ks::KSMatrix(3, cube));
  EXPECT_EQ(ks::ksMatrixPower(ks::KSMatrix(5, a), 1), ks::KSMatrix(5, a));
  EXPECT_THROW_MSG(ks::ksMatrixPower(ks::KSMatrix(0, a), 0), tabulon::Error,
                   "Tabulon.Test.KolmogorovSmirnov.ksMatrixPower: power must be positive");
}

TEST(KsMatrixPower, RescalesWhenTheCentrePasses1e140) {
  // 1e100² = 1e200 > 1e140: the square comes back as 1e200·1e-140, exponent
  // 2·3 + 140.
  const Matrix a = Matrix::Constant(1, 1, 1e100);
  const ks::KSMatrix p = ks::ksMatrixPower(ks::KSMatrix(3, a), 2);
  EXPECT_EQ(p.scaleExponent(), 146);
  EXPECT_BITS(1e200 * 1e-140, p.scaledMatrix()(0, 0));
}

TEST(KsMatrixRescale, OnlyTheCentreDecides) {
  Matrix m(3, 3);
  m << 1e300, 0, 0, 0, 1e140, 0, 0, 0, 1;
  // Centre exactly 1e140 is not above it; a huge corner does not count.
  EXPECT_EQ(ks::ksMatrixRescale(ks::KSMatrix(7, m)), ks::KSMatrix(7, m));
  m(1, 1) = 2e140;
  const ks::KSMatrix r = ks::ksMatrixRescale(ks::KSMatrix(7, m));
  EXPECT_EQ(r.scaleExponent(), 147);
  EXPECT_BITS(2e140 * 1e-140, r.scaledMatrix()(1, 1));
  EXPECT_BITS(1e300 * 1e-140, r.scaledMatrix()(0, 0));
  // The centre of a 2 × 4 matrix is (1, 2); NaN and empty matrices stay.
  Matrix w = Matrix::Zero(2, 4);
  w(1, 2) = 1e141;
  EXPECT_EQ(ks::ksMatrixRescale(ks::KSMatrix(0, w)).scaleExponent(), 140);
  const Matrix n = Matrix::Constant(1, 1, nan);
  EXPECT_EQ(ks::ksMatrixRescale(ks::KSMatrix(0, n)).scaleExponent(), 0);
  EXPECT_EQ(ks::ksMatrixRescale(ks::KSMatrix(4, Matrix(0, 0))).scaleExponent(), 4);
}

TEST(KsFinalScaling, FormsCTimesNFactorialOverNToTheN) {
  // The worked case: 1·1/2·2/2.
  EXPECT_BITS(0.5, ks::ksFinalScaling(1.0, 0, 2));
  // Integer powers of ten at the end: exact up to 10^22, +∞ from 10^309.
  EXPECT_BITS(0.5 * 1e22, ks::ksFinalScaling(1.0, 22, 2));
  EXPECT_BITS(0.5 * (1.0 / 1e22), ks::ksFinalScaling(1.0, -22, 2));
  EXPECT_BITS(inf, ks::ksFinalScaling(1.0, 309, 1));
  EXPECT_BITS(0.0, ks::ksFinalScaling(1.0, -309, 1));
  EXPECT_BITS(0.0, ks::ksFinalScaling(1.0, INT64_MIN, 1));
  // A running value that falls below 1e-140 moves 10^140 into the exponent
  // instead of underflowing: 1e-300·200!/200²⁰⁰·10³⁰⁰ passes through about
  // 1e-386 on its way (mpmath, 40 digits).
  EXPECT_REL(4.907829957616477340751753e-86, ks::ksFinalScaling(1e-300, 300, 200), 1e-13);
}

TEST(KsFinalScaling, StepwiseValuesUpToTenMillionKeepTheirBits) {
  // The values of the loop of n steps as it was before it learned to stop
  // early (each computed in full then): stopping once nothing can change
  // must give the same bits. Rescales on the way, results near 1 from
  // exponents near −log10(n!/nⁿ), underflow to 0, the exits of 0, NaN and
  // ±∞, and a negative c, whose rescales run it to −∞.
  struct Row {
    double c;
    std::int64_t e, n;
    double expected;
  };
  const Row rows[] = {
      {1.0, 0, 1, 0x1p+0},
      {1.0, 0, 2, 0x1p-1},
      {0.7, 0, 3, 0x1.3e93e93e93e93p-3},
      {1.0, 0, 10, 0x1.7c81dbb7cc34ap-12},
      {1.0, 0, 100, 0x1.4cffc2ab1955cp-140},
      {1.0, 0, 1000, 0.0},
      {0.3, 433, 1000, 0x1.35088def13119p+0},
      {0.9, 5359, 12345, 0x1.14a83687b5239p+0},
      {0.5, 43427, 100000, 0x1.69805967cbaf9p+0},
      {0.25, 434292, 1000000, 0x1.087220de387ddp+1},
      {0.6, 434284, 999983, 0x1.329b18e6c076cp+0},
      {0.8, 4342941, 10000000, 0x1.ec833b61df96p-1},
      {0.8, 4342600, 10000000, 0.0},
      {1.0, 132, 1000, 0x1.13f17c5ffa811p-998},
      {1.0, 0, 10000000, 0.0},
      {-0.5, 0, 5, nan},
      {-1e-300, 10, 7, nan},
      {-1.0, 5000, 30, -inf},
      {inf, 0, 1000000, inf},
      {inf, -400, 5, nan},
      {-inf, 1000000, 100, -inf},
      {1e300, 0, 3, 0x1.53ca79555bdep+994},
      {std::numeric_limits<double>::max(), 5, 4, inf},
      {5e-324, 0, 10, 0.0},
      {1e-310, 100, 3, 0x1.2b3e480beceabp-700},
      {0.0, 0, 10000000, 0.0},
      {0.0, 1000000000, 5, nan},
      {nan, 3, 1000000, nan},
      {1.0, 305, 2, 0x1.23a516e82d9bdp+1012},
      {1.0, INT64_MAX, 3, inf},
      {1.0, INT64_MIN, 1000000, 0.0},
      {0.123, -7, 9999991, 0.0},
      {3.5, 4342944, 9999999, 0x1.657eb6e6a4924p+13},
      {1e-200, 4343141, 10000000, 0x1.33d2051d2bbbp+0},
      {1.0, 0, 0, 0x1p+0},
      {2.0, 3, -5, 0x1.f4p+10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.c << ", " << r.e << ", " << r.n);
    EXPECT_BITS(r.expected, ks::ksFinalScaling(r.c, r.e, r.n));
  }
}

TEST(KsFinalScaling, BeyondTenMillionFromStirlingsFormula) {
  // mpmath, 60 digits: c·n!/nⁿ·10^e with e the nearest integer to
  // −log10(n!/nⁿ), so that the value is near 1 and every digit counts.
  struct Row {
    double c;
    std::int64_t e, n;
    double expected, tol;
  };
  const Row rows[] = {
      {0.8, 4342941, 10000001, 0.35387749660047797523, 1e-14},
      {0.6, 43429444, 100000000, 0.97032227695287739589, 1e-14},
      {0.25, 53616598, 123456789, 0.42324647757845864351, 1e-14},
      {1.0, 434294477, 1000000000, 0.99046265792229937373, 1e-14},
      {0.5, 434294481897, 1000000000000, 0.70183058018687804536, 1e-14},
      {0.7, 434294481903244, 1000000000000000, 0.82515748835862958268, 1e-14},
      // e·ln 10 and n near 10^19 cancel to 0.07: ln 10 in two doubles
      // leaves about 1e-13 of it.
      {0.9, 4005659580146785371, INT64_MAX, 0.92889001726554653817, 1e-12},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.c << ", " << r.e << ", " << r.n);
    EXPECT_REL(r.expected, ks::ksFinalScaling(r.c, r.e, r.n), r.tol);
  }
}

TEST(KsFinalScaling, EveryValueEndsAtAnyN) {
  // n!/nⁿ at n = 2^63 − 1 is 10^(−4.0e18) (mpmath): 0 in doubles, as
  // at 10^9 with the loop's own exponent.
  EXPECT_BITS(0.0, ks::ksFinalScaling(1.0, 0, INT64_MAX));
  EXPECT_BITS(0.0, ks::ksFinalScaling(1.0, 0, 1000000000));
  // Beyond the double range either way.
  EXPECT_BITS(inf, ks::ksFinalScaling(1.0, INT64_MAX, INT64_MAX / 2));
  EXPECT_BITS(0.0, ks::ksFinalScaling(1e300, INT64_MIN, INT64_MAX));
  // The values the steps leave alone or run to ±∞: 0 and NaN stay, +∞
  // stays with its exponent, a negative c reaches −∞ whose exponent falls
  // by 140 per step, so that the final factor 1/+∞ makes it NaN.
  EXPECT_BITS(0.0, ks::ksFinalScaling(0.0, 0, INT64_MAX));
  EXPECT_BITS(nan, ks::ksFinalScaling(nan, 0, INT64_MAX));
  EXPECT_BITS(inf, ks::ksFinalScaling(inf, 0, INT64_MAX));
  EXPECT_BITS(nan, ks::ksFinalScaling(-0.5, 0, INT64_MAX));
  EXPECT_BITS(nan, ks::ksFinalScaling(-inf, 3, INT64_MAX));
}

// ---------------------------------------------------------------------------
// Limiting distribution

TEST(KolmogorovLimitCdf, TwoSeriesMeetAt118) {
  // mpmath, 60 digits: the two truncated series as written, at the double z.
  struct Row {
    double z, k;
  };
  const Row rows[] = {
      {1.18, 0.876546190570234286},                        // second series
      {std::nextafter(1.18, 0.0), 0.8765461905702341667},  // first series
      {1.2300000000000002, 0.9029731024047792713},
      {0.982670273047588, 0.7109585716291732371},
      {0.6579304586098064, 0.2203721274535684961},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.z);
    EXPECT_REL(r.k, ks::kolmogorovLimitCdf(r.z), 1e-12);
  }
}

TEST(KolmogorovLimitCdf, EdgesOfTheDomain) {
  EXPECT_BITS(0.0, ks::kolmogorovLimitCdf(0.0));
  EXPECT_BITS(0.0, ks::kolmogorovLimitCdf(-0.0));
  // exp(−π²/(8z²)) underflows to 0 below about 0.0407; the true K is far
  // below the smallest double there.
  EXPECT_BITS(0.0, ks::kolmogorovLimitCdf(0.0071));
  EXPECT_BITS(0.0, ks::kolmogorovLimitCdf(5e-324));
  EXPECT_GT(ks::kolmogorovLimitCdf(0.05), 0.0);
  EXPECT_BITS(1.0, ks::kolmogorovLimitCdf(inf));
  EXPECT_BITS(nan, ks::kolmogorovLimitCdf(nan));
  EXPECT_THROW_MSG(ks::kolmogorovLimitCdf(-1e-300), tabulon::Error,
                   "kolmogorovSmirnov2D: internal error");
}

// ---------------------------------------------------------------------------
// Tests

constexpr const char* pvalue_error = "Tabulon.Types.mkPValue: probability is out if [0,1] range";

TEST(KolmogorovSmirnovTestCdf, WorkedSampleAgainstTheIdentity) {
  // D = |0.7 − 1|; P = (1 − 2h)³·3!/3³ = 0.11377777777777791, p = 1 − P.
  const auto t = ks::kolmogorovSmirnovTestCdf(identity, std::vector<double>{0.7, 0.1, 0.4});
  ASSERT_TRUE(t.has_value());
  EXPECT_BITS(0.8862222222222221, t->testSignificance().pValue());
  EXPECT_BITS(0.30000000000000004, t->testStatistics());
  EXPECT_EQ(t->testDistribution(), tabulon::test::types::Unit{});
}

TEST(KolmogorovSmirnovTestCdf, EmptySampleHasNoTestAndNeverCallsF) {
  int calls = 0;
  const auto f = [&calls](double x) {
    ++calls;
    return x;
  };
  EXPECT_FALSE(ks::kolmogorovSmirnovTestCdf(f, std::vector<double>{}).has_value());
  EXPECT_EQ(calls, 0);
}

TEST(KolmogorovSmirnovTestCdf, NoStatisticRaisesThePValueError) {
  // NaN from F at the smallest value, or a NaN in the sample: D is NaN.
  const auto nan_below = [](double x) { return x < 0.2 ? nan : x; };
  EXPECT_THROW_MSG(ks::kolmogorovSmirnovTestCdf(nan_below, std::vector<double>{0.7, 0.1, 0.4}),
                   tabulon::Error, pvalue_error);
  EXPECT_THROW_MSG(ks::kolmogorovSmirnovTestCdf(identity, std::vector<double>{0.7, nan}),
                   tabulon::Error, pvalue_error);
}

TEST(KolmogorovSmirnovTest, IsTheCdfTestOfTheDistributionsCumulative) {
  const auto normal = tabulon::distribution::normal::normalDistr(0.5, 2.0);
  const std::vector<double> xs = {1.5, -0.25, 3.0, 0.0, 7.5, -4.0, 0.5};
  const std::deque<double> dq(xs.begin(), xs.end());
  const auto cdf = [&normal](double x) { return normal.cumulative(x); };
  const auto expected = ks::kolmogorovSmirnovTestCdf(cdf, xs);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(ks::kolmogorovSmirnovTest(normal, xs), expected);
  EXPECT_EQ(ks::kolmogorovSmirnovTest(normal, dq), expected);
  EXPECT_EQ(ks::kolmogorovSmirnovTestCdf(cdf, dq), expected);
}

TEST(KolmogorovSmirnovTest2, StatisticIsTheScaledZ) {
  // mpmath, 60 digits: 1 − K(z) of the two series as written.
  struct Row {
    const char* name;
    std::vector<double> xs1, xs2;
    double z, p, tol;
  };
  const Row rows[] = {
      // D = 1, en = 1: z = (1 + 0.12) + 0.11, second series.
      {"disjoint pairs", {1, 2}, {3, 4}, 1.2300000000000002, 0.0970268975952207287, 1e-12},
      // D = 0.5, en = √1.2, first series.
      {"shared 2",
       {1, 2, 3},
       {2, 4},
       0.5 * ((std::sqrt(6.0 / 5.0) + 0.12) + 0.11 / std::sqrt(6.0 / 5.0)),
       0.7796278725464315039,
       1e-12},
      // D = 1, en = √0.5.
      {"unequal single values",
       {4},
       {5},
       (std::sqrt(0.5) + 0.12) + 0.11 / std::sqrt(0.5),
       0.2890414283708267629,
       1e-12},
      {"equal single values", {4}, {4}, 0.0, 1.0, 0.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    for (const bool swap : {false, true}) {
      const auto t = swap ? ks::kolmogorovSmirnovTest2(r.xs2, r.xs1)
                          : ks::kolmogorovSmirnovTest2(r.xs1, r.xs2);
      ASSERT_TRUE(t.has_value());
      EXPECT_BITS(r.z, t->testStatistics());
      EXPECT_REL(r.p, t->testSignificance().pValue(), r.tol);
    }
  }
}

TEST(KolmogorovSmirnovTest2, EmptySampleHasNoTest) {
  const std::vector<double> none;
  const std::vector<double> some = {1, 2};
  EXPECT_FALSE(ks::kolmogorovSmirnovTest2(none, some).has_value());
  EXPECT_FALSE(ks::kolmogorovSmirnovTest2(some, none).has_value());
  EXPECT_FALSE(ks::kolmogorovSmirnovTest2(none, none).has_value());
}

TEST(KolmogorovSmirnovTest2, LargeSimilarSamplesGivePOne) {
  // Interleaved 0, 1, … and 0.5, 1.5, …: D = 1e-4 and z ≈ 0.0071, where
  // exp(−π²/(8z²)) underflows; K is then 0, not ∞·0.
  std::vector<double> a(10000);
  std::vector<double> b(10000);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<double>(i);
    b[i] = static_cast<double>(i) + 0.5;
  }
  const auto t = ks::kolmogorovSmirnovTest2(a, b);
  ASSERT_TRUE(t.has_value());
  EXPECT_LT(t->testStatistics(), 0.0407);
  EXPECT_BITS(1.0, t->testSignificance().pValue());
}

TEST(KolmogorovSmirnovTest2, NaNInASampleRaisesThePValueError) {
  EXPECT_THROW_MSG(ks::kolmogorovSmirnovTest2(std::vector<double>{1, nan}, std::vector<double>{2}),
                   tabulon::Error, pvalue_error);
}

TEST(KolmogorovSmirnovTest2, EveryStorageGivesTheSameTest) {
  const std::vector<double> a = {0.3, 1.5, -2.0, 1.5, 7.0};
  const std::vector<double> b = {1.5, 0.0, 2.0};
  const std::deque<double> da(a.begin(), a.end());
  const auto t = ks::kolmogorovSmirnovTest2(a, b);
  EXPECT_EQ(ks::kolmogorovSmirnovTest2(da, b), t);
  EXPECT_EQ(ks::kolmogorovSmirnovTest2(b, a), t);
}

TEST(KolmogorovLimitCdf, BrokenInvariantErrorIsRaisedHere) {
  // The error records our own throw site, in this module's source.
  try {
    ks::kolmogorovLimitCdf(-1.0);
    FAIL() << "no error";
  } catch (const tabulon::Error& e) {
    EXPECT_NE(std::string(e.where().file_name()).find("kolmogorov_smirnov.cpp"), std::string::npos);
  }
}

}  // namespace
