#include "tabulon/distribution/beta.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "detail/special.hpp"
#include "read_back.hpp"
#include "scripted_gen.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
namespace sf = tabulon::detail::special;
using tabulon::testing::ScriptedGen;
using td::beta::betaDistr;
using td::beta::betaDistrE;
using td::beta::BetaDistribution;
using td::beta::errMsgI;
using td::beta::improperBetaDistr;
using td::beta::improperBetaDistrE;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::ContDistr<BetaDistribution>);
static_assert(td::Variance<BetaDistribution>);
static_assert(td::Entropy<BetaDistribution>);
static_assert(td::ContGen<BetaDistribution>);
static_assert(!td::FromSample<BetaDistribution>);

const std::string positive =
    "Tabulon.Distribution.Beta.betaDistr: shape parameters must be positive. Got a = ";
const std::string nonNegative =
    "Tabulon.Distribution.Beta.betaDistr: shape parameters must be non-negative. Got a = ";
const std::string quantileMsg =
    "Tabulon.Distribution.Beta.quantile: p must be in [0,1] range. Got: ";

TEST(Beta, Constructors) {
  const BetaDistribution d = betaDistr(2.0, 3.0);
  EXPECT_BITS(2.0, d.bdAlpha());
  EXPECT_BITS(3.0, d.bdBeta());
  EXPECT_EQ(d, improperBetaDistr(2.0, 3.0));
  EXPECT_NE(d, betaDistr(3.0, 2.0));

  EXPECT_THROW_MSG(betaDistr(0.0, 1.0), tabulon::Error, positive + "0.0 b = 1.0");
  EXPECT_THROW_MSG(betaDistr(1.0, -2.5), tabulon::Error, positive + "1.0 b = -2.5");
  EXPECT_THROW_MSG(betaDistr(nan, 1.0), tabulon::Error, positive + "NaN b = 1.0");
  EXPECT_FALSE(betaDistrE(0.0, 1.0));
  EXPECT_FALSE(betaDistrE(1.0, nan));
  // The tests are comparisons: +∞ passes all four constructors.
  EXPECT_BITS(inf, betaDistr(inf, 1.0).bdAlpha());
  EXPECT_EQ(betaDistr(2.0, inf), betaDistrE(2.0, inf));
  EXPECT_BITS(inf, improperBetaDistr(inf, 0.0).bdAlpha());
  EXPECT_EQ(improperBetaDistr(0.0, inf), improperBetaDistrE(0.0, inf));

  const BetaDistribution improper = improperBetaDistr(0.0, 1.0);
  EXPECT_BITS(0.0, improper.bdAlpha());
  EXPECT_TRUE(improperBetaDistrE(0.0, 0.0));
  EXPECT_THROW_MSG(improperBetaDistr(-1.0, 1.0), tabulon::Error, nonNegative + "-1.0 b = 1.0");
  EXPECT_THROW_MSG(improperBetaDistr(1.0, nan), tabulon::Error, nonNegative + "1.0 b = NaN");
  EXPECT_FALSE(improperBetaDistrE(-1.0, 1.0));
  EXPECT_FALSE(improperBetaDistrE(nan, 1.0));
  EXPECT_EQ(errMsgI(-1.0, 0.5), nonNegative + "-1.0 b = 0.5");
}

TEST(Beta, CumulativeEdges) {
  for (const BetaDistribution& d :
       {betaDistr(2.0, 3.0), betaDistr(0.5, 0.5), improperBetaDistr(0.0, 2.0)}) {
    SCOPED_TRACE(d.bdAlpha());
    for (double x : {0.0, -0.0, -1.0, -inf}) {
      EXPECT_BITS(0.0, d.cumulative(x));
      EXPECT_BITS(1.0, d.complCumulative(x));
    }
    for (double x : {1.0, 1.5, inf}) {
      EXPECT_BITS(1.0, d.cumulative(x));
      EXPECT_BITS(0.0, d.complCumulative(x));
    }
  }
}

