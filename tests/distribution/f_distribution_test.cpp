#include "tabulon/distribution/f_distribution.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "detail/special.hpp"
#include "scripted_gen.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
namespace sf = tabulon::detail::special;
using tabulon::testing::ScriptedGen;
using td::f_distribution::FDistribution;
using td::f_distribution::fDistribution;
using td::f_distribution::fDistributionE;
using td::f_distribution::fDistributionReal;
using td::f_distribution::fDistributionRealE;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::ContDistr<FDistribution>);
static_assert(td::MaybeVariance<FDistribution>);
static_assert(td::Entropy<FDistribution>);
static_assert(td::ContGen<FDistribution>);
static_assert(!td::Mean<FDistribution>);
static_assert(!td::Variance<FDistribution>);
static_assert(!td::FromSample<FDistribution>);

const std::string dofMsg =
    "Tabulon.Distribution.FDistribution.fDistribution: non-positive number of degrees of freedom";
const std::string quantileMsg =
    "Tabulon.Distribution.FDistribution.quantile: p must be in [0,1] range. Got: ";

TEST(FDistribution, Constructors) {
  const FDistribution d = fDistribution(5, 10);
  EXPECT_BITS(5.0, d.fDistributionNDF1());
  EXPECT_BITS(10.0, d.fDistributionNDF2());
  EXPECT_BITS((std::log(10.0) * 10.0 + std::log(5.0) * 5.0) * 0.5 - sf::logBeta(2.5, 5.0),
              d._pdfFactor());
  EXPECT_EQ(d, fDistributionReal(5.0, 10.0));
  EXPECT_NE(d, fDistributionReal(10.0, 5.0));

  EXPECT_THROW_MSG(fDistribution(0, 5), tabulon::Error, dofMsg);
  EXPECT_THROW_MSG(fDistribution(5, -1), tabulon::Error, dofMsg);
  EXPECT_THROW_MSG(fDistributionReal(nan, 5.0), tabulon::Error, dofMsg);
  EXPECT_THROW_MSG(fDistributionReal(5.0, -0.5), tabulon::Error, dofMsg);
  EXPECT_FALSE(fDistributionE(0, 5));
  EXPECT_FALSE(fDistributionE(5, 0));
  EXPECT_TRUE(fDistributionE(1, 1));
  EXPECT_FALSE(fDistributionRealE(nan, 1.0));
  EXPECT_FALSE(fDistributionRealE(1.0, 0.0));
  EXPECT_TRUE(fDistributionRealE(inf, 1.0));
  EXPECT_TRUE(fDistributionRealE(0.25, 0.5));
}

