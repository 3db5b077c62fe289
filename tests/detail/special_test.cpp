#include "detail/special.hpp"
#include "detail/special_internal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <thread>
#include <vector>

#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Reference values of this file, unless a table says otherwise, are from R
// 4.2 (lgamma, digamma, pgamma, qgamma, pbeta, qbeta, lbeta, lchoose, qnorm),
// printed with 17 significant digits. Tolerance: relative 1e-13 unless a row
// states its own (deep tails, or R's own accuracy).

// I_x(a, b), or its upper tail, to `tol` relative, and the other tail as
// its complement, formed without cancellation.
void expect_beta_tails(double a, double b, double x, bool upper, double expected, double tol) {
  SCOPED_TRACE(::testing::Message() << a << ", " << b << ", " << x);
  const double tail = upper ? sf::complIncompleteBeta(a, b, x) : sf::incompleteBeta(a, b, x);
  EXPECT_REL(expected, tail, tol);
  const double other = upper ? sf::incompleteBeta(a, b, x) : sf::complIncompleteBeta(a, b, x);
  EXPECT_NEAR(1.0 - expected, other, 1e-15);
}

TEST(Special, LogGamma) {
  struct Row {
    double x, expected;
  };
  const Row rows[] = {
      {0.5, 0.57236494292470008},       {1e-300, 690.77552789821368}, {1e-8, 18.420680738180209},
      {3.5, 1.2009736023470743},        {10.25, 13.368023671476047},  {171.5, 709.14316303092835},
      {1e6, 12815504.569147611},        {-0.5, 1.2655121234846454},   {-2.5, -0.056243716497674033},
      {1e300, 6.8977552789821374e+302},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_REL(r.expected, sf::logGamma(r.x), 1e-13);
  }
  EXPECT_BITS(0.0, sf::logGamma(1.0));
  EXPECT_BITS(0.0, sf::logGamma(2.0));
  EXPECT_BITS(inf, sf::logGamma(0.0));   // pole
  EXPECT_BITS(inf, sf::logGamma(-3.0));  // pole
  EXPECT_BITS(inf, sf::logGamma(inf));
  EXPECT_BITS(inf, sf::logGamma(-inf));
  EXPECT_BITS(nan, sf::logGamma(nan));
}

TEST(Special, Digamma) {
  struct Row {
    double x, expected;
  };
  const Row rows[] = {
      {0.5, -1.9635100260214231},  {1.0, -0.57721566490153231},  {2.5, 0.70315664064524341},
      {1e-5, -100000.57719921567}, {100.25, 4.6026712432747123}, {-0.5, 0.036489973978577089},
      {-2.5, 1.1031566406452442},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_REL(r.expected, sf::digamma(r.x), 1e-13);
  }
  EXPECT_BITS(nan, sf::digamma(0.0));
  EXPECT_BITS(nan, sf::digamma(-2.0));
  EXPECT_BITS(nan, sf::digamma(-inf));
  EXPECT_BITS(inf, sf::digamma(inf));
}

TEST(Special, IncompleteGamma) {
  struct Row {
    double a, x, expected, tol;
  };
  const Row rows[] = {
      {0.5, 0.1, 0.34527915398142295, 1e-13},
      {1.0, 1.0, 0.63212055882855767, 1e-13},
      {2.5, 1.5, 0.3000141641213725, 1e-13},
      {10.0, 12.0, 0.75760783832948764, 1e-13},
      {100.0, 90.0, 0.15822098918643021, 1e-12},
      {1e-3, 1e-2, 0.99596940303351311, 1e-13},
      {50.0, 10.0, 1.8547268838697997e-19, 1e-12},  // deep lower tail
      {3.0, 40.0, 0.99999999999999645, 1e-13},
      {1e4, 1e4 + 100.0, 0.84134875044717972, 1e-11},  // R's own accuracy
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.x);
    EXPECT_REL(r.expected, sf::incompleteGamma(r.a, r.x), r.tol);
  }
  EXPECT_BITS(0.0, sf::incompleteGamma(2.0, 0.0));
  EXPECT_BITS(1.0, sf::incompleteGamma(2.0, inf));
  EXPECT_BITS(nan, sf::incompleteGamma(2.0, nan));
  EXPECT_THROW_MSG(sf::incompleteGamma(0.0, 1.0), tabulon::Error,
                   "Tabulon.Special.incompleteGamma: shape must be positive, got 0.0");
  EXPECT_THROW_MSG(sf::incompleteGamma(nan, 1.0), tabulon::Error,
                   "Tabulon.Special.incompleteGamma: shape must be positive, got NaN");
  EXPECT_THROW_MSG(sf::incompleteGamma(1.0, -1.0), tabulon::Error,
                   "Tabulon.Special.incompleteGamma: argument must be non-negative, got -1.0");
}

// From a shape of 10^4 on, the ratio comes from the uniform asymptotic
// expansion: right near the centre, in both tails and up to shapes where
// the general methods drift (at a = 10^12 they gave 0.34 at the mean).
TEST(Special, IncompleteGammaLargeShape) {
  struct Row {
    double a, x, expected, tol;
  };
  const Row rows[] = {
      // mpmath, 60 digits: exp(a ln x − x − lnΓ(a + 1))·1F1(1; a + 1; x)
      {1e4, 9000.0, 2.073299202433928014389265e-25, 1e-13},
      {1e4, 9700.0, 0.001234175584468491996642204, 1e-13},
      {1e4, 9990.0, 0.4614824257093640871466519, 1e-14},
      {1e4, 1e4, 0.5013298083399552003827423, 1e-14},
      {1e4, 10300.0, 0.998529505103614318724093, 1e-14},
      {3e4, 28267.949192431122, 1.019622451703179200221182e-24, 1e-13},
      {3e4, 30017.32050807569, 0.540584027398847869914272, 1e-14},
      {1e5, 96837.72233983163, 2.589121503757548860624873e-24, 1e-13},
      {1e5, 1e5, 0.5004205221103651766933126, 1e-14},
      {1e6, 990000.0, 5.446644693010808670771526e-24, 1e-13},
      {1e6, 999900.0, 0.4603031602514000997547904, 1e-14},
      {1e6, 1001000.0, 0.8413447863683402916275639, 1e-14},
      {1e7, 9990513.167019496, 0.001346163207147312150332472, 1e-14},
      {1e7, 1e7, 0.5000420522087236983337562, 1e-14},
      {1e7, 10009486.832980504, 0.9986463622688520227834409, 1e-14},
      // R 4.2: pgamma(x, a)
      {1e8, 99900000.0, 7.3699310668970164e-24, 1e-13},
      {1e8, 1e8, 0.50001329807601413, 1e-14},
      {1e9, 1e9, 0.5000042052208700794, 1e-14},
      {1e12, 1e12, 0.50000013298076018, 1e-14},
      {1e12, 1e12 + 1e6, 0.8413447460685832269, 1e-14},
      {1e15, 1e15, 0.50000000420522084, 1e-14},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.x);
    EXPECT_REL(r.expected, sf::incompleteGamma(r.a, r.x), r.tol);
  }
  // Beyond e^-750 from the centre the ratio is 0 or 1.
  EXPECT_BITS(0.0, sf::incompleteGamma(1e6, 9e5));
  EXPECT_BITS(1.0, sf::incompleteGamma(1e6, 1.1e6));
  EXPECT_BITS(0.0, sf::incompleteGamma(1e6, 0.0));
  EXPECT_BITS(1.0, sf::incompleteGamma(1e6, inf));
}

// From a shape of 120 on the ratio is the library's own: Temme's expansion
// for |η| ≤ ½, beyond it the series of P below the mean and the continued
// fraction of Q above. The tail on x's side is right to 1e-14 relative
// down to 1e-302, across the switches (the first row of each shape lies
// on the one at |η| = ½) and just below a shape of 1e4 (Boost.Math's
// ratio was 1.4e-12 off at the last row). References: mpmath 1.3 at 50
// digits, gammainc(a, 0, x) and gammainc(a, x, inf), regularised, at the
// x that the table gives (for the shapes from 1e4 on where gammainc does
// not converge, x^a·e^(−x)/Γ(a + 1)·1F1(1; a + 1; x) and its complement).
TEST(Special, IncompleteGammaTailsFromModerateShapes) {
  struct Row {
    double a, x;
    bool upper;  // the tail: Q(a, x) = 1 − P(a, x) above a, P below
    double expected;
  };
  const Row rows[] = {
      {120.0, 69.55482399647494, false, 2.582246923821981582687e-8},
      {120.0, 190.3898454551036, true, 1.831328236762528214522e-8},
      {120.0, 60.17818981528288, false, 7.373140114486990958777e-12},
      {120.0, 210.35867933758684, true, 4.839581664092518731102e-12},
      {120.0, 6.876641815561478, false, 4.99671916676122313738e-102},
      {120.0, 527.7315086235424, true, 1.382683654623215836969e-102},
      {120.0, 0.14067035912918496, false, 7.912806057062800704562e-302},
      {120.0, 1072.8723649417593, true, 9.941677088772489512e-303},
      {1000.0, 579.6235333039579, false, 1.545309770681214396162e-56},
      {1000.0, 1586.5820454591967, true, 1.105990983469390166251e-56},
      {1000.0, 800.5752388229859, false, 6.368219809277497293197e-12},
      {1000.0, 1230.075765257963, true, 5.503383378539187842788e-12},
      {1000.0, 465.62472975101605, false, 3.052057411496003503527e-102},
      {1000.0, 1839.486404868771, true, 1.940893781556410097145e-102},
      {1000.0, 232.91399765064963, false, 3.569980056752473904542e-302},
      {1000.0, 2673.3218303331614, true, 1.635640963086386005768e-302},
      {9999.999999999998, 9801.331105177815, false, 0.02293100498658555103281},
      {9999.999999999998, 10201.335549637073, true, 0.02257105861115416777621},
      {9999.999999999998, 9337.012884948606, false, 6.051454634778191757705e-12},
      {9999.999999999998, 10693.65221442514, true, 5.778472181223134235058e-12},
      {9999.999999999998, 8005.752388229857, false, 2.585396044318945625138e-102},
      {9999.999999999998, 12300.757652579627, true, 2.240272805837063051697e-102},
      {9999.999999999998, 6730.20477723588, false, 2.648015406158964914722e-302},
      {9999.999999999998, 14188.387681476954, true, 2.06688554555921086332e-302},
      {100000.0, 99368.87709797846, false, 0.02280713351322480757306},
      {100000.0, 100633.78956750302, true, 0.02269331035304741166542},
      {100000.0, 97870.54479062557, false, 5.95603516397693028506e-12},
      {100000.0, 102160.1217193015, true, 5.86972645392050816824e-12},
      {100000.0, 93370.12884948608, false, 2.458986983053514108938e-102},
      {100000.0, 106936.52214425142, true, 2.350049643885040791972e-102},
      {100000.0, 88708.08569354271, false, 2.424644236658439783587e-302},
      {100000.0, 112211.77327072645, true, 2.241879453634077771098e-302},
      {9999.999999999998, 6742.444880693823, false, 9.999999999986324845286e-300},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.x);
    const double got = r.upper ? sf::internal::upper_gamma_ratio("incompleteGamma", r.a, r.x)
                               : sf::incompleteGamma(r.a, r.x);
    EXPECT_REL(r.expected, got, 1e-14);
    if (r.upper) {
      EXPECT_BITS(1.0 - got, sf::incompleteGamma(r.a, r.x));
    }
  }
}

