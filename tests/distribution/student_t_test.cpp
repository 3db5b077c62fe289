#include "tabulon/distribution/student_t.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "scripted_gen.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using tabulon::testing::ScriptedGen;
using td::student_t::errMsg;
using td::student_t::StudentT;
using td::student_t::studentT;
using td::student_t::studentTE;
using td::student_t::studentTUnstandardized;
using td::transform::LinearTransform;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::ContDistr<StudentT>);
static_assert(td::MaybeVariance<StudentT>);
static_assert(td::Entropy<StudentT>);
static_assert(td::ContGen<StudentT>);
static_assert(!td::Mean<StudentT>);
static_assert(!td::Variance<StudentT>);
static_assert(!td::FromSample<StudentT>);

const std::string dofMsg =
    "Tabulon.Distribution.StudentT.studentT: non-positive number of degrees of freedom";
const std::string quantileMsg =
    "Tabulon.Distribution.StudentT.quantile: p must be in [0,1] range. Got: ";
const std::string sigmaMsg =
    "Tabulon.Distribution.StudentT.studentTUnstandardized: sigma must be > 0. Got: ";

TEST(StudentT, Constructors) {
  EXPECT_BITS(5.0, studentT(5.0).studentTndf());
  EXPECT_EQ(studentT(5.0), studentT(5.0));
  EXPECT_NE(studentT(5.0), studentT(6.0));
  EXPECT_BITS(inf, studentT(inf).studentTndf());
  for (double ndf : {0.0, -0.0, -1.0, -inf, nan}) {
    SCOPED_TRACE(ndf);
    EXPECT_THROW_MSG(studentT(ndf), tabulon::Error, dofMsg);
    EXPECT_FALSE(studentTE(ndf));
  }
  EXPECT_TRUE(studentTE(0.001));
  EXPECT_THROW_MSG(errMsg(3.0), tabulon::Error, dofMsg);
}

TEST(StudentT, ErrorsCarryTheModulesSourcePlace) {
  try {
    studentT(0.0);
    FAIL();
  } catch (const tabulon::Error& e) {
    EXPECT_NE(std::string(e.where().file_name()).find("distribution/student_t"), std::string::npos);
  }
}

TEST(StudentT, CumulativeEdges) {
  for (double ndf : {0.7, 5.0, 1e6}) {
    SCOPED_TRACE(ndf);
    const StudentT d = studentT(ndf);
    EXPECT_BITS(0.5, d.cumulative(0.0));
    EXPECT_BITS(0.5, d.complCumulative(0.0));
    EXPECT_BITS(1.0, d.cumulative(inf));
    EXPECT_BITS(0.0, d.cumulative(-inf));
    EXPECT_BITS(0.0, d.complCumulative(inf));
    EXPECT_BITS(1.0, d.complCumulative(-inf));
  }
}

// R 4.2 pt(x, ν) and pt(x, ν, lower.tail = FALSE), 17 digits. Relative
// 1e-13 (the far tail of ν = 5 at 40 is 1e-12: R takes it from another
// series).
TEST(StudentT, CumulativeValues) {
  struct Row {
    double ndf, x, lower, upper;
  };
  const Row rows[] = {
      {5, -3, 0.015049623948731284, 0.98495037605126878},
      {5, -0.5, 0.31914943582046451, 0.68085056417953549},
      {5, 0.25, 0.5937329346279383, 0.4062670653720617},
      {5, 2.5, 0.97275495032881187, 0.027245049671188102},
      {5, 40, 0.99999990794018911, 9.2059810858864758e-08},
      {0.7, -3, 0.14168566965051291, 0.85831433034948712},
      {0.7, 1, 0.72480666374001435, 0.2751933362599856},
      {0.7, 40, 0.97650163306061744, 0.023498366939382568},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.ndf << " " << r.x);
    const StudentT d = studentT(r.ndf);
    EXPECT_REL(r.lower, d.cumulative(r.x), 1e-13);
    EXPECT_REL(r.upper, d.complCumulative(r.x), 1e-12);
  }
}

