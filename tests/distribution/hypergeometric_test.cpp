#include "tabulon/distribution/hypergeometric.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using tabulon::Error;
using td::hypergeometric::hypergeometric;
using td::hypergeometric::HypergeometricDistribution;
using td::hypergeometric::hypergeometricE;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::DiscreteDistr<HypergeometricDistribution>);
static_assert(td::Variance<HypergeometricDistribution>);
static_assert(td::Entropy<HypergeometricDistribution>);

TEST(Hypergeometric, Construction) {
  const auto d = hypergeometric(0, 1, 1);
  EXPECT_EQ(0, d.hdM());
  EXPECT_EQ(1, d.hdL());
  EXPECT_EQ(1, d.hdK());
  EXPECT_THROW_MSG(hypergeometric(1, 1, 0), Error,
                   "Tabulon.Distribution.Hypergeometric.hypergeometric: m=1 l=1 k=0 should "
                   "hold: l>0 & m in [0,l] & k in (0,l]");
  EXPECT_THROW_MSG(hypergeometric(-1, 10, 3), Error,
                   "Tabulon.Distribution.Hypergeometric.hypergeometric: m=-1 l=10 k=3 should "
                   "hold: l>0 & m in [0,l] & k in (0,l]");
  EXPECT_FALSE(hypergeometricE(0, 0, 0));
  EXPECT_FALSE(hypergeometricE(11, 10, 3));
  EXPECT_FALSE(hypergeometricE(5, 10, 11));
  EXPECT_FALSE(hypergeometricE(5, 10, 0));
  EXPECT_EQ(hypergeometric(5, 10, 7), *hypergeometricE(5, 10, 7));
}

TEST(Hypergeometric, Small) {
  // Support 2 … 5 with masses 1/12, 5/12, 5/12, 1/12.
  const auto d = hypergeometric(5, 10, 7);
  EXPECT_BITS(0.0, d.probability(1));
  EXPECT_BITS(0.0, d.probability(6));
  EXPECT_BITS(-inf, d.logProbability(1));
  EXPECT_BITS(-inf, d.logProbability(6));
  const double masses[] = {1.0 / 12, 5.0 / 12, 5.0 / 12, 1.0 / 12};
  for (std::int64_t x = 2; x <= 5; ++x) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(masses[x - 2], d.probability(x), 1e-16);
    EXPECT_NEAR(std::log(masses[x - 2]), d.logProbability(x), 1e-15);
    EXPECT_BITS(d.probability(x), td::hypergeometric::probability(d, x));
  }
  EXPECT_BITS(3.5, d.mean());
  EXPECT_NEAR(7.0 / 12, d.variance(), 1e-16);
  EXPECT_BITS(std::sqrt(d.variance()), d.stdDev());
  EXPECT_NEAR(0.5, d.cumulative(3.0), 1e-16);
  EXPECT_NEAR(0.5, d.complCumulative(3.0), 1e-16);
  EXPECT_BITS(d.cumulative(2.0), d.cumulative(2.7));
  EXPECT_BITS(d.complCumulative(2.0), d.complCumulative(2.7));
  for (double x : {5.0, 6.0, 1e300, inf}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(1.0, d.cumulative(x));
    EXPECT_BITS(0.0, d.complCumulative(x));
  }
  for (double x : {1.0, 1.5, -1e300, -inf}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(0.0, d.cumulative(x));
    EXPECT_BITS(1.0, d.complCumulative(x));
  }
  EXPECT_THROW_MSG(d.cumulative(nan), Error,
                   "Tabulon.Distribution.Hypergeometric.cumulative: NaN argument");
  EXPECT_THROW_MSG(d.complCumulative(nan), Error,
                   "Tabulon.Distribution.Hypergeometric.complCumulative: NaN argument");
}

