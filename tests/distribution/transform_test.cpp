/*
 * Checks a wrapper that turns a distribution of z into the distribution of l + s·z: arguments are
 * standardised with z = (x − l)/s, the wrapped distribution is asked once, and its answer is
 * mapped back. Compile-time assertions fix which interfaces the wrapper exposes, a recording fake
 * fixes which wrapped method each operation calls, and real distributions then check the numbers,
 * including negative and zero scales. The later tests cover the free helpers, equality, and the
 * text, JSON and binary forms. Many comparisons are bit-exact, so a mathematically equal
 * rearrangement of a formula can still fail here.
 */
#include "tabulon/distribution/transform.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "scripted_gen.hpp"
#include "tabulon/distribution/beta.hpp"
#include "tabulon/distribution/exponential.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/distribution/student_t.hpp"
#include "tabulon/distribution/uniform.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using tabulon::testing::ScriptedGen;
using td::beta::betaDistr;
using td::beta::BetaDistribution;
using td::student_t::StudentT;
using td::student_t::studentT;
using td::transform::fmap;
using td::transform::LinearTransform;
using td::transform::linTransFixedPoint;
using td::transform::scaleAround;
using td::uniform::uniformDistr;
using td::uniform::UniformDistribution;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Records every call it receives; the values are arbitrary but distinct.
struct Calls {
  // The two vectors run in parallel: entry i of both describes the same call.
  std::vector<std::string> names;
  std::vector<double> args;
};
// Holds a pointer so that its const methods can still log, and so that the copy stored inside a
// transform writes to the test's own Calls object. That object must outlive the transform.
struct Recording {
  Calls* calls;
  double note(const char* name, double x) const {
    calls->names.push_back(name);
    calls->args.push_back(x);
    // A quarter is an exact binary fraction, so mapping it back as 1 + 4·0.25 = 2 involves no
    // rounding and the expected values can be compared bit for bit.
    return 0.25;
  }
  double cumulative(double x) const { return note("cumulative", x); }
  double complCumulative(double x) const { return note("complCumulative", x); }
  double density(double x) const { return note("density", x); }
  double logDensity(double x) const { return note("logDensity", x); }
  double quantile(double p) const { return note("quantile", p); }
  double complQuantile(double p) const { return note("complQuantile", p); }
  // Methods without an argument log 0 as a placeholder, which the expected rows repeat.
  std::optional<double> maybeMean() const { return note("maybeMean", 0); }
  double mean() const { return note("mean", 0); }
  std::optional<double> maybeVariance() const { return note("maybeVariance", 0); }
  std::optional<double> maybeStdDev() const { return note("maybeStdDev", 0); }
  double variance() const { return note("variance", 0); }
  double stdDev() const { return note("stdDev", 0); }
  std::optional<double> maybeEntropy() const { return note("maybeEntropy", 0); }
  double entropy() const { return note("entropy", 0); }
  template <class G>
  double genContVar(G& g) const {
    // Takes one word from the generator and ignores its value, so that a test can count how much
    // randomness the transform consumes.
    g.uniformWord64();
    return note("genContVar", 0);
  }
};

// A discrete distribution: P(0) = P(1) = 1/2.
struct Coin {
  // Right-continuous steps: 0 below 0, 0.5 on [0, 1), and 1 from 1 upwards.
  double cumulative(double x) const { return x < 0 ? 0.0 : x < 1 ? 0.5 : 1.0; }
  double probability(std::int64_t k) const { return k == 0 || k == 1 ? 0.5 : 0.0; }
  std::optional<double> maybeMean() const { return 0.5; }
  double mean() const { return 0.5; }
  std::optional<double> maybeVariance() const { return 0.25; }
  double variance() const { return 0.25; }
  std::optional<double> maybeEntropy() const { return std::log(2.0); }
  double entropy() const { return std::log(2.0); }
  template <class G>
  double genContVar(G& g) const {
    // The top bit of the word decides the toss: words below 2⁶³ give 0, the others give 1.
    return static_cast<double>(g.uniformWord64() >> 63);
  }
  template <class G>
  std::int64_t genDiscreteVar(G& g) const {
    return static_cast<std::int64_t>(g.uniformWord64() >> 63);
  }
  // Ignores the sample. It is there so that Coin itself satisfies FromSample, which gives meaning
  // to the later assertion that its transform does not.
  static std::optional<Coin> fromSample(tabulon::Sample) { return Coin{}; }
};