TEST(StudentT, NaNArgumentRaises) {
  for (double ndf : {5.0, inf}) {
    SCOPED_TRACE(ndf);
    const StudentT d = studentT(ndf);
    EXPECT_THROW(d.cumulative(nan), tabulon::Error);
    EXPECT_THROW(d.complCumulative(nan), tabulon::Error);
    EXPECT_THROW_MSG(d.quantile(nan), tabulon::Error, quantileMsg + "NaN");
    EXPECT_THROW_MSG(d.complQuantile(nan), tabulon::Error, quantileMsg + "NaN");
  }
}

// R 4.2 dt(x, ν) and dt(x, ν, log = TRUE). Relative 1e-13.
TEST(StudentT, Density) {
  struct Row {
    double ndf, x, density, logDensity;
  };
  const Row rows[] = {
      {5, -3, 0.017292578800222967, -4.0574778405981986},
      {5, 0.25, 0.36572004265594327, -1.0058871490503956},
      {5, 40, 1.1476745739098749e-08, -18.282942958444771},
      {0.7, -0.5, 0.22727649029984842, std::log(0.22727649029984842)},
      {0.7, 40, 0.00041110818689929897, std::log(0.00041110818689929897)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.ndf << " " << r.x);
    const StudentT d = studentT(r.ndf);
    EXPECT_REL(r.density, d.density(r.x), 1e-13);
    EXPECT_REL(r.logDensity, d.logDensity(r.x), 1e-13);
  }
}

TEST(StudentT, Quantile) {
  const StudentT d = studentT(5.0);
  EXPECT_BITS(0.0, d.quantile(0.5));
  EXPECT_BITS(-inf, d.quantile(0.0));
  EXPECT_BITS(inf, d.quantile(1.0));
  EXPECT_BITS(inf, d.complQuantile(0.0));
  EXPECT_BITS(-inf, d.complQuantile(1.0));
  EXPECT_THROW_MSG(d.quantile(1.5), tabulon::Error, quantileMsg + "1.5");
  EXPECT_THROW_MSG(d.quantile(-0.25), tabulon::Error, quantileMsg + "-0.25");
  EXPECT_THROW_MSG(d.complQuantile(1.5), tabulon::Error, quantileMsg + "-0.5");

  // R 4.2 qt(p, ν). Relative 1e-13.
  struct Row {
    double ndf, p, x;
  };
  const Row rows[] = {
      {5, 0.001, -5.8934295313560101},  {5, 0.3, -0.55942964446936105},
      {5, 0.975, 2.5705818356363137},   {0.7, 0.001, -3637.0146301057775},
      {0.7, 0.975, 36.611415031588322}, {1, 0.1, -3.077683537175254},
      {1, 0.975, 12.706204736174694},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.ndf << " " << r.p);
    const StudentT e = studentT(r.ndf);
    EXPECT_REL(r.x, e.quantile(r.p), 1e-13);
    EXPECT_BITS(e.quantile(1.0 - r.p), e.complQuantile(r.p));
  }
}

// Where x² overflows (or ν/(ν + x²) falls below the normal doubles) the
// tail and the density are taken in logarithms instead of collapsing to 0
// and −∞; the quantile likewise where its root underflows. mpmath, 40
// digits: ½·I_{ν/(ν+x²)}(ν/2, ½), ln of the density, −1/(π·1e-300).
TEST(StudentT, FarTailsWhereTheSquareOverflows) {
  const StudentT c = studentT(1.0);
  EXPECT_REL(3.1830988618379067154e-301, c.cumulative(-1e300), 1e-13);
  EXPECT_REL(3.1830988618379067154e-301, c.complCumulative(1e300), 1e-13);
  EXPECT_BITS(1.0, c.cumulative(1e300));
  EXPECT_REL(-1382.6957856822768106, c.logDensity(-1e300), 1e-15);
  EXPECT_REL(-3.1830988618379067154e299, c.quantile(1e-300), 1e-13);
  const StudentT d = studentT(3.5);
  EXPECT_REL(-2070.4973406067860396, d.logDensity(1e200), 1e-15);
  // 1.78e-700 and 6.2e-720: below the doubles.
  EXPECT_BITS(0.0, d.cumulative(-1e200));
  EXPECT_BITS(0.0, d.density(1e160));
}