// R 4.2 pbeta(x, a, b) and pbeta(x, a, b, lower.tail = FALSE), 17 digits;
// for (2, 3) these are also 6x² − 8x³ + 3x⁴ exactly. Relative 1e-13.
TEST(Beta, CumulativeValues) {
  struct Row {
    double a, b, x, lower, upper;
  };
  const Row rows[] = {
      {2, 3, 0.1, 0.052300000000000027, 0.94769999999999999},
      {2, 3, 0.3, 0.34829999999999989, 0.65170000000000017},
      {2, 3, 0.5, 0.6875, 0.31250000000000006},
      {2, 3, 0.9, 0.99629999999999996, 0.0036999999999999993},
      {0.5, 0.5, 1e-3, 0.020135041633377489, 0.97986495836662257},
      {0.5, 0.5, 0.2, 0.29516723530086642, 0.70483276469913358},
      {0.5, 0.5, 0.99, 0.9362314391414801, 0.063768560858519868},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << " " << r.b << " " << r.x);
    const BetaDistribution d = betaDistr(r.a, r.b);
    EXPECT_REL(r.lower, d.cumulative(r.x), 1e-13);
    EXPECT_REL(r.upper, d.complCumulative(r.x), 1e-13);
  }
}

TEST(Beta, ComplementFromTheMirroredFunctionFromOneHalf) {
  const double a = 2.0, b = 3.0;
  const BetaDistribution d = betaDistr(a, b);
  EXPECT_BITS(sf::incompleteBeta(b, a, 0.25), d.complCumulative(0.75));
  EXPECT_BITS(sf::incompleteBeta(b, a, 0.5), d.complCumulative(0.5));
  EXPECT_BITS(1.0 - d.cumulative(0.25), d.complCumulative(0.25));
}

TEST(Beta, NaNArgumentRaises) {
  const BetaDistribution d = betaDistr(2.0, 3.0);
  EXPECT_THROW(d.cumulative(nan), tabulon::Error);
  EXPECT_THROW(d.complCumulative(nan), tabulon::Error);
}

TEST(Beta, Density) {
  const BetaDistribution flat = betaDistr(1.0, 1.0);
  EXPECT_BITS(1.0, flat.density(0.5));
  EXPECT_BITS(0.0, flat.density(0.0));
  EXPECT_BITS(0.0, flat.density(1.0));
  EXPECT_BITS(-inf, flat.logDensity(0.0));
  EXPECT_BITS(-inf, flat.logDensity(1.0));
  // Unbounded at the ends, yet 0 there.
  const BetaDistribution arcsine = betaDistr(0.5, 0.5);
  EXPECT_BITS(0.0, arcsine.density(0.0));
  EXPECT_BITS(-inf, arcsine.logDensity(1.0));

  // R 4.2 dbeta(x, a, b) and dbeta(x, a, b, log = TRUE). Relative 1e-13.
  struct Row {
    double a, b, x, density, logDensity;
  };
  const Row rows[] = {
      {2, 3, 0.1, 0.9720000000000002, -0.028399474521697776},
      {2, 3, 0.3, 1.764, 0.56758395758459956},
      {2, 3, 0.9, 0.108, -2.2256240518579173},
      {0.5, 0.5, 1e-3, 10.070879119947092, std::log(10.070879119947092)},
      {0.5, 0.5, 0.99, 3.1991347258556511, std::log(3.1991347258556511)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << " " << r.b << " " << r.x);
    const BetaDistribution d = betaDistr(r.a, r.b);
    EXPECT_REL(r.density, d.density(r.x), 1e-13);
    EXPECT_REL(r.logDensity, d.logDensity(r.x), 1e-13);
    // The log density is computed directly, the density is its exponential.
    EXPECT_BITS(std::exp(d.logDensity(r.x)), d.density(r.x));
  }
}