TEST(FDistribution, CumulativeEdges) {
  const FDistribution d = fDistribution(5, 10);
  EXPECT_BITS(0.0, d.cumulative(0.0));
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(0.0, d.cumulative(-2.0));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(1.0, d.complCumulative(0.0));
  EXPECT_BITS(1.0, d.complCumulative(-inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  EXPECT_THROW(d.cumulative(nan), tabulon::Error);
  EXPECT_THROW(d.complCumulative(nan), tabulon::Error);
}

// R 4.2 pf(x, n, m) and pf(x, n, m, lower.tail = FALSE), 17 digits. Both
// sides of the switch between the two incomplete beta forms are covered.
// Relative 1e-13 (the far tail 2e-12: its digits come from the direct form).
TEST(FDistribution, CumulativeValues) {
  struct Row {
    double n, m, x, lower, upper;
  };
  const Row rows[] = {
      {5, 10, 0.1, 0.010115089469742785, 0.98988491053025718},
      {5, 10, 0.5, 0.2299751193498985, 0.77002488065010155},
      {5, 10, 1, 0.53488057346219964, 0.46511942653780036},
      {5, 10, 2, 0.83580504910026132, 0.16419495089973871},
      {5, 10, 5, 0.985131199591887, 0.014868800408112986},
      {5, 10, 50, 0.99999905977402115, 9.4022597880552941e-07},
      {0.5, 3.5, 0.1, 0.41266712573901176, 0.58733287426098824},
      {0.5, 3.5, 1, 0.70027115928949457, 0.29972884071050537},
      {0.5, 3.5, 50, 0.99535282067191322, 0.0046471793280868055},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m << " " << r.x);
    const FDistribution d = fDistributionReal(r.n, r.m);
    EXPECT_REL(r.lower, d.cumulative(r.x), 1e-13);
    EXPECT_REL(r.upper, d.complCumulative(r.x), 2e-12);
    EXPECT_REL(1.0, d.cumulative(r.x) + d.complCumulative(r.x), 1e-15);
  }
}

// R 4.2 df(x, n, m) and df(x, n, m, log = TRUE). Relative 1e-13.
// With m ≫ n the mean of the beta variable y = nx/(m + nx) is tiny, and
// above it m/(m + nx), near 1, has lost the digits of y: the upper tail is
// taken at y itself. mpmath, 50 digits: I_y(5, 1e8) at the exact y.
TEST(FDistribution, CumulativeWithFarMoreDenominatorDegrees) {
  const auto d = fDistributionReal(10.0, 2e8);
  EXPECT_REL(0.89999999999999997656, d.cumulative(1.5987179491336423), 1e-15);
  EXPECT_REL(0.10000000000000002344, d.complCumulative(1.5987179491336423), 1e-14);
}

// Where y = nx/(m + nx) rounds near 1, its complement m/(m + nx) holds the
// digits (and the other way round), and where 1 − I would cancel the
// complement ratio is taken directly: both functions keep their relative
// accuracy and add to 1. m + nx overflows at the last row, and is scaled.
// mpmath, 400 bits, at the exact double x: betainc(n/2, m/2, 0, y,
// regularized=True) and betainc(m/2, n/2, 0, z, regularized=True).
TEST(FDistribution, CumulativeWhereOneRatioHasLostItsDigits) {
  struct Row {
    double n, m, x, lower, upper;
  };
  const Row rows[] = {
      {1, 2e-20, 1, 4.674484904044085e-19, 1.0},
      {1e15, 1, 0.092356858802626562, 0.0009999999999999992, 0.999},
      {1, 1e-15, 1, 1.796253537801513e-14, 0.999999999999982},
      {10, 1e-3, 0.5, 0.003212436530223787, 0.9967875634697763},
      {2e6, 3, 1, 0.39162540754141983, 0.6083745924585802},
      {3, 1e6, 0.999, 0.6079115895843115, 0.3920884104156885},
      {0.5, 3, 1, 0.6931449079784124, 0.30685509202158756},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m << " " << r.x);
    const FDistribution d = fDistributionReal(r.n, r.m);
    EXPECT_REL(r.lower, d.cumulative(r.x), 1e-13);
    EXPECT_REL(r.upper, d.complCumulative(r.x), 1e-13);
    EXPECT_REL(1.0, d.cumulative(r.x) + d.complCumulative(r.x), 1e-15);
  }
  const FDistribution wide = fDistributionReal(1, 1e308);
  EXPECT_BITS(1.0, wide.cumulative(1e308));
  EXPECT_BITS(0.0, wide.complCumulative(1e308));
}

// Where the smaller of y = nx/(m + nx) and z = m/(m + nx) leaves the normal
// doubles (or underflows to 0), the ratio at a scaled argument. mpmath, 420
// digits (enough for loggamma at m = 1e300): betainc(n/2, m/2, 0, y,
// regularized=True) and betainc(m/2, n/2, 0, z, regularized=True) at the
// exact doubles. Relative 1e-13.
TEST(FDistribution, CumulativeWhereTheSmallRatioUnderflows) {
  struct Row {
    double n, m, x, lower, upper;
  };
  constexpr double dbl_max = std::numeric_limits<double>::max();
  const Row rows[] = {
      {1, 1e20, 1e-305, 2.5231325220201600436e-153, 1.0},
      {1, 1e300, 1e-150, 7.9788456080286535839e-76, 1.0},
      {1e-20, 2, 1e-305, 0.99999999999999999625, 3.7451665120181237509e-18},
      {1, 1e300, 1.5707963267947707e-20, 9.9999999999995991769e-11, 0.9999999999},
      {1e300, 1, 6.366196670193288e19, 0.99999999989999999173, 1.0000000827403343344e-10},
      {1, 1e25, 1e-300, 7.9788456080286537e-151, 1.0},
      {3, 1e290, 1e-100, 1.381976597885342e-150, 1.0},
      {0.5, 1e300, 3e-20, 1.0267015841850366e-5, 0.99998973298415815},
      {2e300, 3, 1e20, 1.0, 1.3819765978853419e-30},
      {1e-15, 4, 1e-310, 0.99999999999962564, 3.7436322479202233e-13},
      {2, 1e10, 1e-305, 1.0e-305, 1.0},
      {1, dbl_max, 1e-308, 7.9788456080286532e-155, 1.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m << " " << r.x);
    const FDistribution d = fDistributionReal(r.n, r.m);
    EXPECT_REL(r.lower, d.cumulative(r.x), 1e-13);
    EXPECT_REL(r.upper, d.complCumulative(r.x), 1e-13);
  }
  // The true value, 2e-1046, is below the doubles.
  EXPECT_BITS(0.0, fDistributionReal(7, 1e306).cumulative(1e-299));
}