// Below 2^-1021 degrees of freedom ν/2 is subnormal, or 0 at ν = 2^-1074,
// and the formulas' beta functions have lost their digits; the limits as
// ν → 0 hold there to the last bit. The mass sits beyond |x| ~ e^(1/ν):
// mpmath (60 digits, the density integrated in u = asinh(x/√ν)) gives
// P(0 < T < 1) = 9.2e-322 and P(0 < T < 1e300) = 2.6e-321 at ν = 2^-1074,
// so the cumulative function is 1/2 at every finite x. The densities are
// mpmath's ln Γ((ν + 1)/2) − ln Γ(ν/2) − ln(νπ)/2 − (ν + 1)/2·ln(1 + x²/ν),
// the entropy its digamma formula: 2.0e323, beyond the doubles.
TEST(StudentT, SubnormalDegreesOfFreedom) {
  const StudentT d = studentT(0x1p-1074);
  EXPECT_EQ(d, tabulon::text::read<StudentT>(tabulon::text::show(d)));
  for (double x : {-1e300, -1.0, -0.0, 0.0, 5e-324, 1.0, 1e300}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(0.5, d.cumulative(x));
    EXPECT_BITS(0.5, d.complCumulative(x));
  }
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(1.0, d.complCumulative(-inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  // A NaN argument is refused for itself, not for the shape ν/2 = 0.
  for (const auto& f : {&StudentT::cumulative, &StudentT::complCumulative}) {
    try {
      (d.*f)(nan);
      ADD_FAILURE() << "no error for a NaN argument";
    } catch (const tabulon::Error& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("got NaN")) << e.what();
    }
  }
  // √ν/2 at 0: exactly 2^-538.
  EXPECT_BITS(0x1p-538, d.density(0.0));
  EXPECT_BITS(0x1p-538, d.density(-1e-170));
  EXPECT_BITS(0.0, d.density(inf));
  EXPECT_REL(-372.91318314125057647, d.logDensity(0.0), 1e-15);
  EXPECT_REL(-372.91318314125057648, d.logDensity(1e-170), 1e-15);
  EXPECT_REL(-745.13321910194120762, d.logDensity(-1.0), 1e-15);
  EXPECT_REL(-1435.9087470001549128, d.logDensity(-1e300), 1e-15);
  EXPECT_BITS(-inf, d.logDensity(-inf));
  // Every quantile but the median overflows.
  EXPECT_BITS(0.0, d.quantile(0.5));
  EXPECT_BITS(0.0, d.complQuantile(0.5));
  EXPECT_BITS(-inf, d.quantile(0.0));
  EXPECT_BITS(-inf, d.quantile(0.3));
  EXPECT_BITS(inf, d.quantile(0.5 + 0x1p-53));
  EXPECT_BITS(inf, d.complQuantile(0.3));
  EXPECT_THROW_MSG(d.quantile(1.5), tabulon::Error, quantileMsg + "1.5");
  ScriptedGen g{std::uint64_t{1} << 63, std::uint64_t{1} << 62};
  EXPECT_BITS(0.0, d.genContVar(g));
  EXPECT_BITS(-inf, d.genContVar(g));
  EXPECT_BITS(inf, d.entropy());

  // At ν = 3·2^-1074, ν/2 rounds to 2^-1073, a third too large, and 1e-161²
  // is subnormal; neither reaches the density (mpmath, 60 digits).
  const StudentT e = studentT(0x3p-1074);
  EXPECT_REL(1.9249655435382081356e-162, e.density(0.0), 1e-15);
  EXPECT_REL(6.9161343359616394272e-163, e.density(1e-161), 1e-15);
  EXPECT_REL(-372.36387699691652162, e.logDensity(0.0), 1e-15);
  // The entropy is 1/ν to the last bit (mpmath at ν = 2^-1022:
  // 4.4942328371557897693e307).
  EXPECT_BITS(0x1p1022, studentT(0x1p-1022).entropy());
}

// Just above, the formulas hold with two guards. The density is e^(…)/√ν,
// and with √ν < 1 the density may stay among the normal doubles where e^(…)
// has left them (mpmath: 5e-301 and 1.6666666666666667e-301 at ν = 1e-300).
// The quantile's root may fall below them where the inverse does not find
// it: at p = 0.5 − 2^-54 the quantile lies beyond the doubles for these ν
// (mpmath: P(0 < T < DBL_MAX) = 3.7e-18 at ν = 1e-20, 5.3e-298 at 1e-300,
// both below 2^-54).
TEST(StudentT, TinyDegreesOfFreedom) {
  const StudentT d = studentT(1e-300);
  EXPECT_REL(5e-301, d.density(-1.0), 1e-13);
  EXPECT_REL(1.6666666666666667e-301, d.density(3.0), 1e-13);
  for (double ndf : {0x1p-1021, 1e-300, 1e-20}) {
    SCOPED_TRACE(ndf);
    const StudentT t = studentT(ndf);
    EXPECT_BITS(-inf, t.quantile(0.5 - 0x1p-54));
    EXPECT_BITS(inf, t.quantile(0.5 + 0x1p-53));
    EXPECT_BITS(0.0, t.quantile(0.5));
  }
}

// At ν from 1e-17 to 1e-15 the quantile next to the median has a root far
// from the one the inverse's own iteration settles on (2.236e-9 at ν =
// 1e-17, off by a factor 47000). Roots by mpmath at 50 digits: quadrature of
// u^(−1/2)·(1 − u)^(ν/2 − 1)/B(½, ν/2) up to t²/(ν + t²), solved for ½·I =
// 2^−54. Relative 1e-13.
TEST(StudentT, QuantileBesideTheMedianAtTinyDegreesOfFreedom) {
  struct Row {
    double ndf, q;
  };
  for (const Row& r :
       {Row{1e-17, -1.0485939242559248662e-4}, Row{1e-15, -3.5180503087897051201e-9}}) {
    SCOPED_TRACE(r.ndf);
    const StudentT t = studentT(r.ndf);
    EXPECT_REL(r.q, t.quantile(0.5 - 0x1p-54), 1e-13);
  }
}

// At small ν a quantile beyond √(ν/2^-1022) comes from the tail's leading
// term in logarithms, r = √ν·e^(−(ln p2 + ln(a·B(a, ½)))/(2a)) with a = ν/2
// and p2 = 2p; there ln a and ln B(a, ½) cancel to about 2a·ln 2, and their
// rounding, divided by a, moved r by 2e-3 at ν = 1e-12 and by a factor of
// 10^14 at ν = 4e-17. mpmath, 80 digits, the same form with the exact beta
// function (the next term of the tail is below 1e-300 beside it). The
// tolerance is the rounding of ln r (≈ 700) carried through exp.
TEST(StudentT, FarQuantilesAtSmallDegreesOfFreedom) {
  struct Row {
    double ndf, p, q;
  };
  const Row rows[] = {
      {4e-17, 0.49999999999999, -2.9763224109468005316e+208},
      {1e-15, 0.49999999999975, -2.3201468417306226387e+209},
      {1e-12, 0.49999999965, -5.0708922240837111743e+297},
      {1e-08, 0.4999965, -5.0835999170795614917e+299},
      {1e-05, 0.4975, -7.7785243888859853617e+214},
      {1e-04, 0.475, -2.9035878751315156918e+220},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.ndf << ", " << r.p);
    EXPECT_REL(r.q, studentT(r.ndf).quantile(r.p), 3e-13);
  }
}