// At large shapes the density x^(a−1)·(1 − x)^(b−1)/B(a, b) keeps its
// digits, also where one shape is small and the other huge; the logarithms
// of its factors, each of the size of the shapes, would cancel to about
// (a + b)·ε. Values: mpmath at 60 digits, x**(a−1)·(1−x)**(b−1)/beta(a, b)
// with the double x taken exactly; x at the mode and a few standard
// deviations from it.
TEST(Beta, DensityAtLargeShapes) {
  struct Row {
    double a, b, x, density, logDensity;
  };
  const Row rows[] = {
      {1000, 1000, 0.5, 35.67802229170864146, 3.5745348771315220801},
      {1000, 1000, 0.5223550917004948, 4.8333253565169398918, 1.5755347103812516151},
      {2500, 700, 0.7741191081941076, 33.381630411047179214, 3.5080057609907476756},
      {20, 1e4, 0.0023424391983445747, 579.22939496752525038, 6.3616985907635625222},
      {50, 60, 0.47733439665415994, 7.4288498777589126706, 2.0053710523680925647},
      {3, 1e12, 3.732050807558217e-12, 166746231477.89900374, 25.839738921654074556},
      {1e6, 1e6, 0.5, 1128.3790260481255024, 7.0285373916173822744},
      {1e6, 2e6, 0.33414971866699317, 16.343486685474559594, 2.7938294501128233474},
      {2.5e8, 7e8, 0.2631293207269774, 3778.7404668169664256, 8.237146023250119295},
      {1e10, 1e10, 0.5000035355339059, 68439.656065505807102, 11.133707702650221098},
      {20, 1e15, 1.8999999999999657e-14, 91123132468414.888401, 32.143232811873588464},
      {1e12, 3e12, 0.249999999999875, 1842635.463847263313, 14.426707422105458834},
      {1e15, 1e15, 0.50000000559017, 31489680.056459284008, 17.265170432862343416},
      {1e15, 1e16, 0.09090907994504194, 48825.082368121891888, 10.795999442750561489},
      {2.5e15, 7e14, 0.7812500000000002, 54590366.367468316488, 17.815367984991479983},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << " " << r.b << " " << r.x);
    const BetaDistribution d = betaDistr(r.a, r.b);
    EXPECT_REL(r.density, d.density(r.x), 1e-13);
    EXPECT_NEAR(r.logDensity, d.logDensity(r.x), 1e-13);
  }
}

TEST(Beta, Quantile) {
  const BetaDistribution d = betaDistr(2.0, 3.0);
  EXPECT_BITS(0.0, d.quantile(0.0));
  EXPECT_BITS(0.0, d.quantile(-0.0));
  EXPECT_BITS(1.0, d.quantile(1.0));
  EXPECT_BITS(1.0, d.complQuantile(0.0));
  EXPECT_BITS(0.0, d.complQuantile(1.0));
  EXPECT_THROW_MSG(d.quantile(1.5), tabulon::Error, quantileMsg + "1.5");
  EXPECT_THROW_MSG(d.quantile(nan), tabulon::Error, quantileMsg + "NaN");
  EXPECT_THROW_MSG(d.complQuantile(1.5), tabulon::Error, quantileMsg + "-0.5");

  // R 4.2 qbeta(p, a, b). Relative 1e-13.
  struct Row {
    double a, b, p, x;
  };
  const Row rows[] = {
      {2, 3, 0.01, 0.041998635621700718},     {2, 3, 0.3, 0.2723839420751053},
      {2, 3, 0.975, 0.80587955031675662},     {0.5, 0.5, 0.01, 0.00024671981713422151},
      {0.5, 0.5, 0.975, 0.99845866686656404},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << " " << r.b << " " << r.p);
    const BetaDistribution e = betaDistr(r.a, r.b);
    EXPECT_REL(r.x, e.quantile(r.p), 1e-13);
    EXPECT_BITS(e.quantile(1.0 - r.p), e.complQuantile(r.p));
  }
}

// Far in the lower tail the quantile follows p: x ≈ (p·a·B(a, b))^(1/a), so
// p = 1e-100 and 1e-300 give quantiles 1e-80 apart, not one stale guess.
// mpmath, 50 digits: the root of ln I_x(a, b) = ln p. Relative 1e-13.
TEST(Beta, QuantileFarTails) {
  const BetaDistribution d = betaDistr(2.5, 5.0);
  EXPECT_REL(2.8304914996645723765e-41, d.quantile(1e-100), 1e-13);
  EXPECT_REL(2.8304914996645723765e-121, d.quantile(1e-300), 1e-13);
  // 1 − p = 2^-53: the answers lie within 1e-32 of the ends.
  EXPECT_BITS(1.0, betaDistr(2.0, 0.5).quantile(1.0 - 0x1p-53));
  EXPECT_REL(5.4782007307014708709e-33, betaDistr(0.5, 2.0).complQuantile(1.0 - 0x1p-53), 1e-13);
}