TEST(Hypergeometric, Values) {
  // R: dhyper(x, m, l − m, k) and phyper (both tails). l = 1200 takes the
  // logarithmic form.
  const auto d = hypergeometric(300, 1200, 100);
  EXPECT_NEAR(0.045243010640894706, d.probability(30), 1e-13 * 0.045243010640894706);
  EXPECT_NEAR(std::log(0.045243010640894706), d.logProbability(30), 1e-13);
  EXPECT_NEAR(0.90588025385576909, d.cumulative(30.0), 1e-13);
  EXPECT_NEAR(0.094119746144230965, d.complCumulative(30.0), 1e-13);
  // l = 999: the product of coefficients.
  EXPECT_NEAR(0.005981552056644422, hypergeometric(300, 999, 100).probability(20),
              1e-14 * 0.005981552056644422);
}

TEST(Hypergeometric, Edges) {
  // A single point of mass 1.
  const auto point = hypergeometric(0, 10, 3);
  EXPECT_BITS(1.0, point.probability(0));
  EXPECT_BITS(-0.0, point.entropy());
  // A population of one has variance 0: the closed form would give 0/0.
  const auto one = hypergeometric(1, 1, 1);
  EXPECT_BITS(1.0, one.mean());
  EXPECT_BITS(0.0, one.variance());
  EXPECT_BITS(0.0, one.stdDev());
  EXPECT_BITS(0.0, *tabulon::distribution::maybeVariance(one));
  EXPECT_BITS(0.0, hypergeometric(0, 1, 1).stdDev());
  // Supports far from 0 at the largest sizes: lo is formed without overflow.
  const auto big = hypergeometric(INT64_MAX, INT64_MAX, INT64_MAX);
  EXPECT_BITS(1.0, big.probability(INT64_MAX));
  EXPECT_BITS(1.0, big.cumulative(9.3e18));
  EXPECT_BITS(0.0, big.cumulative(9.2e18));
  EXPECT_BITS(-0.0, big.entropy());  // starts at lo = 2^63 − 1: one term
}

TEST(Hypergeometric, Entropy) {
  // −Σ P ln P with mpmath at 40 digits over exact binomial coefficients.
  struct Row {
    std::int64_t m, l, k;
    double expected;
  };
  const Row rows[] = {
      {5, 10, 7, 1.1437083894262499981},
      {30, 60, 20, 2.0292734548591140942},
      {900, 1000, 950, 2.1339096534380709063},  // support from 850
      {300, 1200, 100, 2.8405734455598161881},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.m << ", " << r.l << ", " << r.k);
    const auto d = hypergeometric(r.m, r.l, r.k);
    EXPECT_NEAR(r.expected, d.entropy(), 1e-12 * r.expected);
    EXPECT_BITS(d.entropy(), *tabulon::distribution::maybeEntropy(d));
  }
}

TEST(Hypergeometric, EntropyLargePopulation) {
  // Above 10^4 items the sum runs outward from the mode with masses in
  // saddle-point form, and from variance 10^4 on the Edgeworth expansion
  // takes over. Values: −Σ P ln P in mpmath with log-gamma at 70 digits,
  // summed from the mode out until the masses fall below 1e-60; the rows
  // marked "exact" from exact rational masses with 50-digit logarithms.
  // Random sweeps against the same sums (variance up to 3·10^5, populations
  // up to 10^15) stayed within 3e-15.
  constexpr std::int64_t big = INT64_MAX;
  struct Row {
    std::int64_t m, l, k;
    double expected;
  };
  const Row rows[] = {
      {5000, 10001, 5000, 4.6379143422420396635},
      {1, 10001, 1, 0.0010209369433366262771},  // a mass near 1
      // The saddle-point mass keeps its digits here, where the logarithms of
      // the coefficients cancel (they give 1.90413…).
      {10, 1000000000000000, 500000000000000, 1.8759536052467960533},
      {1000000, 1000000000000, 1000000, 1.3048417681556598408},
      {10000000, 10000000000000, 50000000, 3.3732632913699661701},
      {9990000, 10000000000, 10000000, 6.0226001770851357121},        // variance 9970: the sum
      {10020000, 10000000000, 10020000, 6.0250959688649331827},       // 10020: the expansion
      {80000, 160000, 80000, 6.0241118441992745672},                  // no skewness
      {50000, 500000, 166667, 6.0241096265544608225},                 // skewed
      {4611686018427387903, big, 9000000000, 12.186036559298151724},  // 40 digits
      {big - 10, big, big - 20, 8.5369981502240051418e-16},           // exact; lo = 2^63 − 31
      {big - 10000000, big, big - 10000000, 0.00013478893382198791263},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.m << ", " << r.l << ", " << r.k);
    const auto d = hypergeometric(r.m, r.l, r.k);
    EXPECT_REL(r.expected, d.entropy(), 1e-13);
    // Marked and unmarked, drawn and left over, swap the support onto itself.
    EXPECT_BITS(d.entropy(), hypergeometric(r.l - r.m, r.l, r.k).entropy());
    EXPECT_BITS(d.entropy(), hypergeometric(r.m, r.l, r.l - r.k).entropy());
  }
  // Far beyond any sum: finite, and the normal entropy to many digits.
  for (const auto& [m, l, k] :
       {std::array<std::int64_t, 3>{500000000000000, 1000000000000000, 500000000000000},
        {big / 2, big, big / 2 + 1}}) {
    SCOPED_TRACE(::testing::Message() << m << ", " << l << ", " << k);
    const auto d = hypergeometric(m, l, k);
    EXPECT_REL(0.5 * std::log(2.0 * M_PI * M_E * d.variance()), d.entropy(), 1e-14);
  }
}