// The ratio never falls as x grows, and stays in [0, 1], over runs of
// neighbouring doubles across each switch of its methods (|η| = ½, the
// deviance's forms at (a − x)²/(a + x) = 4, x = 0.6a and 5a/3, the mean)
// and out to where it is subnormal.
TEST(Special, IncompleteGammaMonotoneAcrossItsMethods) {
  for (const double a : {120.0, 333.3, 1000.0, 9999.999999999998, 1e5}) {
    SCOPED_TRACE(a);
    // λ − 1 − ln λ = 1/8, that is |η| = ½, at λ = 0.5796… and 1.5866…
    const double root = std::sqrt(4.0 + 8.0 * a);
    for (const double edge : {0.57962353330396 * a, 1.5865820454592 * a, a + 2.0 - root,
                              a + 2.0 + root, 0.6 * a, (5.0 / 3.0) * a, a}) {
      double x = edge;
      for (int i = 0; i < 200; ++i) x = std::nextafter(x, 0.0);
      double previous = sf::incompleteGamma(a, x);
      for (int i = 0; i < 400; ++i) {
        x = std::nextafter(x, inf);
        const double p = sf::incompleteGamma(a, x);
        EXPECT_LE(previous, p) << x;
        previous = p;
      }
    }
    double previous = 0.0;
    double previous_q = 1.0;
    for (double x = 0.05 * a; x < 20.0 * a; x *= 1.0 + 1e-3) {
      const double p = sf::incompleteGamma(a, x);
      const double q = sf::internal::upper_gamma_ratio("incompleteGamma", a, x);
      EXPECT_LE(previous, p) << x;
      EXPECT_GE(previous_q, q) << x;
      EXPECT_TRUE(p >= 0.0 && p <= 1.0 && q >= 0.0 && q <= 1.0) << x;
      previous = p;
      previous_q = q;
    }
  }
}

TEST(Special, InvIncompleteGamma) {
  struct Row {
    double a, p, expected, tol;
  };
  const Row rows[] = {
      {0.5, 0.1, 0.0078953870467156143, 1e-13},
      {1.0, 0.5, 0.69314718055994529, 1e-13},
      {2.5, 0.999, 10.257502826216438, 1e-13},
      {10.0, 1e-10, 0.47272209260635234, 1e-13},
      {100.0, 0.3, 94.524299358880739, 1e-13},
      {0.01, 0.5, 4.4655350189103723e-31, 1e-11},  // steep: x ∝ p^(1/a)
      {3.0, 0.999999, 19.129168188572923, 1e-13},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteGamma(r.a, r.p), r.tol);
  }
  EXPECT_BITS(0.0, sf::invIncompleteGamma(2.0, 0.0));
  EXPECT_BITS(inf, sf::invIncompleteGamma(2.0, 1.0));
  // A tiny shape puts all but 1 − P(a, 5e-324) of the mass below the
  // smallest double (mpmath: 3.6e-306 here, 7.4e-18 at a = 1e-20), so the
  // root rounds to 0; it was NaN at subnormal shapes.
  EXPECT_BITS(0.0, sf::invIncompleteGamma(4.822399490361614e-309, 3.4577552901385284e-26));
  EXPECT_BITS(0.0, sf::invIncompleteGamma(5e-324, 1.0 - 0x1p-53));
  EXPECT_THROW_MSG(sf::invIncompleteGamma(-1.0, 0.5), tabulon::Error,
                   "Tabulon.Special.invIncompleteGamma: shape must be positive, got -1.0");
  EXPECT_THROW_MSG(sf::invIncompleteGamma(1.0, 1.5), tabulon::Error,
                   "Tabulon.Special.invIncompleteGamma: probability must be in [0,1], got 1.5");
}

// Below a shape of 1e-20, 1 − P(a, x) ≈ a·E1(x) is under 7.5e-18 at every
// x > 0, so P rounds to 1 (mpmath: a·E1(x) = 3.7e-321 at a = 5e-324, x =
// 5e-324; 7.4e-18 at a = 1e-20, x = 5e-324). It was NaN at subnormal shapes.
TEST(Special, IncompleteGammaAtATinyShape) {
  for (const double a : {5e-324, 1e-310, 9.9e-21, 1e-20}) {
    SCOPED_TRACE(a);
    for (const double x : {5e-324, 1e-300, 1.0, 1e300}) EXPECT_BITS(1.0, sf::incompleteGamma(a, x));
    EXPECT_BITS(0.0, sf::incompleteGamma(a, 0.0));
    EXPECT_BITS(1.0, sf::incompleteGamma(a, inf));
  }
}

// Where p or the root lies below the normal doubles the inverse works in
// logarithms: it returned 1.1e248 at p = 5e-324 (a = 50), was off by up to
// 5e-3 at other subnormal p, and flushed subnormal roots to 0. References:
// mpmath at 40 digits, the root in ln x of ln P(a, x) = ln p with P from
// gammainc (quadrature of the density from a = 1e6 on); among the
// subnormals within one smallest double.
TEST(Special, InvIncompleteGammaBelowTheNormalDoubles) {
  struct Row {
    double a, p, expected;
  };
  const Row rows[] = {
      {50.0, 5e-324, 6.6609664669335174752e-6},
      {500.0, 5e-324, 45.845642674652866636},
      {1.5, 5e-324, 3.5070926384540926205e-216},
      {2.0, 5e-324, 3.1434555694052573778e-162},
      {100.0, 1e-322, 0.022895315449256123932},
      {300.0, 1e-320, 9.9063058836620931573},
      {5.0, 1e-310, 2.6051710846973503005e-62},
      {1e4, 5e-324, 6629.606484352349285},
      {3e4, 1e-322, 23832.358613908866068},
      {1e6, 1e-320, 962217.15927049804623},
      {4655967.168524232, 2.545e-320, 4573930.386582174817},
      {1e9, 5e-324, 998784046.68971535526},
      // Subnormal roots, in the lower tail and, at a tiny shape, in the upper.
      {0.5, 1e-158, 7.8539816339744841085e-317},
      {0.5, 1e-160, 7.8539816339744829177e-321},
      {1.0, 1e-310, 9.9999999999999694493e-311},
      {0.1543938793270595, 1.7267021986283052e-48, 2.7796858384290798831e-310},
      {1.2e-18, 1.0 - 0x1p-50, 2.0268871565510499251e-322},
      {1.0, 5e-324, 4.9406564584124654418e-324},
      {0.5, 1e-170, 0.0},  // 7.9e-341: below the smallest double
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.p);
    const double x = sf::invIncompleteGamma(r.a, r.p);
    if (r.expected < std::numeric_limits<double>::min()) {
      EXPECT_NEAR(r.expected, x, std::numeric_limits<double>::denorm_min());
    } else {
      EXPECT_REL(r.expected, x, 1e-14);
    }
  }
}

// Never decreasing in p across the methods: the logarithms below the normal
// doubles (in p and in the root), Boost.Math's inverse and Temme's
// expansion above.
TEST(Special, InvIncompleteGammaMonotoneAcrossItsMethods) {
  for (const double a : {1e-3, 0.1, 0.5, 1.0, 3.0, 50.0, 1000.0, 3e4, 1e7}) {
    SCOPED_TRACE(a);
    double previous = 0.0;
    for (double p = 5e-324; p < 0.99; p *= 1.5) {
      const double x = sf::invIncompleteGamma(a, p);
      EXPECT_LE(previous, x) << p;
      previous = x;
    }
  }
}

TEST(Special, IncompleteBeta) {
  struct Row {
    double a, b, x, expected;
  };
  const Row rows[] = {
      {0.5, 0.5, 0.3, 0.36901011956554525},    {2.0, 3.0, 0.4, 0.52480000000000004},
      {10.0, 20.0, 0.2, 0.049263517304212648}, {100.0, 50.0, 0.7, 0.80544816622775328},
      {0.1, 5.0, 1e-3, 0.61289835937499471},   {2.5, 0.5, 0.999, 0.94634234530818651},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.x);
    EXPECT_REL(r.expected, sf::incompleteBeta(r.a, r.b, r.x), 1e-13);
  }
  EXPECT_BITS(0.0, sf::incompleteBeta(2.0, 3.0, 0.0));
  EXPECT_BITS(1.0, sf::incompleteBeta(2.0, 3.0, 1.0));
  EXPECT_THROW_MSG(sf::incompleteBeta(0.0, 1.0, 0.5), tabulon::Error,
                   "Tabulon.Special.incompleteBeta: shape must be positive, got 0.0");
  EXPECT_THROW_MSG(sf::incompleteBeta(1.0, -2.0, 0.5), tabulon::Error,
                   "Tabulon.Special.incompleteBeta: shape must be positive, got -2.0");
  EXPECT_THROW_MSG(sf::incompleteBeta(1.0, 1.0, nan), tabulon::Error,
                   "Tabulon.Special.incompleteBeta: x must be in [0,1], got NaN");
  EXPECT_THROW_MSG(sf::incompleteBeta(1.0, 1.0, 1.25), tabulon::Error,
                   "Tabulon.Special.incompleteBeta: x must be in [0,1], got 1.25");
}