// At the ends of the shapes and of p: one huge shape beside a far larger
// one (the spread underflowed and every p gave the mean), tails whose ratio
// leaves the doubles (a = 99000, b = 1e75 raised "no convergence"; p =
// 5e-324 was 1e-3 off from shapes of 3000 on), a root near 1 and one below
// the normal doubles (flushed to 0). mpmath, 40 digits: the root of
// I_x(a, b) = p, bisected on the ratio by quadrature of t^(a−1)(1 − t)^(b−1)
// in ln t, with its factor at a precision that holds a·ln x. Relative 1e-13.
TEST(Beta, QuantileAtExtremeShapesAndProbabilities) {
  struct Row {
    double a, b, p, x;
  };
  const Row rows[] = {
      {1e15, 1e170, 1e-10, 9.9999979883675087726e-156},
      {1e15, 1e170, 0.99, 1.0000000735655805548e-155},
      {99000.0, 1e75, 1e-300, 8.7796028592468609143e-71},
      {3000.0, 3000.0, 5e-324, 0.26623680754500704643},
      {49500.0, 1e100, 1e-310, 4.1586210424681902397e-96},
      {300.0, 1e5, 5e-324, 9.634995676001235037e-5},
      {1e20, 1e200, 1e-200, 9.9999999697944061535e-181},
      {1e10, 1e60, 1e-305, 9.9962648302084827816e-51},
      {1e15, 2.5, 0.999, 0.99999999999999989489},
      // Near 1 in the far lower tail (the steps in ln x stopped 4e-11 short).
      {1e15, 3e6, 1e-300, 0.99999999693537458481},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << " " << r.b << " " << r.p);
    EXPECT_REL(r.x, betaDistr(r.a, r.b).quantile(r.p), 1e-13);
  }
  // Subnormal: within a unit of the smallest double.
  EXPECT_NEAR(1.0000000000000001289e-316, betaDistr(0.5, 1.0).quantile(1e-158), 5e-324);
  // The root, near 1e-1200, rounds to 0.
  EXPECT_BITS(0.0, betaDistr(1e-3, 2.5).quantile(1e-300));
}

// The quantile never decreases as p grows, at any shapes and down to the
// smallest p, and never raises: the methods it picks by shape and p meet
// without steps back (F(99000, 1), whose w is this quantile at a = 49500,
// b = ½, went from 0.0099 at p = 1e-23 to 0 at 1e-20; a root near 1 went
// back and forth by a few ulps at a = 1e15, b = 2.5).
TEST(Beta, QuantileIncreasesWithPAtEveryShape) {
  const double shapes[] = {1e-3, 0.5,  2.5,  300.0, 3000.0, 49500.0,
                           1e5,  1e10, 1e15, 1e20,  1e100,  1e300};
  std::vector<double> ps = {5e-324};
  for (int e = -320; e <= -2; e += 6) ps.push_back(std::pow(10.0, e));
  for (const double p : {0.05, 0.3, 0.5, 0.7, 0.95}) ps.push_back(p);
  for (int e = -2; e >= -16; --e) ps.push_back(1.0 - std::pow(10.0, e));
  for (const double a : shapes) {
    for (const double b : shapes) {
      const BetaDistribution d = betaDistr(a, b);
      double last = 0.0;
      for (const double p : ps) {
        SCOPED_TRACE(::testing::Message() << a << " " << b << " " << p);
        const double x = d.quantile(p);
        EXPECT_TRUE(x >= last && x <= 1.0) << x << " after " << last;
        last = x;
      }
    }
  }
}