TEST(Hypergeometric, LargePopulationMasses) {
  // From 1000 items on the masses, and from 100 on their logarithms, come
  // from binomial masses in saddle-point form. Values: python3 mpmath at 50 digits from exact integer binomial
  // coefficients (as C(s, x)·t!/(t − x)!·(l − t)!/(l − t − s + x)! over
  // l!/(l − s)!, s the least of m, k, l − m, l − k after the swaps that keep
  // the masses); the rows marked "log-gamma" from ln Γ at 80 digits.
  constexpr std::int64_t big = INT64_MAX;
  struct Row {
    std::int64_t m, l, k, x;
    double mass, logMass;
  };
  const Row rows[] = {
      // The saddle-point mass keeps its digits here, where the logarithms of
      // the coefficients cancel (they give 0.2528).
      {10, 1000000000000000, 500000000000000, 5, 0.24609375000000123047, -1.4020427180880247874},
      {10, 1000000000000000, 500000000000000, 0, 0.00097656249999995605469, -6.9314718055994980942},
      {10, 1000000000000000, 500000000000000, 10, 0.00097656249999995605469,
       -6.9314718055994980942},
      // Where the logarithms of the coefficients would lose 1e-13 of the mass
      // (of the log mass where the mass is a product of coefficients).
      {100, 1000, 333, 33, 0.088944243954978362743, -2.4197455779818099078},
      {100, 1000, 333, 50, 0.00011371475873416366132, -9.0818173614613112564},
      {1000, 10000, 3333, 333, 0.028201163543798307501, -3.5683920414708770988},
      {11, 10000, 5000, 6, 0.22569880948591550928, -1.4885538699358926866},
      {5000, 10000, 5000, 2578, 0.00012280589530286105024, -9.0049055360512593902},
      {250, 500, 250, 140, 0.001958311523910497366, -6.235672644408592421},
      {5000, 10001, 5000, 2500, 0.015954899582152320471, -4.1379893130885762013},
      {5000, 10001, 5000, 2200, 8.317671604906938515e-34, -76.16951080131065879},
      {1, 10001, 1, 0, 0.99990000999900009999, -0.000099995000333308335333},
      {1000, 1000000000000, 300000000000, 300, 0.027521003835028887448, -3.5928057900186981177},
      {1000, 1000000000000, 300000000000, 200, 2.1054953646227239124e-13, -29.189055441861702941},
      {1000, 1000000000000, 300000000000, 420, 2.5252884313199722493e-16, -35.915006201475451644},
      {30000, 100000, 60000, 17500, 1.0087484336624607125e-13, -29.924895821072746225},
      {999999999999990, 1000000000000000, 600000000000000, 599999999999994, 0.25082265600000125411,
       -1.3830091393750906794},
      // A mass 1 − 2.2e-17 keeps its logarithm.
      {big - 10, big, big - 20, big - 30, 0.99999999999999997832, -2.1684043449710088717e-17},
      {big - 10, big, big - 20, big - 29, 2.168404344971008828e-17, -38.369955008728517834},
      {big - 10, big, big - 20, big - 20, 1.5047498742131577565e-178, -409.45151986508757519},
      {100, big, big / 3, 33, 0.08438266029180330354, -2.472393345266887924},
      {100, big, big / 3, 0, 2.4596544265798286226e-18, -40.546510810816438461},
      // log-gamma: standard deviations of 10^5 to 5·10^6, far tails.
      {300000000000, 1000000000000, 400000000000, 120002000000, 1.0370610724934088255e-23,
       -52.923066317913543838},
      {500000000000000, 1000000000000000, 400000000000000, 200000150000000,
       1.9125776824665215972e-89, -204.2816213722932636},
      {big / 2, big, 9000000000, 4500100000, 9.1142294429535358253e-7, -13.908258783652563123},
      {big / 2, big, 9000000000, 4499600000, 3.0425462906145339326e-21, -47.241592192447381496},
      // The mass 2.5e-437 underflows; its logarithm remains.
      {300000000000, 1000000000000, 400000000000, 119990000000, 0.0, -1005.309300850789888},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.m << ", " << r.l << ", " << r.k << " at " << r.x);
    const auto d = hypergeometric(r.m, r.l, r.k);
    if (r.mass == 0.0) {
      EXPECT_BITS(0.0, d.probability(r.x));
    } else {
      EXPECT_REL(r.mass, d.probability(r.x), 1e-13);
    }
    EXPECT_REL(r.logMass, d.logProbability(r.x), 1e-13);
    EXPECT_BITS(d.probability(r.x), td::hypergeometric::probability(d, r.x));
    // Marked and unmarked, drawn and left, and marked and drawn swap the
    // masses onto each other.
    const std::int64_t m = r.m, l = r.l, k = r.k, x = r.x;
    for (const auto& [sm, sk, sx] :
         {std::array<std::int64_t, 3>{l - m, k, k - x}, {m, l - k, m - x}, {k, m, x}}) {
      SCOPED_TRACE(::testing::Message() << "as " << sm << ", " << l << ", " << sk << " at " << sx);
      const auto s = hypergeometric(sm, l, sk);
      EXPECT_BITS(d.probability(x), s.probability(sx));
      EXPECT_BITS(d.logProbability(x), s.logProbability(sx));
    }
  }
  // Outside the support.
  const auto d = hypergeometric(10, 1000000000000000, 500000000000000);
  for (std::int64_t x : {std::int64_t{-1}, std::int64_t{11}, INT64_MIN, big}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(0.0, d.probability(x));
    EXPECT_BITS(-inf, d.logProbability(x));
  }
  const auto high = hypergeometric(big - 10, big, big - 20);  // support 2^63 − 31 … 2^63 − 21
  EXPECT_BITS(0.0, high.probability(big - 31));
  EXPECT_BITS(-inf, high.logProbability(big - 31));
  EXPECT_BITS(0.0, high.probability(big - 19));
  EXPECT_BITS(-inf, high.logProbability(big - 19));
}