// Only the two cumulative functions.
struct Bare {
  double cumulative(double x) const { return x; }
};

// The transform offers exactly the interfaces of the wrapped type.
using TR = LinearTransform<Recording>;
static_assert(td::ContDistr<TR> && td::Variance<TR> && td::Entropy<TR> && td::ContGen<TR>);
using TT = LinearTransform<StudentT>;
// A Student t has a mean and a variance only for enough degrees of freedom, so the wrapper may
// offer just the optional forms and must not invent the unconditional ones.
static_assert(td::ContDistr<TT> && td::MaybeVariance<TT> && td::Entropy<TT> && td::ContGen<TT>);
static_assert(!td::Mean<TT> && !td::Variance<TT>);
using TC = LinearTransform<Coin>;
// Establishes first that Coin has the discrete and sample-fitting interfaces; otherwise the
// negative assertions on its transform would hold trivially.
static_assert(td::DiscreteDistr<Coin> && td::DiscreteGen<Coin> && td::FromSample<Coin>);
static_assert(td::Variance<TC> && td::Entropy<TC> && td::ContGen<TC>);
// Scaled and shifted values need not be integers: with l = 0 and s = 0.5 the outcome 1 becomes
// 0.5. The integer-valued interfaces are therefore dropped even though the wrapped type has them.
static_assert(!td::DiscreteDistr<TC> && !td::DiscreteGen<TC> && !td::ContDistr<TC>);
static_assert(!td::FromSample<TC>);
using TB = LinearTransform<Bare>;
// A wrapped cumulative is enough for this, because the transform derives its own complement from
// it.
static_assert(td::Distribution<TB>);
static_assert(!td::ContDistr<TB> && !td::MaybeMean<TB> && !td::MaybeEntropy<TB> &&
              !td::ContGen<TB>);
// Asking the question must compile and answer false, so the wrapper's members have to be
// constrained rather than fail hard when the wrapped type is no distribution.
static_assert(!td::Distribution<LinearTransform<int>>);

// The rows are built in a braced list, whose elements are evaluated from left to right, so the log
// comes out in row order. An operation that made a second wrapped call would shift all later
// entries. Note the second row: the complement asks for cumulative, not for complCumulative.
TEST(LinearTransform, EachOperationMakesOneCallOfTheWrappedDistribution) {
  Calls calls;
  const TR t(1.0, 4.0, Recording{&calls});
  ScriptedGen g{7};
  struct Row {
    const char* name;
    double result;
    double arg;
  };
  // z = (x − l)/s = (3 − 1)/4 = 0.5; probabilities pass unchanged.
  const Row rows[] = {
      {"cumulative", t.cumulative(3.0), 0.5},
      {"cumulative", t.complCumulative(3.0), 0.5},
      {"density", t.density(3.0), 0.5},
      {"logDensity", t.logDensity(3.0), 0.5},
      {"quantile", t.quantile(0.125), 0.125},
      {"complQuantile", t.complQuantile(0.125), 0.125},
      {"maybeMean", *tabulon::distribution::maybeMean(t), 0},
      {"mean", t.mean(), 0},
      {"maybeVariance", *tabulon::distribution::maybeVariance(t), 0},
      {"maybeStdDev", *tabulon::distribution::maybeStdDev(t), 0},
      {"variance", t.variance(), 0},
      {"stdDev", t.stdDev(), 0},
      {"maybeEntropy", *tabulon::distribution::maybeEntropy(t), 0},
      {"entropy", t.entropy(), 0},
      {"genContVar", t.genContVar(g), 0},
  };
  // Fatal on mismatch, since the loop below indexes the log by row number.
  ASSERT_EQ(calls.names.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls.names[i], rows[i].name);
    EXPECT_BITS(rows[i].arg, calls.args[i]);
  }
  // The wrapped results (all 0.25) mapped back.
  const double v[] = {0.25,
                      0.75,
                      0.0625,
                      0.25 - std::log(4.0),
                      2.0,
                      2.0,
                      2.0,
                      2.0,
                      0.25 * 16.0,
                      0.25 * 4.0,
                      16.0 * 0.25,
                      4.0 * 0.25,
                      0.25 + std::log(4.0),
                      0.25 + std::log(4.0),
                      2.0};
  // With l = 1 and s = 4: locations map to 1 + 4·0.25 = 2, the density to 0.25/4 = 0.0625, the
  // variance to 0.25·16 = 4 and the standard deviation to 0.25·4 = 1. The log density loses ln 4
  // while the entropy gains it.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_BITS(v[i], rows[i].result);
  }
  // One word drawn and none left over: the transform adds no draws of its own to the wrapped
  // generator's.
  EXPECT_EQ(g.draws64(), 1u);
  EXPECT_EQ(g.remaining(), 0u);
}