// F(n, n) has its median at 1 (X and 1/X are alike): ½ there exactly.
TEST(FDistribution, MedianOfEqualDegrees) {
  for (double n : {1.0, 2.0, 7.5, 1e6, 1e300}) {
    SCOPED_TRACE(n);
    EXPECT_BITS(0.5, fDistributionReal(n, n).cumulative(1.0));
    EXPECT_BITS(0.5, fDistributionReal(n, n).complCumulative(1.0));
  }
}

// A subnormal degree of freedom, whose half rounds (5e-324 to 0): the record
// works. The ratio is taken to first order in that shape: at m = 5e-324
// nearly all the mass lies beyond the doubles, at n = 5e-324 below them.
TEST(FDistribution, SubnormalDegreesOfFreedom) {
  constexpr double tiny = 5e-324;
  ASSERT_TRUE(fDistributionRealE(1, tiny));
  const FDistribution d = *fDistributionRealE(1, tiny);
  EXPECT_GE(d.cumulative(2.0), 0.0);
  EXPECT_LT(d.cumulative(2.0), 1e-318);
  EXPECT_BITS(1.0, d.complCumulative(2.0));
  EXPECT_BITS(inf, d.quantile(0.3));
  EXPECT_BITS(0.0, d.quantile(0.0));
  // f(x) = y^a z^b/(x·B(a, b)) with 1/B(a, b) = b to first order, y = 1
  // and z^b = 1 to 1e-320: b/x.
  EXPECT_REL((tiny * 1e300) * 0.5, d.density(1e-300), 1e-13);
  EXPECT_BITS(inf, d.entropy());

  const FDistribution e = *fDistributionRealE(tiny, 1);
  EXPECT_BITS(1.0, e.cumulative(2.0));
  EXPECT_LT(e.complCumulative(2.0), 1e-318);
  EXPECT_BITS(0.0, e.quantile(0.3));
  EXPECT_BITS(-inf, e.entropy());

  const FDistribution both = *fDistributionRealE(tiny, tiny);
  // Half the mass at each end: b/(a + b).
  EXPECT_BITS(0.5, both.cumulative(2.0));
  EXPECT_BITS(0.5, both.complCumulative(2.0));
  EXPECT_NO_THROW(both.quantile(0.7));
}

// At an infinite shape the limits: χ²_n/n as m → ∞, m/χ²_m as n → ∞, 1 when
// both are. mpmath: gammainc(1/2, 0, 1/2, regularized=True) and
// gammainc(3/2, 1.5, inf, regularized=True).
TEST(FDistribution, CumulativeAtAnInfiniteShape) {
  EXPECT_REL(0.6826894921370859, fDistributionReal(1, inf).cumulative(1), 1e-14);
  EXPECT_REL(0.39162517627108895, fDistributionReal(inf, 3).cumulative(1), 1e-14);
  EXPECT_REL(0.608374823728911, fDistributionReal(inf, 3).complCumulative(1), 1e-14);
  EXPECT_BITS(0.0, fDistributionReal(inf, inf).cumulative(0.5));
  EXPECT_BITS(1.0, fDistributionReal(inf, inf).cumulative(1));
  EXPECT_BITS(0.0, fDistributionReal(inf, inf).complCumulative(2));
}