TEST(Hypergeometric, LargePopulationCumulative) {
  // Sums of the exact masses of LargePopulationMasses at 50 digits.
  struct Row {
    std::int64_t m, l, k;
    double x, cdf, ccdf;
  };
  const Row rows[] = {
      {10, 1000000000000000, 500000000000000, 5.0, 0.62304687500000061523, 0.37695312499999938477},
      {1000, 1000000000000, 300000000000, 280.0, 0.088579522497535745085, 0.91142047750246425492},
      {1000, 1000000000000, 300000000000, 320.0, 0.92076841691829328409, 0.07923158308170671591},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.m << ", " << r.l << ", " << r.k << " at " << r.x);
    const auto d = hypergeometric(r.m, r.l, r.k);
    EXPECT_REL(r.cdf, d.cumulative(r.x), 1e-13);
    EXPECT_REL(r.ccdf, d.complCumulative(r.x), 1e-13);
  }
}

// Above a population of 10^4 a tail of more than a few tens of terms
// walks by neighbour ratios too: the tails below took up to 10^5 masses
// summed one by one (tens of milliseconds).
TEST(Hypergeometric, LargePopulationShortTails) {
  struct Row {
    double x, cdf, ccdf;
  };
  // R 4.2: phyper(x, 300000, 700000, 200000) and lower = FALSE
  const Row rows[] = {
      {59000.0, 2.3932910236079336e-08, 0.999999976067089791},
      {59500.0, 3.2014069077713550e-03, 0.996798593092228624},
      {59800.0, 1.3820880309711334e-01, 0.861791196902886636},
      {60300.0, 9.4939285202632406e-01, 0.050607147973675916},
  };
  const auto d = hypergeometric(300000, 1000000, 200000);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_REL(r.cdf, d.cumulative(r.x), 1e-13);
    EXPECT_REL(r.ccdf, d.complCumulative(r.x), 1e-13);
  }
}