// From shapes of 10^4 on, the ratio comes from the uniform asymptotic
// expansion in both shapes: right in both tails and out to 10^15, where the
// general methods were off in the third digit. mpmath, 60 digits: the
// continued fraction for the small tail, else quadrature of the integrand.
// Far out the relative error is that of rη²/2 (up to 700) in ulps.
TEST(Special, IncompleteBetaLargeShapes) {
  struct Row {
    double a, b, x;
    bool upper;
    double expected, tol;
  };
  const Row rows[] = {
      {1e4, 1e4, 0.49, false, 0.0023370593301101495056, 1e-14},
      {1e4, 1e4, 0.5, false, 0.5, 1e-15},
      {1e4, 1e4, 0.47, false, 1.0083525732793529442e-17, 1e-13},
      {1e4, 1e4, 0.42, false, 4.1514518516519441515e-115, 2e-13},
      {1e4, 3e4, 0.26, true, 2.315332462520565578e-6, 1e-13},
      {3e4, 1e4, 0.7, false, 1.4199023433506951614e-109, 2e-13},
      {3e4, 1e4, 0.76, true, 1.5872922895640495604e-6, 1e-13},
      {1e5, 1e7, 0.0099, false, 0.48773718388486049923, 1e-14},
      {1e5, 1e7, 0.0101, true, 1.0975064421085423525e-10, 1e-13},
      {1e6, 2e6, 0.333, false, 0.11032283951664961864, 1e-14},
      {1e6, 2e6, 1.0 / 3.0, true, 0.49994571082927318483, 1e-14},
      {1e6, 2e6, 0.34, true, 5.9164818527328967839e-132, 2e-13},
      {1e9, 1e5, 0.99989, false, 9.275933317389828393e-207, 3e-13},
      {1e9, 1e5, 0.9999, true, 0.51303400883087133012, 1e-14},
      {2.5e14 + 1, 7.5e14, 0.25, true, 0.50000001699519780921, 1e-15},
      {2.5e14 + 1, 7.5e14, 0.2499999931534688, false, 0.30853754234428178645, 1e-15},
      {1e15, 1e15 + 1, 0.5, false, 0.50000000892062058076, 1e-15},
      {1e15, 1e15 + 1, 0.5000000559016995, true, 2.8665153143293584981e-7, 1e-14},
  };
  for (const auto& r : rows) expect_beta_tails(r.a, r.b, r.x, r.upper, r.expected, r.tol);
  // Beyond e^-750 from the centre the ratio is 0 or 1, on the right side.
  EXPECT_BITS(0.0, sf::incompleteBeta(1e6, 2e6, 0.3));
  EXPECT_BITS(1.0, sf::complIncompleteBeta(1e6, 2e6, 0.3));
  EXPECT_BITS(1.0, sf::incompleteBeta(1e6, 2e6, 0.4));
  EXPECT_BITS(0.0, sf::complIncompleteBeta(1e6, 2e6, 0.4));
  EXPECT_BITS(0.0, sf::incompleteBeta(1e6, 2e6, 0.0));
  EXPECT_BITS(1.0, sf::incompleteBeta(1e6, 2e6, 1.0));
}

// One shape from 2 up and the other at least its square and 1e5: a series
// in incomplete gamma ratios. The general method was off by up to 1e-9
// here (a = 2 … 30, b = 1e8). mpmath, 50 digits: quadrature, or the
// continued fraction for the small tail.
TEST(Special, IncompleteBetaOneLargeShape) {
  struct Row {
    double a, b, x;
    bool upper;
    double expected;
  };
  const Row rows[] = {
      {30.0, 1e8, 3.5477214931887181e-07, false, 0.84253526938164611861},
      {1e8, 30.0, 0.9999996452278507, false, 0.15746473059557662544},
      {5.0, 1e8, 5e-9, false, 0.00017211564772529437609},
      {10.0, 1e8, 3e-7, true, 7.1217211701725104174e-6},
      {30.0, 1e5, 0.0003546658559937185, false, 0.84256645071636083811},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.x);
    const double tail =
        r.upper ? sf::complIncompleteBeta(r.a, r.b, r.x) : sf::incompleteBeta(r.a, r.b, r.x);
    EXPECT_REL(r.expected, tail, 1e-14);
  }
}

// Far above the mean the gamma ratios Q(a + k, y) of that series grow
// with k by up to y/(a + k) a step: the series runs until those products
// settle (ending where the coefficients alone did left 5e-10 out at
// a = 267). Exact values: the positive series of the small tail in
// mpmath at 80 digits; the tolerance is about four times the change one
// ulp of x makes there (7e-14 to 1.1e-13: y = b·ξ carries that rounding).
TEST(Special, IncompleteBetaOneLargeShapeFarAbove) {
  // `mirror` is I at (b, a, 1 − x), 1 − x rounded as the double it is.
  struct Row {
    double a, b, x, expected, mirror;
  };
  const Row rows[] = {
      {300.0, 1e5, 0.00954328, 6.7120567447627199198e-138, 6.7120567447424368425e-138},
      {266.9195869409089, 105540.86819064396, 0.011962650226937044, 2.4719316362119019377e-258,
       2.4719316362235123395e-258},
      {98.09624975673835, 122143.53915046634, 0.00802764282158486, 6.1898113958325464454e-290,
       6.1898113958349312776e-290},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.x);
    EXPECT_REL(r.expected, sf::complIncompleteBeta(r.a, r.b, r.x), 4.5e-13);
    EXPECT_REL(r.mirror, sf::incompleteBeta(r.b, r.a, 1.0 - r.x), 4.5e-13);
  }
}

// Moderate shapes (1 to 3000): the continued fraction of the tail on x's
// side times x^a (1 − x)^b/B(a, b) in the saddle-point form. The general
// method was off by 1e-13 to 5e-13 here (20 to 140 times what one ulp of
// x changes), in tails and near the mean alike. Exact values: the positive
// series of the small tail in mpmath at 80 digits (400 where the other
// tail is formed as 1 minus it).
TEST(Special, IncompleteBetaModerateShapes) {
  struct Row {
    double a, b, x;
    bool upper;
    double expected;
  };
  const Row rows[] = {
      {2915.2530304210372, 278565.60775880207, 0.009745610656083505, false,
       0.00055384388030375049569},
      {2915.2530304210372, 278565.60775880207, 0.010911873008027158, true,
       0.0020862624869005626218},
      {1167.26099776891, 99845.90884982521, 0.011207632018597287, false, 0.1502329541095442407},
      {2000.0, 2000.0, 0.47, false, 0.000072958340158223840676},
      // The larger shape leads the fraction.
      {1500.0, 1000.0, 0.575, false, 0.0055723480102742394632},
      {7.143942276118834, 681.2250879107564, 0.2526872662944904, true, 4.1139078795811415337e-76},
      // Far below the mean the factor's deviance nears 700; its rounding in
      // doubles alone would be 1e-13 of the value.
      {9.592394408395357, 1024.1298310089085, 1e-30, false, 9.4443585689709092473e-266},
      {43.927165118156935, 43389.41707214145, 1e-10, false, 1.3814621063365550708e-290},
  };
  for (const auto& r : rows) expect_beta_tails(r.a, r.b, r.x, r.upper, r.expected, 5e-14);
}

// Small shapes: the t and F shapes (half-integers, a shape ½ in both of the
// t's forms, I_(ν/(ν+t²))(ν/2, ½) = 1 − I_(t²/(ν+t²))(½, ν/2)), whole shapes
// past 100, on both sides of where the series beside a shape ½ gives way
// to the fraction (A·ξ = 50), where the deviance's series gives way to its
// logarithms, and far tails. mpmath's betainc at 60 digits, the upper tail
// as the lower one of (b, a) at the exact 1 − x.
TEST(Special, IncompleteBetaSmallShapes) {
  struct Row {
    double a, b, x;
    bool upper;
    double expected;
  };
  const Row rows[] = {
      {2.5, 5.0, 0.3, false, 0.45899661669289338577},
      {2.5, 10.0, 0.7, true, 0.00010393749588227070452},
      {2.5, 0.5, 1e-80, false, 3.395305452627100169e-201},
      {1.5, 0.5, 0.999, true, 0.04025665811503180298},
      {500.0, 0.5, 0.9960159362549801, false, 0.045770346493251736508},
      {0.5, 500.0, 0.00398406374501992, true, 0.045770346493251641933},
      {15.0, 0.5, 0.8823529411764706, false, 0.054625044962983075307},
      {0.5, 15.0, 0.11764705882352941, true, 0.054625044962983105709},
      {250.0, 0.5, 0.82, false, 2.367057931239279864e-23},
      {0.5, 250.0, 0.18, true, 2.3670579312393202816e-23},
      {250.0, 0.5, 0.81, false, 1.0727598888219647318e-24},
      {700.0, 301.0, 0.7, false, 0.51559351981411873418},
      {110.0, 91.0, 0.45, true, 0.99714119982281095334},
      {77.5, 0.5, 0.596, false, 3.8060786997689716479e-19},
      {112.08676723999797, 53.461149514545085, 0.3470270285488255, false,
       2.8116790658763154781e-18},
      {0.5, 999.5, 0.004, true, 0.0046518923780909957194},
      {3.0, 52.3770705228608, 2.0582573991456515e-90, false, 2.2093247197511562554e-265},
  };
  for (const auto& r : rows) expect_beta_tails(r.a, r.b, r.x, r.upper, r.expected, 5e-14);
}

// Across the points where the small shapes' ratio changes method (the
// fraction's side at (a + 1)/(a + b + 2), the deviance's series at
// s·x = 0.6·a or a/0.6, the series beside a shape ½ at A·ξ = 50) it rises
// with x in steps of 1e-9 of x, far above its rounding.
TEST(Special, IncompleteBetaSmallShapesMonotone) {
  const double shapes[][2] = {{2.5, 5.0},   {77.5, 0.5},  {0.5, 77.5}, {250.0, 0.5},
                              {30.5, 61.0}, {350.0, 4.5}, {0.7, 1.3}};
  for (const auto& [a, b] : shapes) {
    const double s = a + b;
    const double switches[] = {(a + 1.0) / (s + 2.0), 0.6 * a / s,
                               a / (0.6 * s),         1.0 - 0.6 * b / s,
                               1.0 - b / (0.6 * s),   std::exp(-50.0 / std::max(a, b))};
    for (const double centre : switches) {
      if (!(centre > 0.0 && centre < 1.0)) continue;
      SCOPED_TRACE(::testing::Message() << a << ", " << b << " near " << centre);
      double last_lower = -1.0;
      double last_upper = 2.0;
      for (int i = -200; i <= 200; ++i) {
        const double x = centre * (1.0 + 1e-9 * i);
        if (!(x > 0.0 && x < 1.0)) continue;
        const double lower = sf::incompleteBeta(a, b, x);
        const double upper = sf::complIncompleteBeta(a, b, x);
        EXPECT_GE(lower, last_lower);
        EXPECT_LE(upper, last_upper);
        last_lower = lower;
        last_upper = upper;
      }
    }
  }
}