// At an infinite shape every operation takes the limit: χ²_n/n at m = ∞
// (a gamma variate of shape n/2 and scale 2/n), m/χ²_m at n = ∞, 1 at both.
// mpmath, 30 digits: the gamma density, entropy a + ln(1/a) + ln Γ(a) +
// (1 − a)ψ(a) and b + ln b + ln Γ(b) − (1 + b)ψ(b) at a = b = 3/2, and the
// regularised gammainc at the quantile.
TEST(FDistribution, EveryOperationAtAnInfiniteShape) {
  const FDistribution chi = fDistributionReal(3, inf);
  EXPECT_REL(0.41754414226660889461, chi.density(1.1), 1e-14);
  EXPECT_REL(std::log(0.41754414226660889461), chi.logDensity(1.1), 1e-14);
  EXPECT_REL(0.95550766726730213540, chi.entropy(), 1e-14);
  EXPECT_BITS(1.0, *tabulon::distribution::maybeMean(chi));
  EXPECT_REL(2.0 / 3.0, *tabulon::distribution::maybeVariance(chi), 1e-15);
  const double q = chi.quantile(0.3);
  EXPECT_REL(0.3, chi.cumulative(q), 1e-14);
  EXPECT_REL(0.3, chi.complCumulative(chi.complQuantile(0.3)), 1e-14);

  const FDistribution inverse = fDistributionReal(inf, 3);
  EXPECT_REL(0.41772501852704231765, inverse.density(1.1), 1e-14);
  EXPECT_REL(1.6934579355264778582, inverse.entropy(), 1e-14);
  EXPECT_BITS(3.0, *tabulon::distribution::maybeMean(inverse));
  EXPECT_FALSE(tabulon::distribution::maybeVariance(inverse));
  EXPECT_REL(72.0 / 32.0, *tabulon::distribution::maybeVariance(fDistributionReal(inf, 6)),
             1e-15);
  EXPECT_REL(0.3, inverse.cumulative(inverse.quantile(0.3)), 1e-14);

  const FDistribution point = fDistributionReal(inf, inf);
  EXPECT_BITS(1.0, point.quantile(0.3));
  EXPECT_BITS(0.0, point.quantile(0.0));
  EXPECT_BITS(inf, point.quantile(1.0));
  EXPECT_BITS(0.0, point.density(1.1));
  EXPECT_BITS(-inf, point.entropy());
  EXPECT_BITS(1.0, *tabulon::distribution::maybeMean(point));
  EXPECT_BITS(0.0, *tabulon::distribution::maybeVariance(point));
  EXPECT_THROW(point.quantile(1.5), tabulon::Error);
  // Where m² overflows, the variance in ratios (limit 2/n).
  EXPECT_REL(2.0, *tabulon::distribution::maybeVariance(fDistributionReal(1, 1e200)), 1e-15);
}

// The density where y underflows or m is huge, and held-out points of the
// saddle-point form in the bulk and the tails. mpmath, 420 digits: the log
// density from loggamma at the exact doubles. Relative 1e-13.
TEST(FDistribution, DensityWhereYUnderflowsAndInTheTails) {
  struct Row {
    double n, m, x, density;
  };
  constexpr double dbl_max = std::numeric_limits<double>::max();
  const Row rows[] = {
      {1, 1e20, 1e-305, 1.2615662610100800265e+152},
      {1, dbl_max, 1e-150, 3.9894228040143267668e+74},
      {1, 1e16, 1e-310, 3.9894228040143327736e+154},
      {1, 1e20, 1e-300, 3.9894228040143267e+149},
      {3, 1e18, 1e-200, 2.0729648968280129e-100},
      {1, 1e300, 1e-160, 3.9894228040143268e+79},
      {0.7, 1e15, 1e-315, 1.5294678279220462e+204},
      {200, 300, 0.2, 1.4597169960850246e-27},
      {200, 300, 4.0, 3.0746536889010012e-26},
      {50, 60, 1e-3, 4.2135243254695909e-58},
      {50, 60, 30, 1.8703304951210338e-28},
      {1e4, 1e5, 1.1, 1.5331158145792963e-8},
      {1e10, 1e12, 1.00002, 10428.862672410057},
      {1e15, 3e15, 0.9999999, 1184741.2845831242},
      {60, 1e15, 2.5, 2.1640781002066925e-8},
      {1e15, 60, 3.0, 1.7115717355374226e-6},
      {51, 50, 1e-5, 1.1732074475430768e-107},
      {51, 50, 1e5, 1.3648182586971713e-115},
      {1e5, 50, 0.4, 2.3164464849355316e-6},
      {80, 1e300, 1.3, 0.42982557941410562},
      {1e300, 80, 0.9, 2.2227709682361303},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m << " " << r.x);
    const FDistribution d = fDistributionReal(r.n, r.m);
    EXPECT_REL(r.density, d.density(r.x), 1e-13);
  }
}