TEST(Hypergeometric, WideSupportCumulative) {
  // Tails of more than 10^5 terms add only the masses where they lie.
  // Values: python3 mpmath at 80 digits, the mass at the mode from ln Γ and
  // the others by the ratio of neighbours, summed over 80 standard
  // deviations on either side of the mode.
  struct Row {
    std::int64_t m, l, k;
    double x, cdf, ccdf;
  };
  const Row rows[] = {
      // Standard deviation 224, support 0 … 300000.
      {300000, 1000000, 400000, 118000.0, 2.5229816370447166059e-19, 0.99999999999999999975},
      {300000, 1000000, 400000, 119700.0, 0.091081360515743572296, 0.9089186394842564277},
      {300000, 1000000, 400000, 120000.0, 0.50091220780399296308, 0.49908779219600703692},
      {300000, 1000000, 400000, 120500.0, 0.98709869894379651975, 0.012901301056203480251},
      {300000, 1000000, 400000, 122500.0, 1.0, 4.4300516849811126695e-29},
      // Support 8.5·10^6 … 9·10^6, standard deviation 207.
      {9000000, 10000000, 9500000, 8549500.0, 0.0077889741666174319475, 0.99221102583338256805},
      {9000000, 10000000, 9500000, 8550300.0, 0.92685030407913318283, 0.073149695920866817171},
      {9000000, 10000000, 9500000, 8600000.0, 1.0, 0.0},
      // Population 2^63 − 1, standard deviation 47434: at 40 digits over
      // 13 standard deviations on either side.
      {4611686018427387903, INT64_MAX, 9000000000, 4499900000.0, 0.0175079461789930038405,
       0.9824920538210069961627},
      {4611686018427387903, INT64_MAX, 9000000000, 4500000000.0, 0.500004205220876071858,
       0.4999957947791239281453},
      {4611686018427387903, INT64_MAX, 9000000000, 4500200000.0, 0.9999875872769207485354,
       0.00001241272307925146788626},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.m << ", " << r.l << ", " << r.k << " at " << r.x);
    const auto d = hypergeometric(r.m, r.l, r.k);
    EXPECT_REL(r.cdf, d.cumulative(r.x), 1e-12);
    if (r.ccdf == 0.0) {
      EXPECT_BITS(0.0, d.complCumulative(r.x));
    } else {
      EXPECT_REL(r.ccdf, d.complCumulative(r.x), 1e-12);
    }
  }
  // A wide support: only the masses near the mode are added (the whole
  // support would be 2.5·10^14 terms).
  // Standard deviation 7.9·10^6 and symmetric masses. At the mean the
  // value is 1/2 + P(mean)/2 (mpmath, ln Γ at 80 digits); mean ∓ 3σ from
  // mpmath's integral of the masses as a function of a real x (ln Γ at 60
  // digits) with the Euler–Maclaurin terms f(x)/2 + f′(x)/12, which gives
  // the value at the mean to all its digits.
  const auto huge = hypergeometric(500000000000000, 1000000000000000, 500000000000000);
  struct Point {
    double x, cdf, ccdf;
  };
  const Point points[] = {
      {250000000000000.0, 0.5000000252313252202016, 0.4999999747686747797984},
      {249999976282917.0, 0.00134989800430855298962, 0.9986501019956914470104},
      {250000023717082.0, 0.9986501019956914470104, 0.00134989800430855298962},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.x);
    EXPECT_REL(p.cdf, huge.cumulative(p.x), 1e-12);
    EXPECT_REL(p.ccdf, huge.complCumulative(p.x), 1e-12);
  }
  // 127 standard deviations out the masses underflow; their sums too.
  EXPECT_BITS(0.0, huge.cumulative(2.4e14));
  EXPECT_REL(1.0, huge.complCumulative(2.4e14), 1e-14);
  EXPECT_BITS(0.0, huge.complCumulative(2.6e14));
}