// Far out at small ν the tail is its leading term t^a/(a·B(a, ½))/2, t =
// ν/(ν + x²), a = ν/2, taken in logarithms; ln a and ln B(a, ½) cancel to
// about 2a·ln 2, and their rounding put up to 24 ulps on values near ½.
// mpmath, 60 digits, t^a·₂F₁(a, ½; a + 1; t)/(2a·B(a, ½)).
TEST(StudentT, FarTailAtSmallDegreesOfFreedom) {
  struct Row {
    double ndf, x, tail;
  };
  const Row rows[] = {
      {1e-15, -1e300, 0.49999999999964563097},
      {1e-12, -1e300, 0.49999999964735790731},
      {1e-08, -1e200, 0.49999764790300164148},
      {1e-04, -1e160, 0.48165924781985067459},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.ndf << ", " << r.x);
    EXPECT_REL(r.tail, studentT(r.ndf).cumulative(r.x), 3e-16);
    EXPECT_REL(r.tail, studentT(r.ndf).complCumulative(-r.x), 3e-16);
  }
}

// Where x² < ν the ratio ν/(ν + x²) has lost digits (all of them once x² <
// ν·2^-53), and x²/(ν + x²) gives the same tail; the quantile's ratio is
// formed from the root w = 1 − x beside the median. mpmath, 500 bits, at the
// exact doubles: (1 − betainc(1/2, ν/2, 0, x²/(ν + x²), regularized=True))/2
// for x < 0, the density from loggamma and log1p(x²/ν), and findroot on
// that cumulative function for the quantile.
TEST(StudentT, LargeDegreesOfFreedomAndTheMedian) {
  struct Cumulative {
    double ndf, x, lower;
  };
  const Cumulative cumulatives[] = {
      {1e16, -0.5244005127080407, 0.30000000000000004},
      {1e12, -0.5244005127080407, 0.30000000000005816},
      {1e100, -3, 0.0013498980316300946},
      {1e8, -1e-3, 0.4996010577870863},
  };
  for (const Cumulative& r : cumulatives) {
    SCOPED_TRACE(::testing::Message() << r.ndf << " " << r.x);
    const StudentT d = studentT(r.ndf);
    EXPECT_REL(r.lower, d.cumulative(r.x), 1e-14);
    EXPECT_REL(r.lower, d.complCumulative(-r.x), 1e-14);
    EXPECT_REL(1.0 - r.lower, d.complCumulative(r.x), 1e-14);
  }
  struct Quantile {
    double ndf, p, x;
  };
  const Quantile quantiles[] = {
      {1e16, 0.3, -0.5244005127080408},        {1000, 0.500005, 1.2536275050080075e-05},
      {1e8, 0.975, 1.9599640082627665},        {30, 0.975, 2.0422724563012378},
      {0.5, 0.5000001, 3.708149352651193e-07},
  };
  for (const Quantile& r : quantiles) {
    SCOPED_TRACE(::testing::Message() << r.ndf << " " << r.p);
    EXPECT_REL(r.x, studentT(r.ndf).quantile(r.p), 1e-13);
  }
  const StudentT wide = studentT(1e15);
  EXPECT_REL(0.24197072451914323, wide.density(1.0), 1e-13);
  EXPECT_REL(-1.4189385332046733, wide.logDensity(1.0), 1e-13);
}