// Above n + m = 100, the density in the saddle-point form: the two
// logarithms of the direct form grow with n + m and cancel, and left all
// digits at 1e15. mpmath, 300 bits: the log density from loggamma at the
// exact doubles.
TEST(FDistribution, DensityAtLargeDegreesOfFreedom) {
  struct Row {
    double n, m, x, density, logDensity;
  };
  const Row rows[] = {
      {1e6, 1e6, 1.001, 175.87872686038514, 5.169794705603133},
      {5, 1e15, 1, 0.6102076067469354, -0.493956040787534},
      {1e15, 1e15, 1.00000003, 5636661.168445797, 15.54480245676782},
      {4070922558215.962, 19694643.573033504, 0.998780763850866, 0.8208225893306017,
       -0.19744828383005},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m << " " << r.x);
    const FDistribution d = fDistributionReal(r.n, r.m);
    EXPECT_REL(r.density, d.density(r.x), 1e-13);
    EXPECT_REL(r.logDensity, d.logDensity(r.x), 1e-13);
  }
}

TEST(FDistribution, Density) {
  struct Row {
    double n, m, x, density, logDensity;
  };
  const Row rows[] = {
      {5, 10, 0.1, 0.22740009356190682, -1.4810442862238036},
      {5, 10, 1, 0.49547978348663857, -0.70222872627322819},
      {5, 10, 50, 8.950870601543833e-08, -16.228929942480889},
      {0.5, 3.5, 0.1, 1.0085065859380447, std::log(1.0085065859380447)},
      {0.5, 3.5, 5, 0.018776102211209025, std::log(0.018776102211209025)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m << " " << r.x);
    const FDistribution d = fDistributionReal(r.n, r.m);
    EXPECT_REL(r.density, d.density(r.x), 1e-13);
    EXPECT_REL(r.logDensity, d.logDensity(r.x), 1e-13);
    EXPECT_BITS(std::exp(d.logDensity(r.x)), d.density(r.x));
  }
  for (const FDistribution& d : {fDistribution(5, 10), fDistribution(2, 3), fDistribution(1, 1)}) {
    SCOPED_TRACE(d.fDistributionNDF1());
    for (double x : {0.0, -1.0, -inf, inf}) {
      EXPECT_BITS(0.0, d.density(x));
      EXPECT_BITS(-inf, d.logDensity(x));
    }
    EXPECT_BITS(nan, d.density(nan));
  }
}

TEST(FDistribution, Quantile) {
  const FDistribution d = fDistribution(5, 10);
  EXPECT_BITS(0.0, d.quantile(0.0));
  EXPECT_BITS(inf, d.quantile(1.0));
  EXPECT_BITS(inf, d.complQuantile(0.0));
  EXPECT_BITS(0.0, d.complQuantile(1.0));
  EXPECT_THROW_MSG(d.quantile(-0.1), tabulon::Error, quantileMsg + "-0.1");
  EXPECT_THROW_MSG(d.quantile(nan), tabulon::Error, quantileMsg + "NaN");
  EXPECT_THROW_MSG(d.complQuantile(1.5), tabulon::Error, quantileMsg + "-0.5");

  // R 4.2: w = qbeta(p, n/2, m/2), then m·w / (n·(1 − w)), 17 digits (R's
  // own qf is 5e-9 off at the tiny quantile; pf confirms this one). Relative
  // 1e-12.
  struct Row {
    double n, m, p, x;
  };
  const Row rows[] = {
      {5, 10, 0.01, 0.099492417349838658}, {5, 10, 0.5, 0.93193316085104794},
      {5, 10, 0.999, 10.480722468097889},  {0.5, 3.5, 0.01, 3.3710299708157715e-08},
      {0.5, 3.5, 0.9, 4.8863891032399955},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m << " " << r.p);
    const FDistribution e = fDistributionReal(r.n, r.m);
    EXPECT_REL(r.x, e.quantile(r.p), 1e-12);
    EXPECT_BITS(e.quantile(1.0 - r.p), e.complQuantile(r.p));
  }
}