// The fake exposes the z it was handed. Multiplying by a precomputed 1/7 would round once more
// than dividing by 7, and the last check proves that these inputs can tell the two apart.
TEST(LinearTransform, StandardisesByOneDivision) {
  Calls calls;
  const TR t(0.1, 7.0, Recording{&calls});
  t.cumulative(0.7);
  EXPECT_BITS((0.7 - 0.1) / 7.0, calls.args[0]);
  EXPECT_NE((0.7 - 0.1) / 7.0, (0.7 - 0.1) * (1.0 / 7.0));  // the distinction matters here
}

TEST(LinearTransform, IdentityMatchesTheWrappedDistributionButForTheComplement) {
  const StudentT d = studentT(5.0);
  const TT t(0.0, 1.0, d);
  for (double x : {-3.0, 0.0, 0.25, 2.5}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(d.cumulative(x), t.cumulative(x));
    EXPECT_BITS(d.density(x), t.density(x));
    EXPECT_BITS(d.logDensity(x), t.logDensity(x));
  }
  for (double p : {0.0, 0.1, 0.5, 0.975, 1.0}) {
    SCOPED_TRACE(p);
    EXPECT_BITS(d.quantile(p), t.quantile(p));
    EXPECT_BITS(d.complQuantile(p), t.complQuantile(p));
  }
  // Five degrees of freedom give a finite variance, so both optionals hold a value and may be
  // dereferenced.
  EXPECT_BITS(*tabulon::distribution::maybeVariance(d), *tabulon::distribution::maybeVariance(t));
  EXPECT_BITS(d.entropy(), t.entropy());
  // Far in the tail the wrapped cumulative rounds to 1: the transform's
  // complement is then exactly 0, the wrapped one is not.
  EXPECT_BITS(1.0, d.cumulative(1e6));
  EXPECT_GT(d.complCumulative(1e6), 0.0);
  EXPECT_BITS(0.0, t.complCumulative(1e6));
}

// The normal upper tail at 9 is about 1.1e-19, far below the spacing of doubles near 1, so the
// cumulative rounds to 1 and the subtraction leaves 0. Forwarding to the wrapped complement would
// keep the tail and break this test.
TEST(LinearTransform, ComplementIsOneMinusTheWrappedCumulative) {
  const auto& n = td::normal::standard();
  const LinearTransform<td::normal::NormalDistribution> t(0.0, 1.0, n);
  EXPECT_BITS(1.0, n.cumulative(9.0));
  EXPECT_GT(n.complCumulative(9.0), 1e-19);
  EXPECT_BITS(0.0, t.complCumulative(9.0));
  EXPECT_BITS(n.cumulative(9.0), t.cumulative(9.0));
}

// The exponential with rate 1 has mean and variance 1, giving 3 + 2·1 = 5, 1·2² = 4 and a standard
// deviation of 2.
TEST(LinearTransform, ShiftedAndScaledExponential) {
  const LinearTransform<td::exponential::ExponentialDistribution> t(
      3.0, 2.0, td::exponential::exponential(1.0));
  EXPECT_BITS(5.0, t.mean());
  EXPECT_BITS(5.0, *tabulon::distribution::maybeMean(t));
  EXPECT_BITS(4.0, t.variance());
  EXPECT_BITS(2.0, t.stdDev());
  EXPECT_BITS(4.0, *tabulon::distribution::maybeVariance(t));
  EXPECT_BITS(2.0, *tabulon::distribution::maybeStdDev(t));
}