TEST(StudentT, Moments) {
  EXPECT_FALSE(tabulon::distribution::maybeMean(studentT(1.0)));
  EXPECT_FALSE(tabulon::distribution::maybeVariance(studentT(1.0)));
  EXPECT_FALSE(tabulon::distribution::maybeStdDev(studentT(1.0)));
  EXPECT_BITS(0.0, *tabulon::distribution::maybeMean(studentT(2.0)));
  EXPECT_FALSE(tabulon::distribution::maybeVariance(studentT(2.0)));
  EXPECT_FALSE(tabulon::distribution::maybeStdDev(studentT(2.0)));
  EXPECT_BITS(3.0, *tabulon::distribution::maybeVariance(studentT(3.0)));
  EXPECT_BITS(std::sqrt(3.0), *tabulon::distribution::maybeStdDev(studentT(3.0)));
  EXPECT_BITS(5.0 / 3.0, *tabulon::distribution::maybeVariance(studentT(5.0)));
}

// R 4.2: (ν + 1)/2·(ψ((ν + 1)/2) − ψ(ν/2)) + ln √ν + lbeta(ν/2, 1/2) with R's
// digamma; numerical integration of −f ln f agrees to 1e-14. Relative 1e-13.
TEST(StudentT, Entropy) {
  struct Row {
    double ndf, h;
  };
  const Row rows[] = {
      {1, 2.5310242469692912},
      {5, 1.6275026724143964},
      {0.7, 3.0204438120891606},
      {100, 1.4289633653182525},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ndf);
    const StudentT d = studentT(r.ndf);
    EXPECT_REL(r.h, d.entropy(), 1e-13);
    EXPECT_BITS(d.entropy(), *tabulon::distribution::maybeEntropy(d));
  }
}