// Near the mean of moderate shapes the fraction's elements, written in
// a − (a + b)·x, are all positive and the factor's deviances small: both
// tails keep their digits in doubles, to a few ulps. The rows include a
// small shape of binomial(1000, 0.01) and a fraction that runs past
// m = b (b = 2.5). mpmath, 50 digits, the positive series
// x^a (1 − x)^b/(a·B(a, b))·2F1(a + b, 1; a + 1; x) of the smaller tail.
TEST(Special, IncompleteBetaModerateShapesNearTheMean) {
  struct Row {
    double a, b, x, lower, upper;
  };
  const Row rows[] = {
      {500.0, 600.0, 0.4545, 0.4995245463983489823475474, 0.5004754536016510176524526},
      {500.0, 600.0, 0.46, 0.642384335256035675161199, 0.357615664743964324838801},
      {2000.0, 2500.0, 0.4444, 0.4980497559297176763133269, 0.5019502440702823236866731},
      {2000.0, 2500.0, 0.43, 0.02538395614669344823897533, 0.9746160438533065517610247},
      {1500.0, 1e5, 0.0148, 0.5261575506686258351917367, 0.4738424493313741648082633},
      {1500.0, 1e5, 0.0152, 0.866819487976780167775231, 0.133180512023219832224769},
      {5.0, 3e4, 1.6e-4, 0.5238693975245532918643244, 0.4761306024754467081356756},
      {5.0, 3e4, 4e-4, 0.9924165827564162083038015, 0.00758341724358379169619849},
      {1000.0, 1.0, 0.99, 0.0000431712474106578636778217, 0.9999568287525893421363222},
      {997.0, 4.0, 0.99, 0.01007265477201431422227213, 0.9899273452279856857777279},
      {994.0, 7.0, 0.99, 0.1288766261698877941632596, 0.8711233738301122058367404},
      {700.0, 2.5, 0.995, 0.2187824069130629289371831, 0.7812175930869370710628169},
      {3500.0, 1501.0, 0.7, 0.5069759971560987856228031, 0.4930240028439012143771969},
      {3500.0, 1501.0, 0.695, 0.2261200579614993767042628, 0.7738799420385006232957372},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.x);
    EXPECT_REL(r.lower, sf::incompleteBeta(r.a, r.b, r.x), 2e-15);
    EXPECT_REL(r.upper, sf::complIncompleteBeta(r.a, r.b, r.x), 2e-15);
  }
}

// Shapes up to the largest doubles: no NaN from a + b or the deviance
// overflowing, and quantiles that round to an end give the end.
TEST(Special, ShapesNearTheLargestDouble) {
  EXPECT_BITS(0.5, sf::incompleteBeta(1e308, 1e308, 0.5));
  EXPECT_BITS(0.5, sf::complIncompleteBeta(1e308, 1e308, 0.5));
  EXPECT_BITS(0.0, sf::incompleteBeta(1e308, 1e308, 0.49));
  EXPECT_BITS(0.5, sf::invIncompleteBeta(1e308, 1e308, 0.3));
  EXPECT_BITS(0.5, sf::incompleteGamma(1.7e308, 1.7e308));
  // 1 − (1 − x)^(b+1) − (b + 1)·x·(1 − x)^b at the doubles nearest 1e-300
  // and 1e300 (mpmath, 40 digits): close to 1 − 2/e.
  EXPECT_REL(0.26424111765711538534, sf::incompleteBeta(2.0, 1e300, 1e-300), 1e-14);
  // The root near 8e-459 rounds to 0; the one near 1 − 3e-200 to 1.
  EXPECT_BITS(0.0, sf::invIncompleteBeta(2.0, 1.7e308, 1e-300));
  EXPECT_BITS(1.0, sf::invIncompleteBeta(1e200, 3.0, 0.3));
}

// Below about 1e-260 the general method lost digits, then all of them
// (0 for a = 1000, b = 30); such tails come from the continued fraction in
// logarithms. mpmath, 40 digits, continued fraction.
TEST(Special, IncompleteBetaFarTail) {
  EXPECT_REL(1.0000000000000530494e-290, sf::incompleteBeta(1000.0, 30.0, 0.4586461073386934),
             3e-13);
  EXPECT_REL(1.0000000000000530494e-290, sf::complIncompleteBeta(30.0, 1000.0, 0.5413538926613066),
             3e-13);
  EXPECT_REL(1.000000000000095343e-290, sf::incompleteBeta(30.0, 30.0, 5.946651804273788e-11),
             3e-13);
}

// A shape below 1e-20 puts all but a sliver of the mass at one end, and
// the ratio is the first-order form in that shape. The general method lost
// that mass once a shape neared 1e-300: 0 for the first row, 0 or 1 for
// equal shapes of 1e-300 on either side of ½, NaN at subnormal shapes.
// mpmath, 100 digits, betainc (the upper tail as I_(1−x)(b, a)).
TEST(Special, IncompleteBetaAtATinyShape) {
  struct Row {
    double a, b, x;
    bool upper;
    double expected;
  };
  const Row rows[] = {
      {1e-20, 1e-300, 0.5, false, 1.0000000000000000799e-280},
      {1e-16, 1e-300, 0.9, false, 1.0000000000000002657e-284},
      {1e-18, 1e-300, 0.1, false, 9.9999999999999995132e-283},
      {1e-300, 1e-16, 0.5, true, 1.000000000000000046e-284},
      {1e-300, 1e-300, 0.5, false, 0.5},
      {1e-300, 1e-300, 0.5, true, 0.5},
      {1e-300, 1e-300, 1e-10, true, 0.5},
      {1e-200, 1e-200, 0.1, false, 0.5},
      {5e-324, 5e-324, 0.5, false, 0.5},
      {5e-324, 1.5e-323, 0.25, false, 0.75},
      {0.5, 1e-310, 0.9, false, 3.6368929184641227701e-310},
      {2.0, 1e-300, 0.5, false, 1.9314718055994531426e-301},
      {1e-30, 3.0, 0.25, true, 3.5504436111989064842e-31},
      {1e-25, 1e10, 1e-12, true, 4.0379295765871214739e-25},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.x << ", " << r.upper);
    const double got =
        r.upper ? sf::complIncompleteBeta(r.a, r.b, r.x) : sf::incompleteBeta(r.a, r.b, r.x);
    // Subnormal results carry fewer digits: a few units of 2^-1074 there.
    EXPECT_NEAR(r.expected, got, std::max(1e-14 * r.expected, 4e-323));
  }
}

TEST(Special, InvIncompleteBeta) {
  struct Row {
    double a, b, p, expected;
  };
  const Row rows[] = {
      {0.5, 0.5, 0.3, 0.20610737385376351},     {2.0, 3.0, 0.4, 0.32916650337840786},
      {10.0, 20.0, 0.2, 0.25991671205111727},   {100.0, 50.0, 0.7, 0.6873997766780926},
      {2.5, 0.5, 1e-8, 0.00097182516750504212},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteBeta(r.a, r.b, r.p), 1e-13);
  }
  EXPECT_BITS(0.0, sf::invIncompleteBeta(2.0, 3.0, 0.0));
  EXPECT_BITS(1.0, sf::invIncompleteBeta(2.0, 3.0, 1.0));
  EXPECT_THROW_MSG(sf::invIncompleteBeta(2.0, 0.0, 0.5), tabulon::Error,
                   "Tabulon.Special.invIncompleteBeta: shape must be positive, got 0.0");
  EXPECT_THROW_MSG(sf::invIncompleteBeta(2.0, 1.0, -0.5), tabulon::Error,
                   "Tabulon.Special.invIncompleteBeta: probability must be in [0,1], got -0.5");
}

// Far in the tails the root lies where the general inverse runs out of
// iterations; the result is then refined from the tail's own form, never a
// stale guess. mpmath, 50 digits: the root of ln I_x(a, b) = ln p.
TEST(Special, InvIncompleteBetaFarTails) {
  struct Row {
    double a, b, p, expected;
  };
  const Row rows[] = {
      {2.5, 5.0, 1e-100, 2.8304914996645723765e-41},
      {2.5, 5.0, 1e-300, 2.8304914996645723765e-121},
      {5.0, 1000.0, 1e-93, 6.5308387397438093795e-22},
      {0.5, 2.0, 0x1p-53, 5.4782007307014708709e-33},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteBeta(r.a, r.b, r.p), 1e-13);
  }
  // The upper tail mirrored: 1 − 5.5e-33 rounds to 1.
  EXPECT_BITS(1.0, sf::invIncompleteBeta(2.0, 0.5, 1.0 - 0x1p-53));
  EXPECT_THROW_MSG(sf::invIncompleteBeta(inf, inf, 5e-324), tabulon::Error,
                   "Tabulon.Special.invIncompleteBeta: shape must be finite, got a = Infinity, "
                   "b = Infinity");
}

// Far in the lower tail beside a huge shape the continued fraction's
// logarithms reach 1e6 and moved the root by up to 3e-13 (the first row);
// Newton steps on the forward series finish it. mpmath, 60 digits: the
// gamma limit P(a, −b·ln(1 − x)) = p, exact to O(a²/b).
TEST(Special, InvIncompleteBetaFarTailBesideAHugeShape) {
  struct Row {
    double a, b, p, expected;
  };
  const Row rows[] = {
      {2999.0, 1e237, 1e-279, 1.4427937928218097163e-234},
      {300.0, 1e100, 1e-290, 1.2582670279379453481e-99},
      {30.0, 1e60, 1e-250, 5.5905603059494560733e-68},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteBeta(r.a, r.b, r.p), 1e-15);
  }
}

// One shape tiny beside a huge one, where the general inverse fails: the
// Newton steps on the forward ratio give the root (they were computed and
// then dropped, and the call raised "no convergence"). mpmath, 50 digits:
// the root of the continued fraction's I_x(a, b) = p. The root near 1
// rounds to 1: I_x(a, b) < p at the largest double below 1.
TEST(Special, InvIncompleteBetaBesideAHugeShape) {
  struct Row {
    double a, b, p, expected;
  };
  const Row rows[] = {
      {0x1.259a4ed52be6ap-55, 0x1.7ff59b30120f9p+199, 0x1.ffffffffffff9p-1,
       1.1626927489112628508e-71},
      {0x1.0c7f14ef67136p-53, 0x1.01503195648c7p+142, 0x1.ffffffffffffdp-1,
       5.9278908039975290738e-45},
      {0x1.8854b61455f55p-53, 0x1.8d7073fa5f073p+103, 0x1.fffffffffffefp-1,
       5.4289187917900286667e-37},
      {0x1.bd36482cebcf6p-54, 0x1.537827335a949p+59, 0x1.fffffffffff75p-1,
       2.7744731686520565614e-88},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << r.a << ", " << r.b << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteBeta(r.a, r.b, r.p), 1e-14);
  }
  EXPECT_BITS(1.0, sf::invIncompleteBeta(8.052900098180418e+94, 1e-20, 5.7503697552907025e-264));
}