TEST(LinearTransform, ShiftedAndScaledStudentT) {
  const StudentT d = studentT(5.0);
  const TT t(10.0, 2.0, d);
  EXPECT_BITS(10.0, *tabulon::distribution::maybeMean(t));
  EXPECT_BITS((5.0 / 3.0) * 4.0, *tabulon::distribution::maybeVariance(t));
  EXPECT_BITS(std::sqrt(5.0 / 3.0) * 2.0, *tabulon::distribution::maybeStdDev(t));
  // x = 10 is the location, so z = 0; the density is divided by the scale because the same mass is
  // spread twice as wide. Below, x = 12 gives z = (12 − 10)/2 = 1.
  EXPECT_BITS(d.density(0.0) / 2.0, t.density(10.0));
  EXPECT_BITS(d.cumulative(1.0), t.cumulative(12.0));
  EXPECT_BITS(10.0 + 2.0 * d.quantile(0.9), t.quantile(0.9));
  // With one degree of freedom neither moment exists, and the empty optional must come through
  // instead of being mapped to a number.
  const TT cauchy(10.0, 2.0, studentT(1.0));
  EXPECT_FALSE(tabulon::distribution::maybeMean(cauchy));
  EXPECT_FALSE(tabulon::distribution::maybeVariance(cauchy));
  EXPECT_FALSE(tabulon::distribution::maybeStdDev(cauchy));
  // Two degrees of freedom separate the cases: the mean exists, the variance does not, so each
  // optional has to be decided by itself.
  const TT noVariance(10.0, 2.0, studentT(2.0));
  EXPECT_BITS(10.0, *tabulon::distribution::maybeMean(noVariance));
  EXPECT_FALSE(tabulon::distribution::maybeVariance(noVariance));
}

TEST(LinearTransform, MomentsOverAWrappedDistributionWithMeanAndVariance) {
  // Uniform on [0, 2]: mean 1, variance 1/3.
  const LinearTransform<UniformDistribution> t(3.0, 2.0, uniformDistr(0.0, 2.0));
  EXPECT_BITS(5.0, t.mean());
  EXPECT_BITS(5.0, *tabulon::distribution::maybeMean(t));
  EXPECT_BITS(4.0 * (4.0 / 12.0), t.variance());
  EXPECT_BITS(2.0 * (2.0 * 0.2886751345948129), t.stdDev());
  // maybeVariance from the wrapped maybeVariance, not from stdDev.
  const double sd = 2.0 * 0.2886751345948129;
  // Both variances are 4/3 in exact arithmetic but are reached by different roundings: variance()
  // starts from 4/12, this one from the squared standard deviation. The bit comparison shows which
  // wrapped method was used.
  EXPECT_BITS(sd * sd * 4.0, *tabulon::distribution::maybeVariance(t));
  EXPECT_BITS(sd * 2.0, *tabulon::distribution::maybeStdDev(t));
}

TEST(LinearTransform, EntropyOfAContinuousDistributionGrowsWithTheScale) {
  const StudentT d = studentT(5.0);
  // The sign of the scale does not matter, hence the absolute value in the logarithm, and a scale
  // of 0.5 lowers the entropy by ln 2. The location 7 has no influence.
  for (double s : {2.0, -2.0, 0.5}) {
    SCOPED_TRACE(s);
    const TT t(7.0, s, d);
    EXPECT_BITS(d.entropy() + std::log(std::fabs(s)), t.entropy());
    EXPECT_BITS(t.entropy(), *tabulon::distribution::maybeEntropy(t));
  }
  // N(0, 2²) has entropy ½·ln(2πe·4) = 2.1120857137646181 (R 4.2:
  // 0.5*log(2*pi*exp(1)*4)), the standard normal's plus ln 2.
  const auto& n = td::normal::standard();
  const LinearTransform<td::normal::NormalDistribution> wide(0.0, 2.0, n);
  EXPECT_BITS(n.entropy() + std::log(2.0), wide.entropy());
  EXPECT_BITS(wide.entropy(), *tabulon::distribution::maybeEntropy(wide));
  EXPECT_NEAR(2.1120857137646181, wide.entropy(), 1e-15);
  EXPECT_BITS(td::normal::normalDistr(0.0, 2.0).entropy(), wide.entropy());
  // Uniform on [0, 1] scaled by 3 is uniform on an interval of length 3.
  const LinearTransform<UniformDistribution> u(1.0, 3.0, uniformDistr(0.0, 1.0));
  // The unit interval has entropy 0, so only the logarithm of the scale remains.
  EXPECT_BITS(std::log(3.0), u.entropy());
  EXPECT_BITS(uniformDistr(1.0, 4.0).entropy(), u.entropy());
  // A zero scale squeezes everything into one point, and ln 0 gives −∞; a NaN scale simply
  // propagates.
  EXPECT_BITS(-inf, TT(0.0, 0.0, d).entropy());
  EXPECT_BITS(nan, TT(0.0, nan, d).entropy());
  // A discrete distribution's probabilities do not change.
  const TC c(5.0, 3.0, Coin{});
  // The outcomes 0 and 1 move to 5 and 8 but keep probability ½ each, so no ln 3 may be added. The
  // transform has to distinguish a wrapped discrete distribution from a continuous one here.
  EXPECT_BITS(std::log(2.0), c.entropy());
  EXPECT_BITS(std::log(2.0), *tabulon::distribution::maybeEntropy(c));
}