// ν = +∞ is the standard normal distribution. R 4.2 pnorm, dnorm, qnorm and
// 0.5·log(2πe). Relative 1e-15 (1e-14 for quantiles).
TEST(StudentT, InfiniteDegreesOfFreedomGiveTheNormalLimit) {
  const StudentT d = studentT(inf);
  struct Row {
    double x, lower, upper, density;
  };
  const Row rows[] = {
      {-3, 0.0013498980316300946, 0.9986501019683699, 0.0044318484119380075},
      {0.25, 0.5987063256829237, 0.4012936743170763, 0.38666811680284924},
      {2.5, 0.99379033467422384, 0.0062096653257761349, 0.01752830049356854},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_REL(r.lower, d.cumulative(r.x), 1e-15);
    EXPECT_REL(r.upper, d.complCumulative(r.x), 1e-15);
    EXPECT_REL(r.density, d.density(r.x), 1e-15);
    EXPECT_REL(std::log(r.density), d.logDensity(r.x), 1e-15);
  }
  EXPECT_BITS(0.5, d.cumulative(0.0));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  EXPECT_REL(-3.0902323061678132, d.quantile(0.001), 1e-14);
  EXPECT_REL(-0.52440051270804067, d.quantile(0.3), 1e-14);
  EXPECT_REL(1.9599639845400536, d.quantile(0.975), 1e-14);
  EXPECT_REL(1.9599639845400536, d.complQuantile(0.025), 1e-14);
  EXPECT_BITS(0.0, d.quantile(0.5));
  EXPECT_BITS(-inf, d.quantile(0.0));
  EXPECT_BITS(inf, d.quantile(1.0));
  EXPECT_THROW_MSG(d.quantile(1.5), tabulon::Error, quantileMsg + "1.5");
  EXPECT_BITS(0.0, *tabulon::distribution::maybeMean(d));
  EXPECT_BITS(1.0, *tabulon::distribution::maybeVariance(d));
  EXPECT_BITS(1.0, *tabulon::distribution::maybeStdDev(d));
  EXPECT_REL(1.4189385332046727, d.entropy(), 1e-15);
  EXPECT_BITS(d.entropy(), *tabulon::distribution::maybeEntropy(d));
  ScriptedGen g{std::uint64_t{1} << 62};
  EXPECT_BITS(d.quantile(0.25), d.genContVar(g));
  // The very values of the standard normal record.
  const auto& n = td::normal::standard();
  for (double x : {-40.0, -3.0, 0.25, 9.0, inf}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(n.cumulative(x), d.cumulative(x));
    EXPECT_BITS(n.complCumulative(x), d.complCumulative(x));
    EXPECT_BITS(n.density(x), d.density(x));
    EXPECT_BITS(n.logDensity(x), d.logDensity(x));
  }
  for (double p : {1e-300, 0.3, 0.975}) {
    SCOPED_TRACE(p);
    EXPECT_BITS(n.quantile(p), d.quantile(p));
    // As at every ν, the complement is the quantile of 1 − p.
    EXPECT_BITS(n.quantile(1.0 - p), d.complQuantile(p));
  }
  EXPECT_BITS(n.entropy(), d.entropy());
  // Through the transform as well.
  const LinearTransform<StudentT> t = studentTUnstandardized(inf, 1.0, 2.0);
  EXPECT_BITS(n.cumulative(0.5), t.cumulative(2.0));
  EXPECT_BITS(n.entropy() + std::log(2.0), t.entropy());
}