// Where the density overflows (a huge shape, x near 0) the Newton steps
// stop: the search halves its bracket in the order of the doubles instead
// of taking x for the root. Before, the first case returned 9.6e-317; the
// root lies below the smallest double (1 − I there is 1.0e-6 < 1 − p).
// mpmath, 50 digits, for the others.
TEST(Special, InvIncompleteBetaWhereTheDensityOverflows) {
  EXPECT_BITS(0.0, sf::invIncompleteBeta(1.7363388077317574e-08, 1.0527043499591098e+298,
                                         0.9872726534584002));
  EXPECT_REL(
      4.4919519331684501805e-304,
      sf::invIncompleteBeta(0x1.392f116b5debfp+16, 0x1.fffffffffffffp+1023, 0x1.f53642b20a98cp-1),
      1e-15);
  EXPECT_REL(5.5626846460825812538e-299, sf::invIncompleteBeta(1e10, 0x1.fffffffffffffp+1023, 0.5),
             1e-15);
}

// A shape below 1e-20: the first-order form in it, solved on its own.
// Boost.Math's inverse tripped its own assertion (*p_derivative >= 0) at
// the first case in builds that keep assertions and raised elsewhere; near
// such shapes it hung or returned wrong roots. mpmath, 50 digits: the root
// of the continued fraction's I_x(a, b) = p (the first case: I_x ≥ p
// already at the smallest double, so the root rounds to 0).
TEST(Special, InvIncompleteBetaAtATinyShape) {
  EXPECT_BITS(0.0, sf::invIncompleteBeta(0x0.07d2755d9451ep-1022, 0x1.89d37125e173dp-6,
                                         0x1.4879e357a9f09p-966));
  struct Row {
    double a, b, p, expected;
  };
  const Row rows[] = {
      {2.0, 0x1.c7794b1f35201p-793, 0x1.a0b0a2fb87fd9p-949, 4.4755886819238496097e-24},
      {0.5, 1e-300, 1e-299, 0.99981841676905619326},
      {1e10, 1e-300, 1e-301, 0.99999999984998683422},
      {0x1.78630f13a804ap-2, 0x0.7d94a33f08fe1p-1022, 0x0.0000000000001p-1022,
       1.1798682120563789686e-43},
      // Both small, p within the band that is not 0 or 1.
      {0x1.5798ee2308c65p-74, 0x1.5798ee2308c3ap-27, 0x1.fffffffffffc0p-1, 0.4999999981519801888},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << r.a << ", " << r.b << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteBeta(r.a, r.b, r.p), 1e-14);
  }
  // Both shapes tiny: a Bernoulli variable with P(0) = b/(a + b) (here ¼),
  // and at p = ¼ exactly the root is ½ (I_½ − ¼ = −1e-301·b, mpmath).
  const double b = 0x1p-1000;
  EXPECT_BITS(0.0, sf::invIncompleteBeta(3.0 * b, b, 0.25 - 0x1p-55));
  EXPECT_BITS(0.5, sf::invIncompleteBeta(3.0 * b, b, 0.25));
  EXPECT_BITS(1.0, sf::invIncompleteBeta(3.0 * b, b, 0.25 + 0x1p-54));
  EXPECT_BITS(0.5, sf::invIncompleteBeta(1e-30, 1e-30, 0.5));
  EXPECT_BITS(0.5, sf::invIncompleteBeta(1e-21, 1e-21, 0.5));
  // One tiny shape beside an ordinary one: all the mass but ~1e-321 at 0.
  EXPECT_BITS(0.0, sf::invIncompleteBeta(5e-324, 0.5, 0.5));
  EXPECT_BITS(1.0, sf::invIncompleteBeta(0.5, 5e-324, 0.5));
}

// invIncompleteBeta never decreasing over the increasing ps, at (a, b) and
// at (b, a), and never above 1.
void expect_quantiles_increase(double a, double b, std::span<const double> ps) {
  for (const bool swap : {false, true}) {
    const double first = swap ? b : a;
    const double second = swap ? a : b;
    double last = 0.0;
    for (const double p : ps) {
      SCOPED_TRACE(::testing::Message() << first << ", " << second << ", " << p);
      const double x = sf::invIncompleteBeta(first, second, p);
      EXPECT_TRUE(x >= last && x <= 1.0) << x << " after " << last;
      last = x;
    }
  }
}

// Tiny shapes beside shapes of every size, across p: every call ends with
// a value in [0, 1], increasing in p. (Run under the sanitizers too, where
// an assertion inside a dependency would abort.)
TEST(Special, InvIncompleteBetaTinyShapesSweep) {
  const double tiny[] = {5e-324, 0x1p-1060, 1e-300, 1e-200, 0x1p-511, 1e-100, 1e-40, 1e-21};
  const double other[] = {5e-324, 1e-300, 1e-100, 1e-21, 1e-10, 0.02,  0.5,    1.0,
                          3.0,    1e3,    1e6,    1e20,  1e100, 1e250, 1.7e308};
  const double ps[] = {5e-324, 1e-300, 1e-100, 1e-20,       1e-5,
                       0.1,    0.5,    0.9,    1.0 - 1e-10, 1.0 - 0x1p-53};
  for (const double s : tiny) {
    for (const double o : other) expect_quantiles_increase(s, o, ps);
  }
}

// A shape below 1 beside one of 1e13 or more: Boost.Math's inverse
// returned roots whose ratio missed p by up to 1.4e-8 (the first row); the
// root is checked against the forward ratio and solved again on it.
// mpmath, 100 digits: quadrature of the integrand in u = b·x, then the
// root in u.
TEST(Special, InvIncompleteBetaBelowOneBesideAHugeShape) {
  struct Row {
    double a, b, p, expected;
  };
  const Row rows[] = {
      {0.9, 1e47, 0.5, 5.9674304895539445854e-48},
      {0.7, 1e30, 0.3, 1.7251980033360853129e-31},
      {0.75, 1e15, 0.01, 1.9272509360500796916e-18},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteBeta(r.a, r.b, r.p), 2e-15);
  }
}

// From shapes of 10^4 on, the inverses solve on the same expansions as the
// forward functions, so that the cumulative of a quantile gives p back.
// mpmath, 50 digits: the root of the reference ratio (continued fraction,
// quadrature, 1F1); R 4.2 qgamma(p, 1e9) where mpmath is too slow.
TEST(Special, InversesAtLargeShapes) {
  struct Row {
    double a, b, p, expected;  // b = 0: the gamma inverse
  };
  const Row rows[] = {
      {1e4, 3e4, 1e-300, 0.17602572201823737962}, {1e4, 3e4, 0.3, 0.24886162066082317654},
      {1e6, 2e6, 0.3, 0.33319058273526209786},    {1e6, 2e6, 1.0 - 1e-10, 0.33506612732547228631},
      {1e8, 3e8, 0.999, 0.25006690905398323143},  {1e4, 0.0, 1e-300, 6737.6871915903292373},
      {1e5, 0.0, 0.3, 99833.928639285127865},     {1e6, 0.0, 0.7, 1000524.1587467300529},
      {1e9, 0.0, 1e-300, 998828925.06798887},     {1e9, 0.0, 0.3, 999983416.75807190},
      {1e9, 0.0, 0.999, 1000097724.57571745},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    const double x =
        r.b == 0.0 ? sf::invIncompleteGamma(r.a, r.p) : sf::invIncompleteBeta(r.a, r.b, r.p);
    EXPECT_REL(r.expected, x, 2e-15);
  }
}

// At huge shapes the inverses take the Cornish–Fisher expansion, exact to
// double precision there. R 4.2: qgamma(p, 1e10), qbeta(p, 3e15, 1e15).
TEST(Special, InversesAtHugeShapes) {
  EXPECT_REL(9996295747.5184593, sf::invIncompleteGamma(1e10, 1e-300), 1e-15);
  EXPECT_REL(10000128155.3706779, sf::invIncompleteGamma(1e10, 0.9), 1e-15);
  EXPECT_REL(0.74999974635581368, sf::invIncompleteBeta(3e15, 1e15, 1e-300), 1e-15);
  EXPECT_REL(0.75000001592741494, sf::invIncompleteBeta(3e15, 1e15, 0.99), 1e-15);
}

// The complement's inverse: the x with 1 − I_x(a, b) = q, that is 1 −
// invIncompleteBeta(b, a, q), with the digits of a small x that the
// subtraction loses. mpmath, 40 digits: the first row from the root of
// I_w(49500, ½) = 1e-20 (bisected on the ratio by quadrature), as 1 − w;
// the second exact, 1 − I_x(1, b) = (1 − x)^b; the third from the root of
// I_w(5e11, 2.5) = 1e-100 likewise. Relative 1e-13.
TEST(Special, InvComplIncompleteBeta) {
  struct Row {
    double a, b, q, expected;
  };
  const Row rows[] = {
      {0.5, 49500.0, 1e-20, 8.8003853477665737893e-4},
      {1.0, 5e299, 1e-300, 1.3815510557964273378e-297},
      {2.5, 5e11, 1e-100, 4.7637943694997949762e-10},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.q);
    EXPECT_REL(r.expected, sf::invComplIncompleteBeta(r.a, r.b, r.q), 1e-13);
  }
  // From q = ½ on 1 − q is exact and the lower tail's inverse answers.
  EXPECT_BITS(sf::invIncompleteBeta(2.0, 3.0, 0.25), sf::invComplIncompleteBeta(2.0, 3.0, 0.75));
  EXPECT_REL(1.0 - sf::invIncompleteBeta(3.0, 2.0, 0.3), sf::invComplIncompleteBeta(2.0, 3.0, 0.3),
             1e-15);
  EXPECT_BITS(1.0, sf::invComplIncompleteBeta(2.0, 3.0, 0.0));
  EXPECT_BITS(0.0, sf::invComplIncompleteBeta(2.0, 3.0, 1.0));
  EXPECT_THROW_MSG(sf::invComplIncompleteBeta(0.0, 3.0, 0.5), tabulon::Error,
                   "Tabulon.Special.invComplIncompleteBeta: shape must be positive, got 0.0");
  EXPECT_THROW_MSG(sf::invComplIncompleteBeta(2.0, 3.0, 1.5), tabulon::Error,
                   "Tabulon.Special.invComplIncompleteBeta: probability must be in [0,1], got 1.5");
}