// The quantile inherits the far lower tail of the inverse incomplete beta.
// mpmath, 50 digits: w the root of ln I_w(5/2, 10/2) = ln 1e-300, then
// 10·w / (5·(1 − w)). Relative 1e-13.
TEST(FDistribution, QuantileFarTail) {
  EXPECT_REL(5.6609829993291447531e-121, fDistribution(5, 10).quantile(1e-300), 1e-13);
}

// Far in the lower tail with w = invIncompleteBeta(n/2, m/2, p) near 1, the
// quantile m·w/(n·(1 − w)) takes 1 − w from the inverse of the mirrored
// upper tail at p itself (from 1 − p it was 0 for F(99000, 1) from p =
// 1e-21 to 1e-17, and 2e-5 off at 1e-15); where w or 1 − w lies below the
// normal doubles, from its logarithm (a subnormal w kept few digits: 1e-4
// off for F(1, 1e300), 2.5e-2 for F(1e300, 0.9), or 0 where it underflowed).
// mpmath, 40 digits: the root of the ratio at y = nq/(m + nq), bisected on
// the ratio by quadrature of its integrand in ln t. Relative 1e-13; the
// rows through a logarithm near −700 or beyond, 1e-12.
TEST(FDistribution, QuantileFarLowerTail) {
  struct Row {
    double n, m, p, x, tol;
  };
  const Row rows[] = {
      {99000.0, 1.0, 1e-23, 0.0099121422799564715504, 1e-13},
      {99000.0, 1.0, 1e-20, 0.011467816946723016123, 1e-13},
      {99000.0, 1.0, 1e-15, 0.015515480163891550215, 1e-13},
      {1e300, 2.0, 1e-300, 0.0014476482730108394256, 1e-13},
      {1e12, 5.0, 1e-100, 0.01049583506297126288, 1e-13},
      {1e5, 1e6, 5e-324, 0.83108194662953212089, 1e-13},
      {1.0, 1e300, 1e-10, 1.5707963267948967337e-20, 1e-12},
      {0.001, 1e300, 0.975, 1.1475149903197743641e-19, 1e-12},
      {1e300, 0.9, 1.0 - 1e-10, 9.8314489499770962236e21, 1e-12},
      {1e300, 0.001, 0.25, 6.7134575337310603721e246, 1e-12},
      // The gamma limit's root in logarithms at the smallest p (was 2e-5
      // off); and ln(1 − w) with the rounding of ln I magnified by
      // 1/(m/2) = 2000 (was +∞).
      {1e30, 0.9, 5e-324, 6.0800253760050933337e-4, 1e-13},
      {1e12, 0.001, 0.3, 5.6675192121010814821e306, 1e-11},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m << " " << r.p);
    EXPECT_REL(r.x, fDistributionReal(r.n, r.m).quantile(r.p), r.tol);
  }
  // Subnormal: within a unit of the smallest double.
  EXPECT_NEAR(6.7950118124585747466e-312, fDistributionReal(0.01, 0.1).quantile(0.025), 5e-324);
}

// The quantile never decreases as p grows, at any degrees of freedom and
// down to the smallest p.
TEST(FDistribution, QuantileIncreasesWithP) {
  const double dofs[] = {1e-3, 0.03, 1.0, 2.0, 30.0, 99000.0, 1e7, 1e12, 1e20, 1e100, 1e300};
  std::vector<double> ps = {5e-324};
  for (int e = -320; e <= -30; e += 10) ps.push_back(std::pow(10.0, e));
  for (int e = -30; e <= -2; ++e) ps.push_back(std::pow(10.0, e));
  for (const double p : {0.05, 0.3, 0.5, 0.7, 0.95}) ps.push_back(p);
  for (int e = -2; e >= -16; --e) ps.push_back(1.0 - std::pow(10.0, e));
  for (const double n : dofs) {
    for (const double m : dofs) {
      const FDistribution d = fDistributionReal(n, m);
      double last = 0.0;
      for (const double p : ps) {
        SCOPED_TRACE(::testing::Message() << n << " " << m << " " << p);
        const double x = d.quantile(p);
        EXPECT_GE(x, last);
        last = x;
      }
    }
  }
}