// Where the mass piles up within a few doubles of 1 the quantile is the
// first double whose cumulative reaches p, so it never falls as p grows:
// at a = ½, b = 1e-20 the cumulative at the largest double below 1 is
// 3.7e-19, and every p above that has the quantile 1 (p = 0.7 gave
// 1 − 2^−51). A root just below 1 (a = 0.01, b = 1 − 2^−53: x = p^100 to
// 1e-16) and a small root at a = 1 − 2^−53 (Boost.Math's inverse
// gave 9.992e-16): mpmath, 100 digits, findroot of ln I_x(a, b) = ln p in
// ln x, or of I_(1−x)(b, a) = 1 − p. Relative 1e-13.
TEST(Beta, QuantileNearTheEndsAtSmallShapes) {
  const BetaDistribution tiny = betaDistr(0.5, 1e-20);
  for (const double p : {0.6, 0.66, 0.67, 0.7, 0.95, 1.0 - 0x1p-53}) {
    SCOPED_TRACE(p);
    EXPECT_BITS(1.0, tiny.quantile(p));
  }
  EXPECT_REL(9.9999999999999542e-16, betaDistr(1.0 - 0x1p-53, 1e-5).quantile(1e-20), 1e-13);
  EXPECT_REL(6.6666666647777621e-10, betaDistr(1.0 - 0x1p-53, 0.15).quantile(1e-10), 1e-13);
  EXPECT_REL(0.99999999999994448885, betaDistr(0.01, 1.0 - 0x1p-53).quantile(0.99999999999999944),
             1e-15);
  // The cumulative there is never negative (it was −4.9e-324), and
  // mpmath's value is half the smallest double.
  const BetaDistribution lopsided = betaDistr(1e5, 316.2277660168379);
  const double far = lopsided.cumulative(0.98454280885730772);
  EXPECT_TRUE(far >= 0.0 && far <= 5e-324) << far;
  EXPECT_BITS(1.0, lopsided.complCumulative(0.98454280885730772));
}

TEST(Beta, Moments) {
  const BetaDistribution d = betaDistr(2.0, 3.0);
  EXPECT_BITS(0.4, d.mean());
  EXPECT_BITS(0.04, d.variance());
  EXPECT_BITS(0.2, d.stdDev());
  EXPECT_BITS(0.4, *tabulon::distribution::maybeMean(d));
  EXPECT_BITS(0.04, *tabulon::distribution::maybeVariance(d));
  EXPECT_BITS(0.2, *tabulon::distribution::maybeStdDev(d));
  EXPECT_BITS(0.4, td::mean(d));
}

// R 4.2: lbeta(a, b) − (a − 1)ψ(a) − (b − 1)ψ(b) + (a + b − 2)ψ(a + b) with
// R's digamma; for (2, 3) numerical integration of −f ln f agrees to 1e-15.
// Relative 1e-13.
TEST(Beta, Entropy) {
  struct Row {
    double a, b, h;
  };
  const Row rows[] = {
      {2, 3, -0.23490664978799991},
      {0.5, 0.5, -0.24156447527049041},
      {10, 0.3, -3.354583362934676},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << " " << r.b);
    const BetaDistribution d = betaDistr(r.a, r.b);
    EXPECT_REL(r.h, d.entropy(), 1e-13);
    EXPECT_BITS(d.entropy(), *tabulon::distribution::maybeEntropy(d));
  }
  EXPECT_BITS(0.0, betaDistr(1.0, 1.0).entropy());
}

TEST(Beta, ImproperRecord) {
  const BetaDistribution d = improperBetaDistr(0.0, 2.0);
  for (double x : {-1.0, 0.0, 0.5, 1.0, 2.0}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(nan, d.density(x));
    EXPECT_BITS(nan, d.logDensity(x));
  }
  EXPECT_BITS(0.0, d.mean());
  EXPECT_BITS(0.0, d.variance());
  EXPECT_BITS(0.0, d.cumulative(0.0));
  EXPECT_BITS(1.0, d.cumulative(1.0));
  EXPECT_BITS(1.0, d.quantile(1.0));
  EXPECT_BITS(0.0, d.quantile(0.0));
  // The special functions refuse the zero shape inside (0, 1).
  EXPECT_THROW(d.cumulative(0.5), tabulon::Error);
  EXPECT_THROW(d.complCumulative(0.75), tabulon::Error);
  EXPECT_THROW(d.quantile(0.5), tabulon::Error);
  EXPECT_BITS(nan, improperBetaDistr(0.0, 0.0).mean());
}