// ln of the inverses, finite where the root lies below the normal doubles
// and with the digits that a subnormal root lacks: at a = ½, b = 5e299,
// p = 1e-10 the root is 1.57e-320, whose own digits end near 1e-4; the
// complement's root at a = 5e-4, b = 5e299, q = ¼ is near 1e-550. mpmath,
// 40 digits: from the roots of the F quantiles of (1, 1e300) at 1e-10 (w =
// q/(1e300 + q)) and of (1e300, 0.001) at ¼ (1 − w = 0.001/(0.001 + 1e300·q)).
// Absolute 1e-12 and 1e-10.
TEST(Special, LogInvIncompleteBeta) {
  EXPECT_NEAR(-736.37564705280516400, sf::logInvIncompleteBeta(0.5, 5e299, 1e-10), 1e-12);
  EXPECT_NEAR(-1266.0233301527380226, sf::logInvComplIncompleteBeta(5e-4, 5e299, 0.25), 1e-10);
  EXPECT_BITS(std::log(sf::invIncompleteBeta(2.0, 3.0, 0.3)),
              sf::logInvIncompleteBeta(2.0, 3.0, 0.3));
  EXPECT_BITS(std::log(sf::invComplIncompleteBeta(2.0, 3.0, 0.3)),
              sf::logInvComplIncompleteBeta(2.0, 3.0, 0.3));
  EXPECT_BITS(-inf, sf::logInvIncompleteBeta(2.0, 3.0, 0.0));
  EXPECT_BITS(-inf, sf::logInvComplIncompleteBeta(2.0, 3.0, 1.0));
}

TEST(Special, InvErfc) {
  // invErfc(2p) = −qnorm(p)/√2.
  struct Row {
    double p, expected;
  };
  const Row rows[] = {
      {0.3, 0.37080715859355784},   {1e-10, 4.4981472895292587},
      {0.975, -1.3859038243496775}, {0.5 - 1e-9, 1.7724538991680517e-09},
      {1e-300, 26.196253016549353},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.p);
    EXPECT_REL(r.expected, sf::invErfc(r.p + r.p), 1e-13);
  }
  EXPECT_BITS(0.0, sf::invErfc(1.0));
  EXPECT_BITS(inf, sf::invErfc(0.0));
  EXPECT_BITS(-inf, sf::invErfc(2.0));
  EXPECT_THROW_MSG(sf::invErfc(2.5), tabulon::Error,
                   "Tabulon.Special.invErfc: argument must be in [0,2], got 2.5");
  EXPECT_THROW_MSG(sf::invErfc(nan), tabulon::Error,
                   "Tabulon.Special.invErfc: argument must be in [0,2], got NaN");
}

TEST(Special, LogBeta) {
  struct Row {
    double a, b, expected, tol;
  };
  const Row rows[] = {
      {0.5, 0.5, 1.1447298858494004, 1e-13},     // ln π
      {2.0, 3.0, -2.4849066497880004, 1e-13},    // ln(1/12)
      {10.0, 20.0, -19.115327299887049, 1e-13},  // both large
      {100.0, 50.0, -96.309521239407147, 1e-13},
      {0.1, 1e5, 1.1014205552377829, 1e-13},  // one large
      {3.5, 12.25, -7.8994012906692355, 1e-13},
      {1e-10, 2.0, 23.025850929840455, 1e-13},
      {1e10, 3e10, -22493405795.202477, 1e-13},
      {15.5, 15.5, -21.584407366598938, 1e-13},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b);
    EXPECT_REL(r.expected, sf::logBeta(r.a, r.b), r.tol);
    EXPECT_REL(r.expected, sf::logBeta(r.b, r.a), r.tol);
  }
  EXPECT_BITS(0.0, sf::logBeta(1.0, 1.0));
  EXPECT_BITS(inf, sf::logBeta(0.0, 2.0));
  EXPECT_BITS(-inf, sf::logBeta(2.0, inf));
  EXPECT_BITS(nan, sf::logBeta(-1.0, 2.0));
  EXPECT_BITS(nan, sf::logBeta(nan, 2.0));
}

TEST(Special, ChooseIsExactBelow2To53) {
  // Exact values (integer arithmetic, Python's math.comb).
  struct Row {
    std::int64_t n, k;
    double expected;
  };
  const Row rows[] = {
      {0, 0, 1.0},
      {5, 2, 10.0},
      {5, 6, 0.0},
      {5, -1, 0.0},
      {52, 5, 2598960.0},
      {60, 30, 118264581564861424.0},    // above 2^53: nearest double
      {56, 28, 7648690600760440.0},      // below 2^53: exact
      {67, 33, 14226520737620288370.0},  // just below 2^64, nearest double
      {1000000000, 2, 499999999500000000.0},
      {INT64_MAX, 1, 9223372036854775807.0},
      {INT64_MAX, INT64_MAX, 1.0},
      {2000, 1000, inf},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.k);
    EXPECT_BITS(r.expected, sf::choose(r.n, r.k));
  }
  // Above 2^64 the product goes on in doubles: C(100, 50) exactly is
  // 100891344545564193334812497256.
  EXPECT_REL(1.008913445455642e+29, sf::choose(100, 50), 1e-14);
  // A coefficient just below 2^1024 stays finite though c·(n − m + i) on the
  // way passes it; exact values from Python's math.comb.
  EXPECT_REL(1.790754743041499e+307, sf::choose(1026, 513), 1e-14);
  EXPECT_REL(1.429820686498904e+308, sf::choose(1029, 514), 1e-14);
  EXPECT_BITS(inf, sf::choose(1030, 515));
}

TEST(Special, LogChoose) {
  struct Row {
    std::int64_t n, k;
    double expected;
  };
  const Row rows[] = {
      {10, 3, 4.7874917427820458},
      {1000, 500, 689.4672615678511},
      {100, 40, 64.79056241713451},
      {1000000, 3, 39.654769204662266},
      {1000000, 500000, 693140.04701306368},
      {1000000000000000, 29, 930.36747648524158},
      {1000000000000000, 31, 992.60984468891547},
      {60, 30, 39.31170072601126},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.k);
    EXPECT_REL(r.expected, sf::logChoose(r.n, r.k), 1e-13);
  }
  EXPECT_BITS(0.0, sf::logChoose(7, 0));
  EXPECT_BITS(0.0, sf::logChoose(7, 7));
  EXPECT_BITS(-inf, sf::logChoose(7, 8));
}

TEST(Special, LogFactorial) {
  EXPECT_BITS(0.0, sf::logFactorial(0));
  EXPECT_BITS(0.0, sf::logFactorial(1));
  EXPECT_REL(std::log(3628800.0), sf::logFactorial(10), 1e-15);
  EXPECT_REL(12815504.569147611, sf::logFactorial(999999), 1e-13);  // lgamma(1e6), R
  EXPECT_THROW_MSG(sf::logFactorial(-1), tabulon::Error,
                   "Tabulon.Special.logFactorial: negative input, got -1");
}

TEST(Special, StirlingError) {
  // From the definition lnΓ(n + 1) − (n + ½)·ln n + n − ln √(2π) with
  // mpmath at 60 digits. Below 15 (not a half-integer) the function takes
  // lnΓ and loses to cancellation: absolute 1e-15 there.
  struct Row {
    double n, expected, abs_tol;
  };
  const Row rows[] = {
      {1e-3, 2.5422704679670947, 1e-15},     {0.3, 0.2360649007482156, 1e-15},
      {2.7, 0.03072811982780833, 1e-15},     {14.9, 0.00559200251225083, 1e-15},
      {0.5, 0.15342640972002736, 0.0},    // table
      {15.0, 0.005554733551962801, 0.0},  // table
      {15.5, 0.005375599032926835, 1e-18},   {20.25, 0.004114892049850344, 1e-18},
      {36.0, 0.002314755290514684, 1e-18},   {100.0, 0.0008333305556349147, 1e-19},
      {1234.5, 6.75037112277304e-05, 1e-20}, {1e6, 8.333333333333056e-08, 1e-22},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    EXPECT_NEAR(r.expected, sf::stirlingError(r.n), r.abs_tol);
  }
  EXPECT_BITS(inf, sf::stirlingError(0.0));
  EXPECT_BITS(nan, sf::stirlingError(-1.0));
}

TEST(Special, Bd0) {
  // x·ln(x/np) + np − x with mpmath at 60 digits.
  struct Row {
    double x, np, expected;
  };
  const Row rows[] = {
      {10.0, 10.5, 0.01209835830567997},        // series
      {100.0, 99.9, 5.003335835334433e-05},     // series
      {1e6, 1e6 + 1.0, 4.999996666669166e-07},  // series, deep cancellation
      {3.0, 7.0, 1.4581064188383892},           // direct
      {0.5, 20.0, 17.65556027294303},          {1e-5, 1.05e-5, 1.2098358305679983e-08},
      {50.0, 0.1, 260.83040492110956},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.x << ", " << r.np);
    EXPECT_REL(r.expected, sf::bd0(r.x, r.np), 1e-13);
  }
  // Away from np the direct form's terms cancel to as little as an eighth
  // of x·ln(x/np); its result stays within 4 ulps (in doubles the terms'
  // rounding left up to 20, and e^(−bd0) in the Poisson term carries it).
  const Row direct[] = {
      {1895.109377068983, 1432.177674609722, 67.851328476890583777},
      {250.5, 180.25, 12.193093162145188566},
      {1e6, 7.5e5, 37682.072451780927439},
  };
  for (const auto& r : direct) {
    SCOPED_TRACE(::testing::Message() << r.x << ", " << r.np);
    const double ulp = std::nextafter(r.expected, inf) - r.expected;
    EXPECT_NEAR(r.expected, sf::bd0(r.x, r.np), 4.0 * ulp);
  }
  EXPECT_BITS(0.0, sf::bd0(4.0, 4.0));
  EXPECT_BITS(3.0, sf::bd0(0.0, 3.0));
  EXPECT_BITS(nan, sf::bd0(1.0, 0.0));
  EXPECT_BITS(nan, sf::bd0(nan, 1.0));
  EXPECT_BITS(nan, sf::bd0(inf, 1.0));
}

TEST(Special, ThreadSafe) {
  // The same answers from many threads at once (no shared state to race on;
  // the sanitizer build watches for it).
  const double lg = sf::logGamma(-2.5);
  const double p = sf::incompleteGamma(2.5, 1.5);
  std::vector<std::thread> threads;
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      bool same = true;
      for (int i = 0; i < 2000; ++i) {
        same = same && sf::logGamma(-2.5) == lg && sf::incompleteGamma(2.5, 1.5) == p &&
               sf::logBeta(3.5, 12.25) < 0.0;
      }
      ok[static_cast<std::size_t>(t)] = same ? 1 : 0;
    });
  }
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
}