TEST(Hypergeometric, CumulativeIsTheSumOfMasses) {
  // Up to 10^4 items both tails are the compensated sums of the masses, to
  // the last bit, however many of them lie far below the total.
  struct Row {
    std::int64_t m, l, k;
  };
  const Row rows[] = {{30, 99, 40},       {300, 1000, 200},  {3000, 9999, 2000},
                      {5000, 10000, 9000}, {17, 9000, 4000},  {700, 2000, 1999},
                      {450, 999, 500},     {1, 5000, 2500},   {2500, 5000, 2500}};
  for (const auto& r : rows) {
    const auto d = hypergeometric(r.m, r.l, r.k);
    const std::int64_t lo = std::max<std::int64_t>(0, r.m + r.k - r.l);
    const std::int64_t hi = std::min(r.m, r.k);
    for (std::int64_t x = lo; x < hi; x += 1 + (hi - lo) / 97) {
      SCOPED_TRACE(::testing::Message() << r.m << " " << r.l << " " << r.k << " " << x);
      EXPECT_BITS(td::sumProbabilities(d, lo, x), d.cumulative(static_cast<double>(x)));
      EXPECT_BITS(td::sumProbabilities(d, x + 1, hi), d.complCumulative(static_cast<double>(x)));
    }
  }
}

TEST(Hypergeometric, Forms) {
  const auto d = hypergeometric(5, 20, 4);
  EXPECT_EQ("hypergeometric 5 20 4", tabulon::text::show(d));
  EXPECT_EQ("(hypergeometric 5 20 4)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<HypergeometricDistribution>("hypergeometric 5 20 4"));
  EXPECT_FALSE(tabulon::text::read<HypergeometricDistribution>("hypergeometric 5 20 0"));
  EXPECT_FALSE(tabulon::text::read<HypergeometricDistribution>("hypergeometric 5 20"));

  const auto j = tabulon::json::toJson(d);
  EXPECT_EQ(5, j.at("hdM").get<std::int64_t>());
  EXPECT_EQ(20, j.at("hdL").get<std::int64_t>());
  EXPECT_EQ(4, j.at("hdK").get<std::int64_t>());
  EXPECT_EQ(d, *tabulon::json::fromJson<HypergeometricDistribution>(j));
  EXPECT_EQ("empty", tabulon::json::fromJson<HypergeometricDistribution>(nlohmann::json::array())
                         .error()
                         .message());
  EXPECT_EQ(td::hypergeometric::errMsg(3, 2, 1),
            tabulon::json::fromJson<HypergeometricDistribution>(
                nlohmann::json{{"hdM", 3}, {"hdL", 2}, {"hdK", 1}})
                .error()
                .message());

  const auto bytes = tabulon::binary::encode(d);
  const std::vector<std::uint8_t> expected{0, 0, 0, 0,  0, 0, 0, 5, 0, 0, 0, 0,
                                           0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 4};
  EXPECT_EQ(expected, bytes);
  EXPECT_EQ(d, *tabulon::binary::decode<HypergeometricDistribution>(bytes));
  std::vector<std::uint8_t> bad = expected;
  bad[15] = 0;  // l = 0
  EXPECT_EQ(td::hypergeometric::errMsg(5, 0, 4),
            tabulon::binary::decode<HypergeometricDistribution>(bad).error().message);
}

}  // namespace