TEST(StudentT, DrawInvertsTheQuantileAtOneWord) {
  const StudentT d = studentT(5.0);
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

TEST(StudentT, Unstandardized) {
  const LinearTransform<StudentT> t = studentTUnstandardized(5.0, 1.0, 2.0);
  EXPECT_BITS(1.0, t.linTransLocation());
  EXPECT_BITS(2.0, t.linTransScale());
  EXPECT_EQ(t.linTransDistr(), studentT(5.0));
  EXPECT_BITS(studentT(5.0).cumulative(0.5), t.cumulative(2.0));
  EXPECT_BITS(1.0, *tabulon::distribution::maybeMean(t));

  EXPECT_THROW_MSG(studentTUnstandardized(5.0, 1.0, 0.0), tabulon::Error, sigmaMsg + "0.0");
  EXPECT_THROW_MSG(studentTUnstandardized(5.0, 1.0, -1.5), tabulon::Error, sigmaMsg + "-1.5");
  EXPECT_THROW_MSG(studentTUnstandardized(5.0, 1.0, nan), tabulon::Error, sigmaMsg + "NaN");
  // Degrees of freedom are checked at once, after sigma.
  EXPECT_THROW_MSG(studentTUnstandardized(0.0, 1.0, 2.0), tabulon::Error, dofMsg);
  EXPECT_THROW_MSG(studentTUnstandardized(nan, 1.0, 2.0), tabulon::Error, dofMsg);
  EXPECT_THROW_MSG(studentTUnstandardized(0.0, 1.0, 0.0), tabulon::Error, sigmaMsg + "0.0");
  // The location is not checked.
  EXPECT_BITS(nan, studentTUnstandardized(5.0, nan, 2.0).linTransLocation());
}

TEST(StudentT, TextForm) {
  EXPECT_EQ(tabulon::text::show(studentT(5.0)), "studentT 5.0");
  EXPECT_EQ(tabulon::text::show(studentT(5.0), 11), "(studentT 5.0)");
  EXPECT_EQ(tabulon::text::read<StudentT>("studentT 5.0"), studentT(5.0));
  EXPECT_EQ(tabulon::text::read<StudentT>("((studentT 5.0))"), studentT(5.0));
  EXPECT_EQ(tabulon::text::read<StudentT>("( studentT 5.0 )"), studentT(5.0));
  EXPECT_TRUE(tabulon::text::readPrefix<StudentT>("((studentT 5.0))", 11));
  EXPECT_FALSE(tabulon::text::readPrefix<StudentT>("studentT 5.0", 11));
  EXPECT_FALSE(tabulon::text::read<StudentT>("studentT 0.0"));
  EXPECT_FALSE(tabulon::text::read<StudentT>("studentT (-1.0)"));
  EXPECT_FALSE(tabulon::text::read<StudentT>("StudentT 5.0"));
  EXPECT_FALSE(tabulon::text::read<StudentT>("studentTx 5.0"));
  const std::string infText = tabulon::text::show(studentT(inf));
  EXPECT_EQ(tabulon::text::read<StudentT>(infText), studentT(inf));
}

TEST(StudentT, JsonForm) {
  const nlohmann::json j = tabulon::json::toJson(studentT(5.0));
  EXPECT_EQ(j, nlohmann::json::parse(R"({"studentTndf": 5.0})"));
  EXPECT_EQ(tabulon::json::fromJson<StudentT>(j).value(), studentT(5.0));
  EXPECT_EQ(tabulon::json::fromJson<StudentT>(tabulon::json::toJson(studentT(inf))).value(),
            studentT(inf));

  auto zero = tabulon::json::fromJson<StudentT>(nlohmann::json::parse(R"({"studentTndf": 0})"));
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error().message(), dofMsg);
  auto array = tabulon::json::fromJson<StudentT>(nlohmann::json::parse("[5]"));
  ASSERT_FALSE(array);
  EXPECT_EQ(array.error().message(), "empty");
  auto missing = tabulon::json::fromJson<StudentT>(nlohmann::json::parse(R"({"ndf": 5})"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("studentTndf"), std::string::npos);
  EXPECT_FALSE(tabulon::json::fromJson<StudentT>(nlohmann::json::parse(R"({"studentTndf": "5"})")));
}

TEST(StudentT, BinaryForm) {
  const std::vector<std::uint8_t> bytes = tabulon::binary::encode(studentT(5.0));
  EXPECT_EQ(bytes, tabulon::binary::encode(5.0));
  EXPECT_EQ(tabulon::binary::decode<StudentT>(bytes).value(), studentT(5.0));
  EXPECT_EQ(tabulon::binary::decode<StudentT>(tabulon::binary::encode(studentT(inf))).value(),
            studentT(inf));
  for (double ndf : {0.0, -2.0, nan}) {
    SCOPED_TRACE(ndf);
    auto r = tabulon::binary::decode<StudentT>(tabulon::binary::encode(ndf));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, dofMsg);
  }
  EXPECT_FALSE(
      tabulon::binary::decode<StudentT>(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));
}