// The ratio at extreme shapes: inside [0, 1] and right where the general
// paths gave ±∞, left [0, 1] or lost digits: two large shapes 1e100 apart
// (the closed forms' cubes underflowed: ±∞), a correction whose scale left
// the normal doubles (off by 2e-4 and 8%), a shape of 1e-20 beside 1e300
// (1 + 9e-16), a huge shape beside one below 1 with x next to 1 (the far
// tail off by 1e-5), and tails below the normal doubles (0). mpmath, 40
// digits and more: quadrature of t^a·(1 − t)^b/B(a, b) in v = ln(t/(1 − t)),
// where it is log-concave, over the tail without the mode (ln B from
// loggamma at a + b's digits plus 40), checked against betainc at 400
// digits for the tiny shape. Where a shape is 1e13 or more the ratio moves
// by up to 1e14 ulps of x per ulp (κ below): the rows allow a few ulps'
// worth; subnormal results a few units of 2^-1074.
TEST(Special, IncompleteBetaAtExtremeShapes) {
  struct Row {
    double a, b, x;
    bool upper;
    double expected, tol;
  };
  const Row rows[] = {
      {1e25, 1e125, 9.9999999999899994e-101, false, 0.00078081853013160484737, 1e-13},  // κ 1e13
      {1e25, 1e125, 9.9999999999899994e-101, true, 0.99921918146986839515, 1e-13},
      {1e25, 1e125, 1.00000000001e-100, true, 9.1125479721089462785e-220, 1e-12},  // κ 1e14
      {1.3740676734024459e+33, 1.9028429490240818e+132, 7.22113022573497e-100, true,
       1.8774990193881905334e-51, 1e-13},
      {2642707558.8890424, 1.5534335875668163e+51, 1.6999778761474592e-42, false,
       5.6343303216636224629e-301, 1e-13},
      {21043.108717475436, 1.2373812797485584e+75, 2.173160303145893e-71, true,
       2.429154987807829761e-301, 1e-13},
      {250000.0, 1.7871143798130286e+70, 1.5087284780142084e-65, true, 8.9231254706849923152e-321,
       0.0},
      {1e-20, 1e300, 5e-324, true, 5.308732835826602127e-19, 1e-14},
      {80479063826222.5, 0.14767396088520324, 0.9999999999917494, false, 2.6333868662646412e-292,
       2e-13},  // κ 8e13
      {7600303035.898619, 0.004531010864858395, 0.9999999220911538, false,
       5.4647859175684307193e-263, 1e-13},
      {9471888797915018.0, 0.09928253983168829, 0.9999999999999372, false,
       1.0623930095118547409e-262, 2e-13},  // κ 9e15
      {0.011117766319008217, 1174265207254518.8, 5.995080756911735e-13, true,
       3.1403592004113681637e-311, 0.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.x << ", " << r.upper);
    const double got =
        r.upper ? sf::complIncompleteBeta(r.a, r.b, r.x) : sf::incompleteBeta(r.a, r.b, r.x);
    EXPECT_NEAR(r.expected, got, std::max(r.tol * r.expected, 4e-323));
    const double other =
        r.upper ? sf::incompleteBeta(r.a, r.b, r.x) : sf::complIncompleteBeta(r.a, r.b, r.x);
    EXPECT_GE(other, 0.0);
    EXPECT_LE(other, 1.0);
    EXPECT_NEAR(1.0 - r.expected, other, 1e-15);
  }
}

// Never decreasing in p at extreme shapes, across the inverse's methods:
// Boost.Math's inverse checked and solved again on the forward ratio beside
// a tiny shape, the first-order form below 1e-20, the far tails in
// logarithms, the one-large-shape series and the expansions at huge
// shapes. Roots near 1 share a handful of doubles, where a few ulps left
// short used to put the root of a larger p below that of a smaller one
// (a = ½, b = 1e-20: 1 at p = 0.66, 1 − 2^−51 at 0.67).
TEST(Special, InvIncompleteBetaMonotoneAtExtremeShapes) {
  std::vector<double> ps;
  for (double p = 5e-324; p < 0.5; p *= 5.0) ps.push_back(p);
  for (int i = 1; i < 100; ++i) ps.push_back(i / 100.0);
  for (int e = -2; e >= -16; --e) {
    for (const double m : {5.0, 2.0, 1.0}) ps.push_back(1.0 - m * std::pow(10.0, e));
  }
  std::sort(ps.begin(), ps.end());
  struct Shapes {
    double a, b;
  };
  const Shapes pairs[] = {
      {0.5, 1e-20},    {1.0000000000000001e-20, 1e-20},
      {3e-20, 1e-18},  {1e-15, 1e-16},
      {1e-12, 1e-5},   {1e-12, 0.01},
      {1e-15, 0.01},   {1e-25, 0.5},
      {1e-310, 2.0},   {0.01, 1.0 - 0x1p-53},
      {1e-10, 1e-20},  {1e16, 1.5},
      {1e16, 300.0},   {1e5, 316.2277660168379},
      {1500.0, 1e5},   {1e20, 1e16},
      {1e300, 1e15},   {0.5, 1e200},
      {2999.0, 1e237}, {1.0 - 0x1p-53, 1e-5},
  };
  for (const auto& s : pairs) expect_quantiles_increase(s.a, s.b, ps);
  // And the inverse of the upper tail never increasing in q, where it
  // switches at q = 1e-6 from the lower tail's root to 1 − the mirrored
  // one (a root near 1 rounded to the nearest double, not the first that
  // reaches q; a = 1e-8: 0 at q = 1e-6, where the steps did not settle).
  const Shapes compl_pairs[] = {{1e-8, 0.5}, {1e-8, 3000.0}, {1e15, 5.0},  {1e16, 30.0},
                                {1e20, 1e4}, {0.5, 1e-20},   {1500.0, 1e5}};
  for (const auto& s : compl_pairs) {
    double last = 1.0;
    for (const double q : ps) {
      SCOPED_TRACE(::testing::Message() << s.a << ", " << s.b << ", " << q);
      const double x = sf::invComplIncompleteBeta(s.a, s.b, q);
      EXPECT_TRUE(x <= last && x >= 0.0) << x << " after " << last;
      last = x;
    }
  }
}

// With a just below 1 and a small b, Boost.Math's inverse gave 1 − fl(1 −
// x) for a small root x (9.992e-16 for 1e-15 at a = 1 − 2^−53, b = 1e-5,
// p = 1e-20). mpmath, 100 digits: findroot of ln I_x(a, b) = ln p in ln x.
TEST(Special, InvIncompleteBetaWithAJustBelowOne) {
  struct Row {
    double a, b, p, expected;
  };
  const Row rows[] = {
      {1.0 - 0x1p-53, 1e-5, 1e-20, 9.9999999999999542e-16},
      {1.0 - 0x1p-53, 1e-5, 1e-19, 9.999999999999912e-15},
      {1.0 - 0x1p-53, 1e-5, 1e-15, 9.9999999994999783e-11},
      {1.0 - 0x1p-53, 1e-5, 1e-10, 9.9999500006666469e-6},
      {1.0 - 0x1p-53, 0.15, 1e-15, 6.6666666666666238e-15},
      {1.0 - 0x1p-53, 0.15, 1e-10, 6.6666666647777621e-10},
      {1.0 - 0x1p-53, 0.15, 1e-5, 6.6664777807160155e-5},
      {1.0 - 1e-12, 1e-5, 1e-15, 9.9999999992597519e-11},
      {1.0 - 0x1p-45, 0.15, 1e-15, 6.6666666666603164e-15},
      {1.0 - 0x1p-52, 1e-5, 1e-15, 9.9999999994999516e-11},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteBeta(r.a, r.b, r.p), 1e-13);
  }
  // The upper tail near 1 (a Newton step from the largest double below 1
  // was a few ulps, and ended the search 5e-14 short). mpmath as above, on
  // I_(1−x)(b, a) = 1 − p.
  EXPECT_REL(0.99999999999994448885,
             sf::invIncompleteBeta(0.01, 1.0 - 0x1p-53, 0.99999999999999944), 1e-15);
  EXPECT_REL(0.99999999999970023978, sf::invIncompleteBeta(0.01, 1.0 - 0x1p-53, 0.999999999999997),
             1e-15);
}

// Far in the lower tail beside one large shape the series' terms are
// subnormal with alternating signs; their sum rounded below 0. mpmath, 60
// digits (betainc): I = 4.9406564583e-324 there, half an ulp of 0.
TEST(Special, IncompleteBetaIsNeverNegativeFarInATail) {
  const double a = 1e5;
  const double b = 316.2277660168379;
  for (int i = 0; i <= 60; ++i) {
    const double x = 0.984 + i * 1e-5;
    SCOPED_TRACE(x);
    const double lower = sf::incompleteBeta(a, b, x);
    EXPECT_TRUE(lower >= 0.0 && lower <= 1e-300) << lower;
    EXPECT_BITS(1.0, sf::complIncompleteBeta(a, b, x));
  }
  EXPECT_NEAR(4.9406564583e-324, sf::incompleteBeta(a, b, 0.98454280885730772), 5e-324);
}

// The upper tail's inverse at a tiny a, where the tail falls as a·ln x and
// the root lies far below where the steps start. mpmath, 60 digits:
// findroot in ln x of 1 − x^a·2F1(a, 1 − b; a + 1; x)/(a·B(a, b)) = q.
TEST(Special, InvComplIncompleteBetaAtATinyShape) {
  EXPECT_REL(1.4879559662233378e-43, sf::invComplIncompleteBeta(1e-8, 0.5, 1e-6), 1e-12);
  EXPECT_REL(5.5344790079155824e-87, sf::invComplIncompleteBeta(1e-8, 0.5, 2e-6), 1e-12);
}

// Beside a shape from 1e5 on, with the other from a few hundred up to the
// large shapes, the root comes from one Halley step on the forward ratio
// from the Cornish–Fisher root, and further steps only where that leaves
// more than an ulp. mpmath, 40 to 50 digits: findroot of I_x(a, b) = p (of
// ln I in the lower tail, of 1 − I in the upper), I from its
// hypergeometric series x^a (1 − x)^b/(a·B(a, b))·2F1(a + b, 1; a + 1; x).
TEST(Special, InvIncompleteBetaBesideAShapeFrom1e5) {
  struct Row {
    double a, b, p, expected;
  };
  const Row rows[] = {
      {1500.0, 1e5, 1e-6, 0.013046396459582012157},
      {1500.0, 1e5, 0.5, 0.014775138224902892324},
      {1500.0, 1e5, 0.75, 0.015032018262032346224},
      {1500.0, 1e5, 0.999999, 0.016647867872676883297},
      {1e5, 1500.0, 0.25, 0.98496798173796765378},
      {1000.0, 3e5, 0.99999965132155988, 0.0038689255846307989673},
      {1500.0, 3e5, 2.9999999999999997e-20, 0.0038922052500259749409},
      {400.0, 1e5, 0.00016677181699666563, 0.0033096139145581387897},
      {2999.0, 1e5, 2.9999999999999997e-20, 0.024575707367484251776},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    EXPECT_REL(r.expected, sf::invIncompleteBeta(r.a, r.b, r.p), 2e-15);
  }
}