// At huge degrees of freedom draws (which invert the quantile) stay cheap:
// the inverse takes the normal expansion there. 200 draws from F(2^63 − 2,
// 2^63 − 2) lie within 1e-7 of 1 (the standard deviation is 2/√(2^63)).
TEST(FDistribution, DrawsAtHugeDegreesOfFreedom) {
  const FDistribution d = *fDistributionE(INT64_MAX - 1, INT64_MAX - 1);
  tabulon::testing::SplitMix64 g(20);
  for (int i = 0; i < 200; ++i) EXPECT_NEAR(1.0, d.genContVar(g), 1e-7);
}

// Near p = 1 the inverse's root w rounds close to 1 and 1 − w keeps few
// digits; the quantile then takes 1 − w from the mirrored inverse. F(1, 1)
// is the square of a standard Cauchy variate: mpmath, 40 digits,
// tan(π/2·p)² at the double p.
TEST(FDistribution, QuantileNearOne) {
  const FDistribution d = fDistribution(1, 1);
  EXPECT_REL(4052847304964345.9145, d.quantile(1.0 - 1e-8), 1e-13);
  EXPECT_REL(4.053026663553071397e23, d.quantile(1.0 - 1e-12), 1e-12);
}

TEST(FDistribution, Moments) {
  EXPECT_BITS(5.0, *tabulon::distribution::maybeMean(fDistributionReal(1.0, 2.5)));
  EXPECT_FALSE(tabulon::distribution::maybeMean(fDistributionReal(1.0, 2.0)));
  EXPECT_FALSE(tabulon::distribution::maybeVariance(fDistributionReal(1.0, 4.0)));
  EXPECT_FALSE(tabulon::distribution::maybeStdDev(fDistributionReal(1.0, 4.0)));
  EXPECT_TRUE(tabulon::distribution::maybeMean(fDistributionReal(1.0, 4.0)));
  // 2·10²·13 / (5·8²·6) = 2600/1920 = 65/48.
  const FDistribution d = fDistribution(5, 10);
  EXPECT_BITS(1.25, *tabulon::distribution::maybeMean(d));
  EXPECT_BITS(65.0 / 48.0, *tabulon::distribution::maybeVariance(d));
  EXPECT_BITS(std::sqrt(65.0 / 48.0), *tabulon::distribution::maybeStdDev(d));
  EXPECT_REL(*tabulon::distribution::maybeVariance(d),
             *tabulon::distribution::maybeStdDev(d) * *tabulon::distribution::maybeStdDev(d),
             1e-15);
}

// R 4.2: ln(m/n) + lbeta(a, b) + (1 − a)ψ(a) − (b + 1)ψ(b) + (a + b)ψ(a + b),
// a = n/2, b = m/2, with R's digamma; numerical integration of −f ln f
// (integrate, rel.tol 1e-13) agrees to 1e-14. Relative 1e-13.
TEST(FDistribution, Entropy) {
  struct Row {
    double n, m, h;
  };
  const Row rows[] = {
      {2, 5, 1.3999999999999995},
      {5, 2, 2.1281631473452407},
      {3, 3, 1.7241714275292361},
      {10, 20, 0.80325807970145036},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << " " << r.m);
    const FDistribution d = fDistributionReal(r.n, r.m);
    EXPECT_REL(r.h, d.entropy(), 1e-13);
    EXPECT_BITS(d.entropy(), *tabulon::distribution::maybeEntropy(d));
  }
}

TEST(FDistribution, DrawInvertsTheQuantileAtOneWord) {
  const FDistribution d = fDistribution(5, 10);
  struct Row {
    std::uint64_t word;
    double u;
  };
  const Row rows[] = {{0, 0.0}, {std::uint64_t{1} << 63, 0.5}, {UINT64_MAX, 1.0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.word);
    ScriptedGen g{r.word};
    EXPECT_BITS(d.quantile(r.u), d.genContVar(g));
    EXPECT_EQ(g.draws64(), 1u);
  }
}