// Tail quantiles within 4 ulps of the exact root (mpmath: the root of the
// regularised incomplete beta at 60 digits, at the double p), where the
// complemented inverse once solved on 1 − q and lost q's last bits, the
// closed forms at 1 and 2 degrees of freedom and from 2e6 on, and below 1
// degree of freedom far in the tail (the leading term's root e^E, E near
// 700, whose own ulp and ln p's, divided by ν, were hundreds of ulps).
TEST(StudentT, QuantileWithinUlpsOfTheExactRoot) {
  struct Case {
    double ndf, p, exact;
  };
  const std::vector<Case> cases = {
      {35.0, 6e-7, -5.8546622672668395416},
      {40.0, 1e-6, -5.5539697518150394205},
      {30.0, 5e-6, -5.2994513421537919344},
      {100.0, 3e-5, -4.1910828626234215621},
      {1.0, 1e-300, -3.1830988618379066356e299},
      {1.0, 0.3, -0.72654252800536093919},
      {1.0, 0.9, 3.0776835371752541331},
      {2.0, 1e-300, -7.0710678118654751554e149},
      {2.0, 0.7, 0.61721339984836747789},
      {0.9490972398217964, 1.0827692698162997e-267, -5.69732455713615541241478613783e280},
      {0.9268841630796523, 1.5640892393972483e-160, -7.40723519920772418228085624865e171},
      {0.925453147346608, 7.687108815144863e-203, -7.10955416679885049740211204553e217},
      {0.7, 1e-150, -3.63701469069685320313962207814e213},
      {2e6, 1e-300, -37.0534576749896989160425815875},
      {1e8, 0.01, -2.3263479113315841106936299052},
      {3e9, 0.999999999, 5.99780703808172511627122438323},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    const double x = studentT(c.ndf).quantile(c.p);
    const double ulp = std::nextafter(std::fabs(c.exact), inf) - std::fabs(c.exact);
    EXPECT_LE(std::fabs(x - c.exact), 4.0 * ulp) << c.ndf << " " << x;
  }
}

// Many degrees of freedom, bulk to the far tails on both sides, where the
// expansion about the normal law serves (and, at 1000 beyond x = 7.5 and at
// 3000, the ratio beyond its reach). References: mpmath, I_y(ν/2, ½)/2 at
// y = ν/(ν + x²) by betainc at 60 + log10 ν digits; at 1e300 the normal law
// (ncdf), whose 1/ν term is below 1e-290 of it.
TEST(StudentT, ManyDegreesOfFreedomBothTails) {
  struct Case {
    double ndf, x, lower, upper;
  };
  const std::vector<Case> cases = {
      {100, 0.5, 0.69091321708455671401, 0.30908678291544328599},
      {100, -0.9, 0.1851412444216402532, 0.8148587555783597468},
      {250, 2.5, 0.99346955858746693693, 0.0065304414125330630672},
      {1000, -7.5, 7.028646730605793787e-14, 0.99999999999992971353},
      {1000, 3.0, 0.99861664547788090377, 0.0013833545221190962321},
      {3000, -12.0, 9.7047850171100855508e-33, 1.0},
      {1e4, 24.0, 1.0, 4.2158717422176760306e-124},
      {5e4, -37.0, 5.7620697662139045259e-296, 1.0},
      {1e5, 1.5, 0.93319122023858470067, 0.066808779761415299327},
      {1e5, -37.5, 6.2152839039688353236e-306, 1.0},
      {1e6, 0.001, 0.50039894211417545509, 0.49960105788582454491},
      {1e8, -30.0, 4.9166821429416324936e-198, 1.0},
      {1e8, 6.0, 0.99999999901340898284, 9.8659101715764352714e-10},
      {1e12, -37.0, 5.7255739091035070955e-300, 1.0},
      {1e20, 20.0, 1.0, 2.753624118606234802e-89},
      {1e300, -37.0, 5.7255712225245768227e-300, 1.0},
      {1e300, 2.0, 0.9772498680518207928, 0.0227501319481792072},
      {1e300, 1e-150, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ndf);
    SCOPED_TRACE(c.x);
    const StudentT t = studentT(c.ndf);
    EXPECT_NEAR(t.cumulative(c.x), c.lower, 1e-13 * c.lower);
    EXPECT_NEAR(t.complCumulative(c.x), c.upper, 1e-13 * c.upper);
  }
}

}  // namespace