// I_x(½, ½) = (2/π)·asin(√x) is the arcsine law, each tail from its own
// end: the median is ½ exactly, and a tail as far out as the doubles go
// keeps its digits. mpmath, 60 digits: betainc (the upper tail as the
// lower one of the mirrored shapes at 1 − x).
TEST(Special, IncompleteBetaArcsineLaw) {
  EXPECT_BITS(0.5, sf::incompleteBeta(0.5, 0.5, 0.5));
  EXPECT_BITS(0.5, sf::complIncompleteBeta(0.5, 0.5, 0.5));
  struct Row {
    double x;
    bool upper;
    double expected;
  };
  const Row rows[] = {
      {1e-300, false, 6.3661977236758135105e-151}, {0.25, false, 0.33333333333333333333},
      {0.25, true, 0.66666666666666666667},        {0.75, false, 0.66666666666666666667},
      {0.9999999999, true, 6.3661979871526920467e-6},
  };
  for (const auto& r : rows) expect_beta_tails(0.5, 0.5, r.x, r.upper, r.expected, 5e-16);
}

// Beside one large shape (up to 1e15) the paired fraction and the
// saddle-point factor serve, and far tails of small and moderate shapes
// keep their digits down to the subnormals. mpmath, 60 digits: betainc
// (the upper tail as the lower one of the mirrored shapes at 1 − x).
TEST(Special, IncompleteBetaLopsidedAndFarTails) {
  struct Row {
    double a, b, x;
    bool upper;
    double expected;
  };
  const Row rows[] = {
      {41.0, 1e5, 7.7759398187160583e-12, false, 9.9999999999994751142e-301},
      {41.0, 1e5, 0.0038, true, 9.6596448830324872863e-111},
      {41.0, 1e5, 0.00041, false, 0.52180323039151873228},
      {5.0, 1e8, 2.3701688386439791e-11, false, 6.2209605742717436759e-16},
      {5.0, 1e8, 4.7352041257755776e-07, true, 6.2209605742718504578e-16},
      {0.5, 1e5, 3.0395260167395037e-36, false, 6.2209605742717721361e-16},
      {0.5, 1e5, 0.0020049068013637673, true, 2.753624118606362759e-89},
      {0.5, 1e5, 1.788293268623138e-07, true, 0.85000000000000003597},
      {2.0, 1e15, 1e-15, false, 0.26424111765711575327},
      {0.75, 1e6, 3.3921428979752175e-05, true, 6.2209605742719876658e-16},
      {2.5, 0.5, 6.624090502228474e-123, false, 1.2125355890726692131e-306},
      {50.0, 60.0, 1e-5, false, 3.4211749029820840684e-219},
      {50.0, 60.0, 0.9999, true, 2.8389123463624107944e-209},
      {500.0, 600.0, 0.2, false, 7.8657535504897295426e-81},
      {0.7, 0.5, 1e-200, false, 5.7010693212958024965e-141},
  };
  for (const auto& r : rows) expect_beta_tails(r.a, r.b, r.x, r.upper, r.expected, 1e-13);
}

// Halley's steps on the forward ratio: at a shape below 1 (the t shapes
// among them, on 1 − x where the root lies above ½, 1 − x given to its own
// digits), beside one large shape from the shifted gamma limit, and at t
// shapes from 2e6 degrees of freedom Fisher's expansion in closed form.
// mpmath, 60 digits: Newton steps on ln I_x(a, b) (on the mirrored ratio
// where the root lies above ½), I from its continued fraction.
TEST(Special, InvIncompleteBetaByHalleySteps) {
  struct Row {
    double a, b, p, x, complement;
  };
  const Row rows[] = {
      {0.3, 0.3, 1.0 - 1e-8, 1.0, 1.5366033735142992924e-26},
      {0.3, 0.3, 0.999, 0.9999999992867719062, 7.132280937996622286e-10},
      {0.5, 0.7, 1e-10, 1.5697528676021289187e-20, 1.0},
      {0.5, 0.7, 0.3, 0.13726226496361182017, 0.86273773503638817983},
      {0.25, 0.35, 0.999999, 0.9999999999999999342, 6.5801194522877587097e-17},
      {0.75, 1.25, 0.9, 0.79885522730595616945, 0.20114477269404383055},
      {50.0, 0.5, 0.3, 0.98926232860812982921, 0.010737671391870170789},
      {50.0, 0.5, 1e-25, 0.33134213073750297555, 0.66865786926249702445},
      {0.5, 50.0, 0.7, 0.010737671391870168336, 0.98926232860812983166},
      {17.5, 0.5, 0.999, 0.99999995447442772438, 4.5525572275616200773e-8},
      {41.0, 1e5, 1e-8, 0.00014526175019468749041, 0.99985473824980531251},
      {41.0, 1e5, 0.5, 0.00040650756844043252375, 0.99959349243155956748},
      {41.0, 1e5, 0.999, 0.00063629217545554283461, 0.99936370782454445717},
      {5e7, 0.5, 0.02, 0.99999994588105688329, 5.4118943116708076699e-8},
      {0.5, 5e7, 0.4, 2.7499589872532184682e-9, 0.99999999725004101275},
      // Fisher's expansion in closed form below 2e6 degrees of freedom,
      // where its first term left out is below 2^-56 of t.
      {5e4, 0.5, 0.3, 0.99998925806227665561, 0.000010741937723344393342},
      {5e4, 0.5, 1e-20, 0.99912875805979558577, 0.00087124194020441422931},
      {0.5, 5e4, 0.9, 0.000027055203819531724014, 0.99997294479618046828},
      {5e3, 0.5, 1e-6, 0.99760992846273935857, 0.0023900715372606414343},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    double complement = 0.0;
    EXPECT_REL(r.x, sf::invIncompleteBeta(r.a, r.b, r.p, &complement), 1e-15);
    EXPECT_REL(r.complement, complement, 1e-15);
    EXPECT_REL(r.x, sf::invIncompleteBeta(r.a, r.b, r.p), 1e-15);
  }
  // The upper tail's inverse at q itself: the root of 1 − I_x(½, 50) = 0.3.
  EXPECT_REL(0.010737671391870168336, sf::invComplIncompleteBeta(0.5, 50.0, 0.3), 1e-15);
  // Equal shapes at p = ½: ½ by symmetry, exactly.
  for (double a : {0.3, 0.7, 7.0, 4e3}) {
    double complement = 0.0;
    EXPECT_BITS(0.5, sf::invIncompleteBeta(a, a, 0.5, &complement));
    EXPECT_BITS(0.5, complement);
    EXPECT_BITS(0.5, sf::invComplIncompleteBeta(a, a, 0.5));
  }
}

// The beta inverse where its steps start at the tail's series: at a t
// shape, where the root lies near T's centre, the two-sided level 1 − p
// has lost p (all of it below 1e-16); and at both shapes from 1 to 10,
// Halley's steps on the forward ratio finished by a Newton step on
// Boost.Math's, within 2 ulps. mpmath, 60 digits, as above.
TEST(Special, InvIncompleteBetaFromTheSeriesStart) {
  struct Row {
    double a, b, p, x;
  };
  const Row rows[] = {
      {0.5, 0.7, 1e-20, 1.5697528676021286321e-40},
      {0.5, 0.7, 3e-17, 1.4127775808419159809e-33},
      {0.5, 1e5, 1e-25, 7.8540012689531122683e-56},
      {1.5, 2.5, 0.3, 0.22983168396269128926},
      {1.5, 2.5, 0.999, 0.95220222948600801608},
      {2.5, 7.3, 1e-7, 0.00031956347542360228373},
      {2.5, 7.3, 0.63, 0.28601183348157847565},
      {1.0, 2.5, 0.5, 0.24214171674480095883},
      {2.5, 1.0, 0.37, 0.6718629455476418715},
      {4.0, 5.0, 1e-12, 0.0003458164542031819345},
      {10.0, 2.5, 0.9, 0.92767564697174020204},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.b << ", " << r.p);
    double complement = 0.0;
    EXPECT_REL(r.x, sf::invIncompleteBeta(r.a, r.b, r.p, &complement), 5e-16);
    EXPECT_REL(r.x, sf::invIncompleteBeta(r.a, r.b, r.p), 5e-16);
  }
}

// At shape 1 the gamma ratio is 1 − e^(−x): the inverse is −ln(1 − p), to
// the rounding of log1p. mpmath, 60 digits.
TEST(Special, InvIncompleteGammaAtShapeOne) {
  EXPECT_REL(1.0000000000000000251e-300, sf::invIncompleteGamma(1.0, 1e-300), 2.3e-16);
  EXPECT_REL(1.0000000000000000833e-30, sf::invIncompleteGamma(1.0, 1e-30), 2.3e-16);
  EXPECT_REL(0.35667494393873236305, sf::invIncompleteGamma(1.0, 0.3), 2.3e-16);
  EXPECT_REL(13.81551055793551844, sf::invIncompleteGamma(1.0, 0.999999), 2.3e-16);
}

// From shape 3e3 on the gamma inverse takes Newton's steps on the forward
// function's expansion; below, Boost.Math's inverse. mpmath, 50 digits:
// the regularized gammainc bisected in ln P.
TEST(Special, InvIncompleteGammaAtLargeShapes) {
  struct Row {
    double a, p, x;
  };
  const Row rows[] = {
      {9990.0, 0.3, 9937.3454890953964121},   {9990.0, 1e-30, 8887.2425067019477503},
      {5000.0, 0.999999999, 5435.8341567342156733}, {3000.0, 1e-5, 2772.1074143049330733},
      {2999.0, 0.5, 2998.666673254026156},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.a << ", " << r.p);
    EXPECT_REL(r.x, sf::invIncompleteGamma(r.a, r.p), 4.5e-16);
  }
}

// The upper tail's inverse beside one large shape, far out: the steps take
// the density from the saddle-point factor, not its leading term (off by
// about a²/2b), so they end on the root. mpmath, 60 digits: the root of
// 1 − I_x(400, 160000) = 1e-20.
TEST(Special, InvComplIncompleteBetaBesideOneLargeShape) {
  const double exact = 0.0038282288594743691;
  const double x = sf::invComplIncompleteBeta(400.0, 160000.0, 1e-20);
  EXPECT_LE(std::fabs(x - exact), 4.0 * (std::nextafter(exact, 1.0) - exact)) << x;
}

}  // namespace