TEST(LinearTransform, NegativeScale) {
  const BetaDistribution d = betaDistr(2.0, 3.0);
  const LinearTransform<BetaDistribution> t(0.0, -1.0, d);
  EXPECT_BITS(d.cumulative(0.3), t.cumulative(-0.3));
  EXPECT_GT(t.cumulative(-0.7), t.cumulative(-0.2));  // falls as x grows
  EXPECT_BITS(-d.density(0.3), t.density(-0.3));
  EXPECT_BITS(nan, t.logDensity(-0.3));
  EXPECT_BITS(-d.quantile(0.2), t.quantile(0.2));
  EXPECT_BITS(-d.stdDev(), t.stdDev());
  EXPECT_BITS(-d.stdDev(), *tabulon::distribution::maybeStdDev(t));
  EXPECT_BITS(d.variance(), t.variance());
  EXPECT_BITS(-d.mean(), t.mean());
  // Two generators with the same script, so that both sides draw the same underlying sample and
  // differ only by the transform.
  ScriptedGen g1{std::uint64_t{1} << 62};
  ScriptedGen g2{std::uint64_t{1} << 62};
  EXPECT_BITS(-d.genContVar(g1), t.genContVar(g2));
}

// Quantiles and samples collapse to 3 + 0·q = 3, which relies on q being finite, as it is for a
// beta distribution on [0, 1]. Cumulatives divide by zero: (4 − 3)/0 is +∞ and (2 − 3)/0 is −∞. At
// x = 3 the quotient would be 0/0, a NaN.
TEST(LinearTransform, ZeroScale) {
  const LinearTransform<BetaDistribution> t(3.0, 0.0, betaDistr(2.0, 3.0));
  EXPECT_BITS(3.0, t.quantile(0.3));
  EXPECT_BITS(3.0, t.complQuantile(0.3));
  EXPECT_BITS(0.0, t.variance());
  EXPECT_BITS(0.0, t.stdDev());
  EXPECT_BITS(1.0, t.cumulative(4.0));  // z = +∞
  EXPECT_BITS(0.0, t.cumulative(2.0));  // z = −∞
  ScriptedGen g{12345};
  EXPECT_BITS(3.0, t.genContVar(g));
}

TEST(LinearTransform, WrappedErrorsPassUnchanged) {
  const TT t(1.0, 2.0, studentT(5.0));
  // The transform does not check p itself, so the message names the wrapped distribution's
  // function.
  EXPECT_THROW_MSG(t.quantile(1.5), tabulon::Error,
                   "Tabulon.Distribution.StudentT.quantile: p must be in [0,1] range. Got: 1.5");
}

// Scaling around x0 sets the location to x0·(1 − s), here 2·(1 − 3) = −4. The fixed point inverts
// this as l/(1 − s) = −4/−2 = 2.
TEST(LinearTransform, ScaleAroundAndFixedPoint) {
  const auto t = scaleAround(2.0, 3.0, studentT(5.0));
  EXPECT_BITS(2.0 * (1.0 - 3.0), t.linTransLocation());
  EXPECT_BITS(3.0, t.linTransScale());
  EXPECT_BITS(2.0, linTransFixedPoint(t));
  EXPECT_EQ(t.linTransDistr(), studentT(5.0));
  const auto one = scaleAround(2.0, 1.0, studentT(5.0));
  EXPECT_BITS(0.0, one.linTransLocation());
  // With scale 1 the divisor is zero. A zero location gives 0/0, NaN, as every point is then
  // fixed; a pure shift has no finite fixed point and gives an infinity with the sign of the
  // location.
  EXPECT_BITS(nan, linTransFixedPoint(one));
  EXPECT_BITS(inf, linTransFixedPoint(TT(3.0, 1.0, studentT(5.0))));
  EXPECT_BITS(-inf, linTransFixedPoint(TT(-3.0, 1.0, studentT(5.0))));
}