TEST(FDistribution, TextForm) {
  const FDistribution d = fDistribution(5, 10);
  EXPECT_EQ(tabulon::text::show(d), "fDistributionReal 5.0 10.0");
  EXPECT_EQ(tabulon::text::show(d, 11), "(fDistributionReal 5.0 10.0)");
  for (const char* text : {"fDistributionReal 5.0 10.0", "(fDistributionReal 5.0 10.0)",
                           "((fDistributionReal 5 10))"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(tabulon::text::read<FDistribution>(text), d);
  }
  // At precedence 11 only a parenthesised text reads.
  EXPECT_FALSE(tabulon::text::readPrefix<FDistribution>("fDistributionReal 5.0 10.0", 11));
  EXPECT_TRUE(tabulon::text::readPrefix<FDistribution>("(fDistributionReal 5.0 10.0)", 11));
  EXPECT_TRUE(tabulon::text::readPrefix<FDistribution>("((fDistributionReal 5 10))", 11));
  EXPECT_FALSE(tabulon::text::read<FDistribution>("fDistributionReal 0.0 10.0"));
  EXPECT_FALSE(tabulon::text::read<FDistribution>("fdistributionReal 5.0 10.0"));
  EXPECT_FALSE(tabulon::text::read<FDistribution>("fDistribution 5.0 10.0"));
}

TEST(FDistribution, JsonForm) {
  const FDistribution d = fDistributionReal(5.0, 10.0);
  const nlohmann::json j = tabulon::json::toJson(d);
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j.size(), 3u);
  EXPECT_EQ(j.at("fDistributionNDF1"), 5.0);
  EXPECT_EQ(j.at("fDistributionNDF2"), 10.0);
  EXPECT_BITS(d._pdfFactor(), j.at("_pdfFactor").get<double>());
  EXPECT_EQ(tabulon::json::fromJson<FDistribution>(j).value(), d);

  // A wrong constant plays no part: it is recomputed.
  auto wrong = tabulon::json::fromJson<FDistribution>(nlohmann::json::parse(
      R"({"fDistributionNDF1": 5, "fDistributionNDF2": 10, "_pdfFactor": 123.0})"));
  ASSERT_TRUE(wrong);
  EXPECT_BITS(d._pdfFactor(), wrong->_pdfFactor());

  auto zero = tabulon::json::fromJson<FDistribution>(
      nlohmann::json::parse(R"({"fDistributionNDF1": 0, "fDistributionNDF2": -1})"));
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message(), dofMsg);

  for (const char* text : {"[5, 10]", "5", "\"x\"", "true", "null"}) {
    SCOPED_TRACE(text);
    auto r = tabulon::json::fromJson<FDistribution>(nlohmann::json::parse(text));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "empty");
  }
  auto missing =
      tabulon::json::fromJson<FDistribution>(nlohmann::json::parse(R"({"_pdfFactor": 1.0})"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("fDistributionNDF1"), std::string::npos);
}

TEST(FDistribution, BinaryForm) {
  const FDistribution d = fDistribution(5, 10);
  const std::vector<std::uint8_t> bytes = tabulon::binary::encode(d);
  std::vector<std::uint8_t> expected = tabulon::binary::encode(5.0);
  const std::vector<std::uint8_t> m = tabulon::binary::encode(10.0);
  expected.insert(expected.end(), m.begin(), m.end());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(tabulon::binary::decode<FDistribution>(bytes).value(), d);

  std::vector<std::uint8_t> zero = tabulon::binary::encode(5.0);
  const std::vector<std::uint8_t> z = tabulon::binary::encode(0.0);
  zero.insert(zero.end(), z.begin(), z.end());
  auto r = tabulon::binary::decode<FDistribution>(zero);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, dofMsg);
}

// Quantiles within 4 ulps of the exact root (mpmath: the root of the
// regularised incomplete beta at 60 digits, at the double p): near p = 1,
// where 1 − w kept only w's ulps, and the closed form at (1, 1).
TEST(FDistribution, QuantileWithinUlpsOfTheExactRoot) {
  struct Case {
    double n, m, p, exact;
  };
  const std::vector<Case> cases = {
      {40.0, 60.0, 0.9999999999, 6.3704869648551692020},
      {1.0, 1.0, 1e-100, 2.4674011002723397534e-200},
      {1e5, 3.0, 1e-21, 0.029720340171136213479},
      {100.0, 3.0, 0.99, 26.240241681020329157},
      {2.5, 7.3, 0.9999999999, 1816.9570174362531176},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    const double x = fDistributionReal(c.n, c.m).quantile(c.p);
    const double ulp = std::nextafter(c.exact, inf) - c.exact;
    EXPECT_LE(std::fabs(x - c.exact), 4.0 * ulp) << c.n << " " << c.m << " " << x;
  }
}

}  // namespace