// Infinite shapes: the edge steps answer as for every record, the formulas
// give what they give (the mean is ∞/∞ for two of them), and where the
// inverse has nothing to work on the quantile raises the library's error
// instead of running the dependency's search. Every form reads them back.
TEST(Beta, InfiniteShapes) {
  const BetaDistribution at_one = betaDistr(inf, 1.0);
  const BetaDistribution at_zero = betaDistr(1.0, inf);
  const BetaDistribution both = betaDistr(inf, inf);
  EXPECT_BITS(0.0, at_one.cumulative(0.5));
  EXPECT_BITS(1.0, at_one.complCumulative(0.25));
  EXPECT_BITS(1.0, at_zero.cumulative(0.5));
  EXPECT_BITS(0.0, at_zero.complCumulative(0.75));
  EXPECT_BITS(nan, at_one.mean());
  EXPECT_BITS(0.0, at_zero.mean());
  EXPECT_BITS(nan, both.mean());
  for (const BetaDistribution& d : {at_one, at_zero, both, improperBetaDistr(0.0, inf)}) {
    SCOPED_TRACE(tabulon::text::show(d));
    EXPECT_BITS(0.0, d.cumulative(0.0));
    EXPECT_BITS(1.0, d.cumulative(1.0));
    EXPECT_BITS(0.0, d.quantile(0.0));
    EXPECT_BITS(1.0, d.quantile(1.0));
    EXPECT_BITS(1.0, d.complQuantile(0.0));
    EXPECT_THROW(d.quantile(0.5), tabulon::Error);
    EXPECT_THROW(d.complQuantile(0.25), tabulon::Error);
    ScriptedGen g{0, std::uint64_t{1} << 63};
    EXPECT_BITS(0.0, d.genContVar(g));
    EXPECT_THROW(d.genContVar(g), tabulon::Error);
    EXPECT_NO_THROW(d.entropy());
    EXPECT_NO_THROW(d.variance());
    EXPECT_NO_THROW(d.density(0.5));
    tabulon::testing::expect_read_back(d, [](const BetaDistribution& r) {
      return std::array{r.bdAlpha(), r.bdBeta()};
    });
  }
}

TEST(Beta, DrawInvertsTheQuantileAtOneWord) {
  const BetaDistribution d = betaDistr(2.0, 3.0);
  struct Row {
    std::uint64_t word;
    double u;
  };
  const Row rows[] = {
      {0, 0.0},
      {std::uint64_t{1} << 63, 0.5},
      {UINT64_MAX - 1023, 1.0},
      {UINT64_MAX, 1.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.word);
    ScriptedGen g{r.word};
    EXPECT_BITS(d.quantile(r.u), d.genContVar(g));
    EXPECT_EQ(g.draws64(), 1u);
    EXPECT_EQ(g.draws32(), 0u);
  }
}

TEST(Beta, TextForm) {
  EXPECT_EQ(tabulon::text::show(betaDistr(2.0, 3.0)), "improperBetaDistr 2.0 3.0");
  EXPECT_EQ(tabulon::text::show(betaDistr(2.0, 3.0), 11), "(improperBetaDistr 2.0 3.0)");
  EXPECT_EQ(tabulon::text::show(improperBetaDistr(0.0, 0.5)), "improperBetaDistr 0.0 0.5");
  EXPECT_EQ(tabulon::text::read<BetaDistribution>("improperBetaDistr 2.0 3.0"),
            betaDistr(2.0, 3.0));
  EXPECT_EQ(tabulon::text::read<BetaDistribution>("improperBetaDistr 0.0 1.0"),
            improperBetaDistr(0.0, 1.0));
  EXPECT_FALSE(tabulon::text::read<BetaDistribution>("improperBetaDistr (-1.0) 1.0"));
  EXPECT_FALSE(tabulon::text::read<BetaDistribution>("improperBetaDistr NaN 1.0"));
  EXPECT_FALSE(tabulon::text::read<BetaDistribution>("betaDistr 2.0 3.0"));
  EXPECT_FALSE(tabulon::text::read<BetaDistribution>("ImproperBetaDistr 2.0 3.0"));
  const std::vector<BetaDistribution> xs = {betaDistr(1.0, 2.0), improperBetaDistr(0.0, 3.0)};
  const std::string text = tabulon::text::show(xs);
  EXPECT_EQ(text, "[improperBetaDistr 1.0 2.0,improperBetaDistr 0.0 3.0]");
  EXPECT_EQ(tabulon::text::read<std::vector<BetaDistribution>>(text), xs);
}