TEST(LinearTransform, Fmap) {
  const TT t(0.1, 0.3, studentT(5.0));
  // The function sees only the wrapped distribution and may change its type: five degrees of
  // freedom become a uniform on [0, 5], while location and scale are carried over untouched.
  const auto u = fmap([](const StudentT& d) { return uniformDistr(0.0, d.studentTndf()); }, t);
  static_assert(std::is_same_v<decltype(u), const LinearTransform<UniformDistribution>>);
  EXPECT_BITS(0.1, u.linTransLocation());
  EXPECT_BITS(0.3, u.linTransScale());
  EXPECT_EQ(u.linTransDistr(), uniformDistr(0.0, 5.0));
  const auto same = fmap([](const StudentT&) { return studentT(2.0); }, t);
  EXPECT_EQ(same, TT(0.1, 0.3, studentT(2.0)));
}

TEST(LinearTransform, Equality) {
  EXPECT_EQ(TT(1.0, 2.0, studentT(3.0)), TT(1.0, 2.0, studentT(3.0)));
  EXPECT_NE(TT(1.0, 2.0, studentT(3.0)), TT(1.0, 2.0, studentT(4.0)));
  EXPECT_NE(TT(1.0, 2.0, studentT(3.0)), TT(1.0, -2.0, studentT(3.0)));
  // Equality follows floating-point rules for location and scale, so a transform holding a NaN
  // differs even from itself.
  const TT n(nan, 2.0, studentT(3.0));
  EXPECT_NE(n, n);
  const TT m(1.0, nan, studentT(3.0));
  EXPECT_NE(m, m);
}

TEST(LinearTransform, TextForm) {
  const TT t(1.0, 2.0, studentT(3.0));
  const std::string text =
      "LinearTransform {linTransLocation = 1.0, linTransScale = 2.0, linTransDistr = studentT 3.0}";
  EXPECT_EQ(tabulon::text::show(t), text);
  // Precedence 11 stands for argument position, where the record form is put in parentheses.
  EXPECT_EQ(tabulon::text::show(t, 11), "(" + text + ")");
  EXPECT_EQ(tabulon::text::read<TT>(text), t);
  EXPECT_EQ(tabulon::text::read<TT>("(" + text + ")"), t);
  // The bare form reads in argument position too.
  EXPECT_TRUE(tabulon::text::readPrefix<TT>(text, 11));
  // Negative numbers appear without parentheses inside the record fields, and the reader must
  // accept them that way.
  const TT negative(-1.5, -1.0, studentT(3.0));
  EXPECT_EQ(tabulon::text::show(negative),
            "LinearTransform {linTransLocation = -1.5, linTransScale = -1.0, linTransDistr = "
            "studentT 3.0}");
  EXPECT_EQ(tabulon::text::read<TT>(tabulon::text::show(negative)), negative);
  const TT zero(0.0, 0.0, studentT(3.0));
  EXPECT_EQ(tabulon::text::read<TT>(tabulon::text::show(zero)), zero);
  // Spacing around names and punctuation is free, and the nested distribution may carry its own
  // parentheses.
  EXPECT_EQ(tabulon::text::read<TT>(
                " LinearTransform{ linTransLocation=1.0 ,linTransScale = 2.0,linTransDistr = "
                "(studentT 3.0) } "),
            t);
  // Rejected in turn: fields out of order, a missing scale, a parameter the wrapped type refuses,
  // an extra field, and a constructor name in the wrong case.
  for (const char* bad : {
           "LinearTransform {linTransScale = 2.0, linTransLocation = 1.0, linTransDistr = studentT "
           "3.0}",
           "LinearTransform {linTransLocation = 1.0, linTransDistr = studentT 3.0}",
           "LinearTransform {linTransLocation = 1.0, linTransScale = 2.0, linTransDistr = studentT "
           "0.0}",
           "LinearTransform {linTransLocation = 1.0, linTransScale = 2.0, linTransDistr = studentT "
           "3.0, x = 1.0}",
           "linearTransform {linTransLocation = 1.0, linTransScale = 2.0, linTransDistr = studentT "
           "3.0}",
       }) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tabulon::text::read<TT>(bad));
  }
  const std::vector<TT> xs = {t, negative};
  EXPECT_EQ(tabulon::text::read<std::vector<TT>>(tabulon::text::show(xs)), xs);
}

