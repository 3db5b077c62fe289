#include "tabulon/distribution/poisson/internal.hpp"

#include <cmath>
#include <limits>

#include "test_util.hpp"

namespace {

using tabulon::distribution::poisson::internal::poissonEntropy;
using tabulon::distribution::poisson::internal::probability;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(PoissonProbability, Edges) {
  EXPECT_BITS(1.0, probability(0.0, 0.0));
  EXPECT_BITS(0.0, probability(0.0, 1.0));
  EXPECT_BITS(0.0, probability(0.0, 2.0));  // 2·ln 0 = −∞
  EXPECT_BITS(0.0, probability(0.0, 0.5));
  EXPECT_BITS(0.0, probability(inf, 0.0));
  EXPECT_BITS(0.0, probability(-inf, 3.0));
  EXPECT_BITS(0.0, probability(3.0, -0.5));
  EXPECT_BITS(std::exp(-3.0), probability(3.0, -0.0));  // −0 is not below 0
  for (double lambda : {1e-300, 0.5, 3.0, 700.0, 1e10}) {
    SCOPED_TRACE(lambda);
    EXPECT_BITS(std::exp(-lambda), probability(lambda, 0.0));
  }
  // λ far below x·m takes the log-gamma form: here it underflows to 0.
  EXPECT_BITS(0.0, probability(1e-300, 1e10));
  // exp((−λ + 1·ln λ) − ln Γ(2)) with ln Γ(2) = 0: Python's math.exp and
  // math.log give 1e-310 for it.
  EXPECT_BITS(1e-310, probability(1e-310, 1.0));
  EXPECT_BITS(nan, probability(nan, 2.0));
  // 1e-3^170/170! is far below the doubles.
  EXPECT_BITS(0.0, probability(1e-3, 170.0));
}

TEST(PoissonProbability, Values) {
  // e^(−λ)·λ^x/Γ(x + 1) with mpmath at 60 digits.
  struct Row {
    double lambda, x, expected;
  };
  const Row rows[] = {
      {3.0, 2.0, 0.22404180765538775},        {3.0, 2.5, 0.23353043198227902},
      {0.5, 7.0, 9.401826942470136e-07},      {100.0, 100.0, 0.039860996809147134},
      {100.0, 130.25, 0.0005380861690585667}, {1e5, 1e5 + 300.0, 0.0008035665711085565},
      {7.0, 0.25, 0.0016364097294000448},     {1e-3, 0.5, 0.03564681767602793},
      {20.0, 1e-10, 2.061153623174997e-09},
      // Whole counts up to 170 at rates up to 700.
      {0.3, 20.0, 1.0617252183475712e-29},     {0.3, 1.0, 0.22224546620451535},
      {100.0, 150.0, 6.5111604687863426e-7},   {699.5, 113.0, 2.106129379686637e-167},
      {33.3, 169.0, 1.5875819104619705e-62},   {600.0, 170.0, 7.0508492346550885e-96},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.lambda << ", " << r.x);
    EXPECT_NEAR(r.expected, probability(r.lambda, r.x), 1e-13 * r.expected);
  }
}

TEST(PoissonEntropy, Values) {
  EXPECT_BITS(0.0, poissonEntropy(0.0));
  EXPECT_BITS(inf, poissonEntropy(inf));
  EXPECT_BITS(nan, poissonEntropy(nan));
  // A negative rate has no entropy (its direct sum would never end).
  EXPECT_BITS(nan, poissonEntropy(-1.0));
  EXPECT_BITS(nan, poissonEntropy(-inf));
  // −Σ P ln P with mpmath at 60 digits: the direct form below 10 and the
  // series above 30 agree with it to 1e-13.
  struct Row {
    double lambda, expected;
  };
  const Row rows[] = {
      {0.1, 0.3336769965012326},  {1.0, 1.3048422422562516},  {5.0, 2.204395243428368},
      {10.0, 2.5614099352749093}, {100.0, 3.720686072260259}, {1000.0, 4.8727327976428505},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.lambda);
    EXPECT_NEAR(r.expected, poissonEntropy(r.lambda), 1e-13 * r.expected);
  }
  // Just above 10 the series of 10 < λ ≤ 12 give the midpoint of their
  // bounds, 0.00175 below the direct value.
  const double above10 = std::nextafter(10.0, 11.0);
  EXPECT_NEAR(2.559660, poissonEntropy(above10), 1e-6);
  // The asymptotic form to the last bit: ((½ ln λ + ½ ln(2πe)) − A) + ½·B
  // with the listed coefficients, powers and sums in the order the code uses, in
  // Python floats (math.log is the C library's). Each bound belongs to the
  // interval below it; one step above it the next lists differ by 1e-4 to
  // 1e-8.
  struct Exact {
    double lambda, expected;
  };
  const Exact exact[] = {
      {std::nextafter(10.0, 11.0), 2.559659757410029},  {12.0, 2.6534286979816},
      {std::nextafter(12.0, 13.0), 2.6531497159692137}, {18.0, 2.8592987498379605},
      {std::nextafter(18.0, 19.0), 2.8592936482507114}, {24.0, 3.0044122098835153},
      {std::nextafter(24.0, 25.0), 3.0044121260996786}, {30.0, 3.116710678183911},
      {std::nextafter(30.0, 31.0), 3.116710682320508},  {100.0, 3.7206860722602224},
  };
  for (const auto& r : exact) {
    SCOPED_TRACE(r.lambda);
    EXPECT_BITS(r.expected, poissonEntropy(r.lambda));
  }
  // No jump at 12, 18, 24 or 30 beyond the change of series.
  for (double b : {12.0, 18.0, 24.0, 30.0}) {
    SCOPED_TRACE(b);
    EXPECT_NEAR(poissonEntropy(b), poissonEntropy(std::nextafter(b, 0.0)), 1e-12);
  }
  // A tiny rate, where e^(−λ) rounds to 1: the term of k = 0 is then 0 and
  // skipped, and the sum is the term of k = 1, −λ·ln λ.
  EXPECT_NEAR(-1e-20 * std::log(1e-20), poissonEntropy(1e-20), 1e-30);
}

}  // namespace