TEST(Beta, JsonForm) {
  const nlohmann::json j = tabulon::json::toJson(betaDistr(2.0, 3.0));
  EXPECT_EQ(j, nlohmann::json::parse(R"({"bdAlpha": 2.0, "bdBeta": 3.0})"));
  EXPECT_EQ(tabulon::json::fromJson<BetaDistribution>(j).value(), betaDistr(2.0, 3.0));

  auto improper = tabulon::json::fromJson<BetaDistribution>(
      nlohmann::json::parse(R"({"bdAlpha": 0, "bdBeta": 1})"));
  ASSERT_TRUE(improper);
  EXPECT_EQ(*improper, improperBetaDistr(0.0, 1.0));

  auto negative = tabulon::json::fromJson<BetaDistribution>(
      nlohmann::json::parse(R"({"bdAlpha": -1, "bdBeta": 1})"));
  ASSERT_FALSE(negative);
  EXPECT_EQ(negative.error().message(), errMsgI(-1.0, 1.0));

  auto array = tabulon::json::fromJson<BetaDistribution>(nlohmann::json::parse("[1, 2]"));
  ASSERT_FALSE(array);
  EXPECT_EQ(array.error().message(), "empty");

  // Both keys missing: the first one is reported.
  auto missing = tabulon::json::fromJson<BetaDistribution>(nlohmann::json::object());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("bdAlpha"), std::string::npos);
}

TEST(Beta, BinaryForm) {
  const BetaDistribution d = betaDistr(2.5, 0.125);
  std::vector<std::uint8_t> bytes = tabulon::binary::encode(d);
  std::vector<std::uint8_t> expected = tabulon::binary::encode(2.5);
  const std::vector<std::uint8_t> b = tabulon::binary::encode(0.125);
  expected.insert(expected.end(), b.begin(), b.end());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(tabulon::binary::decode<BetaDistribution>(bytes).value(), d);

  std::vector<std::uint8_t> improper = tabulon::binary::encode(0.0);
  improper.insert(improper.end(), b.begin(), b.end());
  EXPECT_EQ(tabulon::binary::decode<BetaDistribution>(improper).value(),
            improperBetaDistr(0.0, 0.125));

  std::vector<std::uint8_t> negative = tabulon::binary::encode(-1.0);
  negative.insert(negative.end(), b.begin(), b.end());
  auto r = tabulon::binary::decode<BetaDistribution>(negative);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, errMsgI(-1.0, 0.125));

  bytes.pop_back();
  EXPECT_FALSE(tabulon::binary::decode<BetaDistribution>(bytes));
}

// Quantiles within 4 ulps of the exact root (mpmath: the root of the
// regularised incomplete beta at 60 digits, at the double p), and the
// arcsine law's closed form sin²(πp/2).
TEST(Beta, QuantileWithinUlpsOfTheExactRoot) {
  struct Case {
    double a, b, p, exact;
  };
  const std::vector<Case> cases = {
      {1000.0, 99999.99999999999, 0.5, 0.0098977552953347851664},
      {2999.9999999999995, 1e6, 1e-21, 0.0025018685059137823445},
      {0.5, 0.5, 1e-100, 2.4674011002723397534e-200},
      {0.5, 0.5, 0.3, 0.20610737385376342131},
      {0.5, 0.7, 1e-150, 1.5697528676021288241e-300},
      {0.5, 1e5, 1e-100, 7.8540012689531119776e-206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    const double x = betaDistr(c.a, c.b).quantile(c.p);
    const double ulp = std::nextafter(c.exact, inf) - c.exact;
    EXPECT_LE(std::fabs(x - c.exact), 4.0 * ulp) << c.a << " " << c.b << " " << x;
  }
}

// The saddle-point density where the binomial mass it scales has left the
// normal doubles (the second value is itself subnormal). mpmath, 420 digits:
// exp((a − 1)·ln x + (b − 1)·ln(1 − x) − ln B(a, b)) from loggamma at the
// exact doubles.
TEST(Beta, SaddlePointDensityBelowTheNormalDoubles) {
  struct Row {
    double a, b, x, density, tolerance;
  };
  const Row rows[] = {
      {50, 1e12, 6.187459924560689e-18, 9.99999999999997646e-307, 1e-13},
      {441643758456966.7, 1473511.6049461716, 0.9999999967680193, 8.2060037051114544e-310, 1e-13},
      // 1.25e-321: a few bits, within one ulp (4.9e-324).
      {60, 1e13, 5e-18, 1.2507915602625635e-321, 4e-3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << " " << r.b << " " << r.x);
    EXPECT_REL(r.density, betaDistr(r.a, r.b).density(r.x), r.tolerance);
  }
}

}  // namespace