TEST(LinearTransform, JsonForm) {
  const TT t(10.0, 2.0, studentT(5.0));
  const nlohmann::json j = tabulon::json::toJson(t);
  // The library compares numbers by value across its integer and floating-point types, so the
  // parsed 10 equals the encoded 10.0.
  EXPECT_EQ(
      j,
      nlohmann::json::parse(
          R"({"linTransLocation": 10, "linTransScale": 2, "linTransDistr": {"studentTndf": 5}})"));
  EXPECT_EQ(tabulon::json::fromJson<TT>(j).value(), t);

  const std::string context = "Tabulon.Distribution.Transform.LinearTransform(LinearTransform)";
  // A number, an array and a string all report the same mismatch, with the offending value
  // included in the error.
  for (const char* text : {"3", "[1, 2]", "\"x\""}) {
    SCOPED_TRACE(text);
    const nlohmann::json v = nlohmann::json::parse(text);
    auto r = tabulon::json::fromJson<TT>(v);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), tabulon::json::typeMismatch(context, "Object", v));
  }
  auto missing = tabulon::json::fromJson<TT>(
      nlohmann::json::parse(R"({"linTransLocation": 10, "linTransDistr": {"studentTndf": 5}})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), tabulon::json::missingKey(context, "linTransScale"));
  auto notObject = tabulon::json::fromJson<TT>(
      nlohmann::json::parse(R"({"linTransLocation": 10, "linTransScale": 2, "linTransDistr": 5})"));
  ASSERT_FALSE(notObject);
  // Errors from the nested distribution surface with their own text, without the transform's
  // context in front.
  EXPECT_EQ(notObject.error().message(), "empty");
  auto rejected = tabulon::json::fromJson<TT>(nlohmann::json::parse(
      R"({"linTransLocation": 10, "linTransScale": 2, "linTransDistr": {"studentTndf": 0}})"));
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().message(),
            "Tabulon.Distribution.StudentT.studentT: non-positive number of degrees of freedom");
  // A negative scale is a valid value, and the unknown key x is ignored, whereas the text reader
  // refuses additional fields.
  auto negative = tabulon::json::fromJson<TT>(nlohmann::json::parse(
      R"({"linTransLocation": 10, "linTransScale": -1, "linTransDistr": {"studentTndf": 5}, "x": 1})"));
  ASSERT_TRUE(negative);
  EXPECT_EQ(*negative, TT(10.0, -1.0, studentT(5.0)));
  auto list = tabulon::json::fromJson<std::vector<TT>>(nlohmann::json::object());
  ASSERT_FALSE(list);
}

// The encoding is location, scale and wrapped distribution laid end to end, with no header or
// separator, so reordering the fields would make stored data unreadable.
TEST(LinearTransform, BinaryForm) {
  for (const TT& t :
       {TT(10.0, 2.0, studentT(5.0)), TT(-0.5, -3.0, studentT(0.5)), TT(0.0, 0.0, studentT(1.0))}) {
    SCOPED_TRACE(t.linTransScale());
    const std::vector<std::uint8_t> bytes = tabulon::binary::encode(t);
    std::vector<std::uint8_t> expected = tabulon::binary::encode(t.linTransLocation());
    for (const auto& part :
         {tabulon::binary::encode(t.linTransScale()), tabulon::binary::encode(t.linTransDistr())}) {
      expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(tabulon::binary::decode<TT>(bytes).value(), t);
  }
  // Built by hand from the doubles 1, 2 and 0, because a Student t with zero degrees of freedom
  // cannot be constructed and then encoded. Decoding must apply the same check as construction.
  std::vector<std::uint8_t> bad = tabulon::binary::encode(1.0);
  for (const auto& part : {tabulon::binary::encode(2.0), tabulon::binary::encode(0.0)}) {
    bad.insert(bad.end(), part.begin(), part.end());
  }
  auto r = tabulon::binary::decode<TT>(bad);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message,
            "Tabulon.Distribution.StudentT.studentT: non-positive number of degrees of freedom");
  // Dropping one byte leaves the last number incomplete, which has to be an error rather than a
  // read past the end.
  bad.resize(bad.size() - 1);
  EXPECT_FALSE(tabulon::binary::decode<TT>(bad));
}

}  // namespace
