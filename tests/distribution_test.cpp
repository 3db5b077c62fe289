#include "tabulon/distribution.hpp"

#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "scripted_gen.hpp"
#include "tabulon/error.hpp"
#include "tabulon/tabulon.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using tabulon::testing::ScriptedGen;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Uniform on [0, 1], supplying the first operation of every pair.
struct Unit {
  double cumulative(double x) const { return x <= 0.0 ? 0.0 : x >= 1.0 ? 1.0 : x; }
  double density(double x) const { return x < 0.0 || x > 1.0 ? 0.0 : 1.0; }
  double quantile(double p) const {
    if (!(p >= 0.0 && p <= 1.0)) tabulon::raise("Unit.quantile: " + std::to_string(p));
    return p;
  }
  std::optional<double> maybeMean() const { return 0.5; }
  double mean() const { return 0.5; }
  std::optional<double> maybeVariance() const { return 1.0 / 12.0; }
  double variance() const { return 1.0 / 12.0; }
  std::optional<double> maybeEntropy() const { return 0.0; }
  double entropy() const { return 0.0; }
  template <class G>
  double genContVar(G& g) const {
    return td::genContinuous(*this, g);
  }
  static std::optional<Unit> fromSample(tabulon::Sample xs) {
    if (xs.empty()) return std::nullopt;
    return Unit{};
  }
};

// Supplies the second operation of every pair; the values are those of a
// tail that is finer than the doubles near 1 can show.
struct Tail {
  double tail;  // complCumulative everywhere
  double complCumulative(double) const { return tail; }
  double logDensity(double) const { return -inf; }
  double complQuantile(double p) const {
    if (!(p >= 0.0 && p <= 1.0)) tabulon::raise("Tail.complQuantile: " + std::to_string(p));
    return 1.0 - p;
  }
  std::optional<double> maybeMean() const { return 0.0; }
  double mean() const { return 0.0; }
  std::optional<double> maybeStdDev() const { return sd; }
  double stdDev() const { return *sd; }
  std::optional<double> sd = -3.0;
};

// Counts the probability calls; P(k) = 1/4 for every k.
struct Quarter {
  int* calls;
  double cumulative(double) const { return 0.0; }
  double probability(std::int64_t) const {
    ++*calls;
    return 0.25;
  }
};

// Only the log probability.
struct LogOnly {
  double value;
  double cumulative(double) const { return 0.0; }
  double logProbability(std::int64_t) const { return value; }
};

struct OnlyMaybeVariance {
  std::optional<double> v;
  double cumulative(double) const { return 0.0; }
  std::optional<double> maybeMean() const { return std::nullopt; }
  std::optional<double> maybeVariance() const { return v; }
};

static_assert(td::Distribution<Unit> && td::ContDistr<Unit> && td::Variance<Unit> &&
              td::Entropy<Unit> && td::FromSample<Unit> && td::ContGen<Unit>);
static_assert(td::ContDistr<Tail> && td::Variance<Tail> && !td::MaybeEntropy<Tail>);
static_assert(td::DiscreteDistr<Quarter> && !td::ContDistr<Quarter> && !td::ContGen<Quarter>);
static_assert(td::MaybeVariance<OnlyMaybeVariance> && !td::Mean<OnlyMaybeVariance>);
static_assert(!td::Distribution<int> && !td::DiscreteGen<Unit>);

TEST(Distribution, MembersAreCalledWhereTheyExist) {
  const Unit d;
  EXPECT_BITS(0.25, td::cumulative(d, 0.25));
  EXPECT_BITS(1.0, td::density(d, 0.25));
  EXPECT_BITS(0.75, td::quantile(d, 0.75));
  EXPECT_BITS(0.5, td::mean(d));
  EXPECT_BITS(1.0 / 12.0, td::variance(d));
  EXPECT_EQ(td::maybeMean(d), 0.5);
  EXPECT_EQ(td::maybeEntropy(d), 0.0);
  EXPECT_BITS(0.0, td::entropy(d));
}

TEST(Distribution, DefaultsOfTheFirstOperations) {
  const Unit d;
  EXPECT_BITS(0.75, td::complCumulative(d, 0.25));
  EXPECT_BITS(0.0, td::complCumulative(d, 2.0));
  EXPECT_BITS(0.0, td::logDensity(d, 0.5));
  EXPECT_BITS(-inf, td::logDensity(d, 2.0));
  EXPECT_BITS(0.75, td::complQuantile(d, 0.25));
  EXPECT_BITS(std::sqrt(1.0 / 12.0), td::stdDev(d));
  EXPECT_BITS(std::sqrt(1.0 / 12.0), *td::maybeStdDev(d));
}

TEST(Distribution, DefaultsOfTheSecondOperations) {
  struct Row {
    double tail, cumulative;
  };
  const Row rows[] = {
      {0.25, 0.75},
      {0x1p-54, 1.0},  // below half the spacing of doubles under 1
      {0x1p-53, 1.0 - 0x1p-53},
      {0.0, 1.0},
      {1.0, 0.0},
      {nan, nan},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.tail);
    EXPECT_BITS(r.cumulative, td::cumulative(Tail{r.tail}, 0.0));
  }
  const Tail d{0.5};
  EXPECT_BITS(0.0, td::density(d, 0.0));
  EXPECT_BITS(0.75, td::quantile(d, 0.75));
  EXPECT_BITS(9.0, td::variance(d));  // (−3)², the sign lost
  EXPECT_BITS(9.0, *td::maybeVariance(d));
  EXPECT_BITS(-3.0, td::stdDev(d));
  EXPECT_FALSE(td::maybeVariance(Tail{0.5, std::nullopt}).has_value());
  EXPECT_BITS(nan, *td::maybeVariance(Tail{0.5, nan}));
}

TEST(Distribution, QuantileDefaultsPassTheRangeErrorOn) {
  // 1 − 1.5 reaches the record's own check, which shows −0.5.
  EXPECT_THROW_MSG(td::complQuantile(Unit{}, 1.5), tabulon::Error,
                   "Unit.quantile: " + std::to_string(-0.5));
  EXPECT_THROW_MSG(td::quantile(Tail{0.5}, -1.0), tabulon::Error,
                   "Tail.complQuantile: " + std::to_string(2.0));
  EXPECT_BITS(1.0, td::quantile(Tail{0.5}, 1.0));
  EXPECT_BITS(0.0, td::complQuantile(Unit{}, 1.0));
}

TEST(Distribution, ProbabilityDefaults) {
  int calls = 0;
  EXPECT_BITS(std::log(0.25), td::logProbability(Quarter{&calls}, 3));
  EXPECT_BITS(0.0, td::probability(LogOnly{-inf}, 1));
  EXPECT_BITS(nan, td::probability(LogOnly{nan}, 1));
  EXPECT_BITS(std::exp(-2.0), td::probability(LogOnly{-2.0}, 1));
  EXPECT_BITS(-2.0, td::logProbability(LogOnly{-2.0}, 1));
}

TEST(Distribution, MaybeStdDevDefault) {
  EXPECT_BITS(2.0, *td::maybeStdDev(OnlyMaybeVariance{4.0}));
  EXPECT_BITS(nan, *td::maybeStdDev(OnlyMaybeVariance{-4.0}));
  EXPECT_FALSE(td::maybeStdDev(OnlyMaybeVariance{std::nullopt}).has_value());
}

// Closed-form moments and entropy only: the maybe… operations give them,
// so a record needs no optional forward of each.
struct ClosedForms {
  double cumulative(double x) const { return x; }
  double mean() const { return 2.0; }
  double variance() const { return 2.25; }
  double entropy() const { return 1.5; }
};

TEST(Distribution, MaybeDefaultsToTheClosedForms) {
  static_assert(td::Variance<ClosedForms> && td::Entropy<ClosedForms>);
  const ClosedForms d;
  EXPECT_BITS(2.0, *td::maybeMean(d));
  EXPECT_BITS(2.25, *td::maybeVariance(d));
  EXPECT_BITS(1.5, *td::maybeStdDev(d));  // √2.25, no stdDev of its own
  EXPECT_BITS(1.5, *td::maybeEntropy(d));
}

TEST(Distribution, FromSampleTakesAnyStorage) {
  const std::vector<double> v{1.0, 2.0};
  const std::vector<float> f{1.0f};
  const std::vector<double> empty;
  EXPECT_TRUE(td::fromSample<Unit>(v).has_value());
  EXPECT_TRUE(td::fromSample<Unit>(f).has_value());
  EXPECT_FALSE(td::fromSample<Unit>(empty).has_value());
}

TEST(GenContinuous, OneWordConvertedAndInverted) {
  struct Row {
    std::uint64_t word;
    double u;
  };
  const Row rows[] = {
      {0, 0.0},
      {1ULL << 63, 0.5},
      {UINT64_MAX - 1023, 1.0},  // 2^64 − 1024 rounds up to 2^64
      {UINT64_MAX, 1.0},
      {UINT64_MAX - 1024, 1.0 - 0x1p-53},  // 2^64 − 1025 rounds down
      {1, 0x1p-64},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.word);
    ScriptedGen g{r.word};
    EXPECT_BITS(r.u, td::genContinuous(Unit{}, g));
    EXPECT_EQ(g.draws64(), 1u);
    EXPECT_EQ(g.draws32(), 0u);
    ScriptedGen g2{r.word};
    EXPECT_BITS(r.u, td::genContVar(Unit{}, g2));
  }
}

TEST(GenContinuous, QuantileErrorSurfacesAtTheDraw) {
  // Only complQuantile: the quantile at 1 asks for complQuantile(0) = 1.
  ScriptedGen g{UINT64_MAX};
  EXPECT_BITS(1.0, td::genContinuous(Tail{0.5}, g));
}

TEST(SumProbabilities, RangesAndCap) {
  int calls = 0;
  const Quarter d{&calls};
  EXPECT_BITS(0.0, td::sumProbabilities(d, 3, 2));
  EXPECT_EQ(calls, 0);
  EXPECT_BITS(0.25, td::sumProbabilities(d, 5, 5));
  EXPECT_EQ(calls, 1);
  EXPECT_BITS(0.75, td::sumProbabilities(d, -1, 1));
  EXPECT_BITS(1.0, td::sumProbabilities(d, 0, 3));  // exactly 1
  EXPECT_BITS(1.0, td::sumProbabilities(d, 0, 9));  // capped
  calls = 0;
  EXPECT_BITS(0.5, td::sumProbabilities(d, INT64_MAX - 1, INT64_MAX));
  EXPECT_EQ(calls, 2);
  EXPECT_BITS(0.25, td::sumProbabilities(d, INT64_MAX, INT64_MAX));
  EXPECT_BITS(0.5, td::sumProbabilities(d, INT64_MIN, INT64_MIN + 1));
  EXPECT_BITS(nan, td::sumProbabilities(LogOnly{nan}, 0, 2));
}

TEST(SumProbabilities, CompensatedInOrder) {
  // 1e-17 added to 0.5 sixteen times: a plain sum stays at 0.5.
  struct Tiny {
    double cumulative(double) const { return 0.0; }
    double probability(std::int64_t k) const { return k == 0 ? 0.5 : 1e-17; }
  };
  double plain = 0.5;
  for (int i = 0; i < 16; ++i) plain += 1e-17;
  EXPECT_BITS(0.5, plain);
  EXPECT_BITS(0.5 + 1.6e-16, td::sumProbabilities(Tiny{}, 0, 16));
}

// Cumulative x² on [0, 1] (density 2x), counting the evaluations.
struct Square {
  int* cdf_calls;
  int* pdf_calls;
  double cumulative(double x) const {
    ++*cdf_calls;
    return x <= 0.0 ? 0.0 : x >= 1.0 ? 1.0 : x * x;
  }
  double density(double x) const {
    ++*pdf_calls;
    return x <= 0.0 || x >= 1.0 ? 0.0 : 2.0 * x;
  }
  double quantile(double p) const { return std::sqrt(p); }
};

TEST(FindRoot, Search) {
  int c = 0, f = 0;
  const Square d{&c, &f};
  // Started at the root: one iteration, step 0.
  EXPECT_BITS(0.5, td::findRoot(d, 0.25, 0.5, 0.0, 1.0));
  EXPECT_EQ(c, 1);
  EXPECT_EQ(f, 1);
  // Newton converges to the root.
  EXPECT_NEAR(std::sqrt(0.3), td::findRoot(d, 0.3, 0.9, 0.0, 1.0), 1e-15);
  // Density 0 at the start: the first step bisects [0, 1] (x0 = 0 is the
  // new lower bound since err < 0).
  c = f = 0;
  const double r = td::findRoot(d, 0.49, 0.0, 0.0, 1.0);
  EXPECT_NEAR(0.7, r, 1e-15);
  // A p that is never reached stops at the bracket's end after 150 steps.
  c = f = 0;
  EXPECT_NEAR(1.0, td::findRoot(d, 2.0, 0.5, 0.0, 1.0), 1e-12);
  EXPECT_LE(c, 150);
  // NaN runs to the iteration limit and gives NaN.
  c = f = 0;
  EXPECT_BITS(nan, td::findRoot(d, nan, nan, 0.0, 1.0));
  EXPECT_EQ(c, 150);
  EXPECT_EQ(f, 150);
}

TEST(FindRoot, StartOutsideTheBracket) {
  int c = 0, f = 0;
  const Square d{&c, &f};
  // x0 = 2 lies above the bracket: err > 0 makes it the upper bound and the
  // density there is 0, so the search bisects [0, 2] and goes on from 1.
  EXPECT_NEAR(0.5, td::findRoot(d, 0.25, 2.0, 0.0, 1.0), 1e-15);
  // x0 = −1 lies below it: err < 0 makes it the lower bound, and the first
  // step bisects [−1, 1] to 0.
  EXPECT_NEAR(0.5, td::findRoot(d, 0.25, -1.0, 0.0, 1.0), 1e-15);
}

// cumulative(quantile(p)) gives p back, within 1e-12 relative, for p = 10^-k
// and 1 − 10^-k, k = 1 … 300 (as far as the double allows), wherever the
// quantile is a normal double, for every continuous distribution with a
// quantile and a range of shapes. Where the cumulative function is so
// steep that one ulp of x moves it more than that, p must lie between the
// cumulative probabilities two ulps either side of the quantile instead.
template <class D>
void check_round_trip(const std::string& name, const D& d) {
  SCOPED_TRACE(name);
  const auto near = [&d](double x, double p) {
    const double c = td::cumulative(d, x);
    if (std::fabs(c - p) <= 1e-12 * p) return true;
    const double lo = td::cumulative(d, std::nextafter(std::nextafter(x, -HUGE_VAL), -HUGE_VAL));
    const double hi = td::cumulative(d, std::nextafter(std::nextafter(x, HUGE_VAL), HUGE_VAL));
    return p >= lo * (1.0 - 1e-12) && p <= hi * (1.0 + 1e-12);
  };
  for (int k = 1; k <= 300; ++k) {
    const double tail = std::pow(10.0, -k);
    for (const double p : {tail, 1.0 - tail}) {
      if (p == 1.0) continue;
      const double x = td::quantile(d, p);
      if (!(std::fabs(x) >= std::numeric_limits<double>::min() && std::isfinite(x))) continue;
      EXPECT_TRUE(near(x, p)) << "p = " << p << ", x = " << x << ", cumulative "
                              << td::cumulative(d, x);
    }
  }
}

TEST(Quantile, CumulativeGivesPBackInBothTails) {
  namespace b = td::beta;
  namespace f = td::f_distribution;
  const double beta_shapes[][2] = {{0.1, 1000.0},  {0.5, 0.5},       {0.5, 2.5},  {2.5, 5.0},
                                   {5.0, 0.5},     {30.0, 2.5},      {30.0, 5.0}, {30.0, 30.0},
                                   {1000.0, 30.0}, {1000.0, 1000.0}, {1e4, 3e4},  {1e6, 2e6},
                                   {1e9, 1e9},     {5.0, 1e8},       {1e8, 30.0}};
  for (const auto& s : beta_shapes) {
    const std::string shapes = std::to_string(s[0]) + ", " + std::to_string(s[1]);
    check_round_trip("beta " + shapes, b::betaDistr(s[0], s[1]));
    // Beyond 10^6 degrees of freedom the F cumulative is too steep in its
    // beta argument, rounded once from x, for 1e-12.
    if (s[0] < 1e6) check_round_trip("F " + shapes, f::fDistributionReal(2.0 * s[0], 2.0 * s[1]));
  }
  for (const double k : {0.1, 1.0, 5.0, 1000.0, 1e6, 1e9}) {
    check_round_trip("gamma " + std::to_string(k), td::gamma::gammaDistr(k, 2.0));
  }
  for (const double nu : {0.5, 1.0, 5.0, 30.0}) {
    check_round_trip("t " + std::to_string(nu), td::student_t::studentT(nu));
  }
  for (const double k : {0.5, 2.5, 30.0}) {
    check_round_trip("Weibull " + std::to_string(k), td::weibull::weibullDistr(k, 2.0));
  }
  for (const std::int64_t n : {1, 5, 100, 100000, 100000000}) {
    check_round_trip("chi-squared " + std::to_string(n), td::chi_squared::chiSquared(n));
  }
  check_round_trip("normal", td::normal::normalDistr(1.0, 2.0));
  check_round_trip("exponential", td::exponential::exponential(3.0));
  check_round_trip("uniform", td::uniform::uniformDistr(0.0, 4.0));
  check_round_trip("Cauchy", td::cauchy_lorentz::cauchyDistribution(1.0, 2.0));
  check_round_trip("Laplace", td::laplace::laplace(1.0, 2.0));
  check_round_trip("log-normal", td::lognormal::lognormalDistr(1.0, 0.5));
}

// Every cumulative function and its complement lies in [0, 1] for every
// record that a constructor accepts (improper, subnormal, huge and infinite
// parameters among them) and every argument: ±∞, the ends of the doubles
// and, for each record, points around its mean where extreme shapes leave a
// range of a few ulps. A NaN comes only from a NaN argument; an error only
// from a NaN argument or, inside the support, from an improper record's
// zero shape, which the special functions refuse.
namespace unit_interval {

const std::vector<double> shapes = {
    0.0, 5e-324, 1e-310, 1e-300, 1e-20, 1e-5,  0.5,   1.0,
    2.5, 30.0,   1e5,    1e15,   1e25,  1e125, 1e300, 1.7976931348623157e308,
    inf, -1.0,   nan};
const std::vector<double> locations = {-inf, -1e300, -1.0, 0.0, 1.0, 1e300, inf, nan};
const std::vector<double> probabilities = {0.0, 5e-324,        1e-300, 1e-10, 0.3,
                                           0.5, 1.0 - 0x1p-53, 1.0,    1.5,   nan};
const std::vector<std::int64_t> sizes = {
    -1, 0, 1, 2, 10, 1000, 1000000000, 1000000000000000, std::numeric_limits<std::int64_t>::max()};

std::vector<double> arguments(std::optional<double> mean) {
  std::vector<double> xs = {-inf,   -1e300,        -1.0, -5e-324, 0.0, 5e-324, 1e-300,
                            1e-100, 1e-20,         1e-5, 0.3,     0.5, 0.999,  1.0 - 0x1p-53,
                            1.0,    1.0 + 0x1p-52, 2.5,  10.0,    1e5, 1e15,   1e25,
                            1e100,  1e300,         inf,  nan};
  if (mean && std::isfinite(*mean)) {
    const double m = *mean;
    xs.push_back(m);
    double up = m;
    double down = m;
    for (int i = 0; i < 4; ++i) {
      up = std::nextafter(up, inf);
      down = std::nextafter(down, -inf);
      xs.push_back(up);
      xs.push_back(down);
    }
    for (const double k : {1e-15, 1e-13, 1e-12, 1e-11, 1e-9, 1e-6, 1e-3, 0.1}) {
      xs.push_back(m * (1.0 + k));
      xs.push_back(m * (1.0 - k));
      // Near 1 the distance to 1 is what counts (beta shapes far apart).
      if (m > 0.5 && m < 1.0) xs.push_back(1.0 - (1.0 - m) * (1.0 + k));
    }
  }
  return xs;
}

// Whether a parameter leaves the formulas room for a NaN: NaN itself, an
// infinite one or a zero scale or shape (∞ − ∞, 0/0 and the like).
bool odd(double v) { return !std::isfinite(v) || v == 0.0; }

// The same, and also a parameter at the ends of the doubles, where the
// formulas of some families overflow or underflow on the way (the F
// distribution's n·x and n/2, the normal σ·√2): a NaN, or the error of a
// special function given it, is the formula's answer there.
bool edge(double v) {
  return odd(v) || std::fabs(v) > 1e300 || std::fabs(v) < std::numeric_limits<double>::min();
}

template <class D>
void check(const std::string& what, const D& d, bool improper, std::optional<double> mean,
           bool nan_ok) {
  for (const double x : arguments(mean)) {
    for (const bool upper : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << what << (upper ? " complCumulative(" : " cumulative(") << x << ")");
      try {
        const double v = upper ? d.complCumulative(x) : d.cumulative(x);
        if (std::isnan(x) || nan_ok) {
          EXPECT_TRUE(std::isnan(v) || (v >= 0.0 && v <= 1.0)) << v;
        } else {
          EXPECT_TRUE(v >= 0.0 && v <= 1.0) << v;
        }
      } catch (const tabulon::Error& e) {
        EXPECT_TRUE(std::isnan(x) || improper || nan_ok) << e.what();
      }
    }
  }
}

std::string name(const char* family, double a, double b) {
  return ::testing::PrintToString(family) + " " + tabulon::text::showDouble(a) + " " +
         tabulon::text::showDouble(b);
}

}  // namespace unit_interval

TEST(Distribution, CumulativeFunctionsStayInTheUnitInterval) {
  using namespace unit_interval;
  for (const double a : shapes) {
    for (const double b : shapes) {
      if (const auto d = td::beta::improperBetaDistrE(a, b)) {
        check(name("beta", a, b), *d, a == 0.0 || b == 0.0, d->mean(), odd(a) || odd(b));
      }
      if (const auto d = td::gamma::improperGammaDistrE(a, b)) {
        check(name("gamma", a, b), *d, a == 0.0, a * b, odd(a) || odd(b));
      }
      if (const auto d = td::f_distribution::fDistributionRealE(a, b)) {
        check(name("F", a, b), *d, false, 1.0, edge(a) || edge(b));
      }
      if (const auto d = td::weibull::weibullDistrErr(a, b)) {
        check(name("Weibull", a, b), *d, false, b, odd(a) || odd(b));
      }
    }
    if (const auto d = td::student_t::studentTE(a)) check(name("t", a, 0), *d, false, 0.0, odd(a));
    if (const auto d = td::poisson::poissonE(a)) check(name("Poisson", a, 0), *d, false, a, odd(a));
    if (const auto d = td::exponential::exponentialE(a)) {
      check(name("exponential", a, 0), *d, false, 1.0 / a, odd(a));
    }
    for (const double p : probabilities) {
      if (const auto d = td::negative_binomial::negativeBinomialE(a, p)) {
        check(name("negative binomial", a, p), *d, false, d->mean(), odd(a) || odd(p));
      }
    }
    for (const double m : locations) {
      if (const auto d = td::normal::normalDistrE(m, a)) {
        check(name("normal", m, a), *d, false, m, edge(m) || edge(a));
      }
      if (const auto d = td::cauchy_lorentz::cauchyDistributionE(m, a)) {
        check(name("Cauchy", m, a), *d, false, m, odd(m) || odd(a));
      }
      if (const auto d = td::laplace::laplaceE(m, a)) {
        check(name("Laplace", m, a), *d, false, m, odd(m) || odd(a));
      }
      if (const auto d = td::lognormal::lognormalDistrErr(m, a)) {
        check(name("log-normal", m, a), *d, false, std::exp(m), edge(m) || edge(a));
      }
      if (const auto d = td::uniform::uniformDistrE(m, a)) {
        check(name("uniform", m, a), *d, false, m, odd(m) || odd(a));
      }
    }
  }
  for (const double p : probabilities) {
    if (const auto d = td::geometric::geometricE(p))
      check(name("geometric", p, 0), *d, false, 1.0 / p, odd(p));
    if (const auto d = td::geometric::geometric0E(p))
      check(name("geometric0", p, 0), *d, false, 1.0 / p, odd(p));
    for (const std::int64_t n : sizes) {
      if (const auto d = td::binomial::binomialE(n, p)) {
        check(name("binomial", static_cast<double>(n), p), *d, false, static_cast<double>(n) * p,
              odd(p));
      }
    }
  }
  for (const std::int64_t n : sizes) {
    if (const auto d = td::chi_squared::chiSquaredE(n)) {
      check(name("chi-squared", static_cast<double>(n), 0), *d, false, static_cast<double>(n),
            false);
    }
    for (const std::int64_t m : sizes) {
      if (const auto d = td::f_distribution::fDistributionE(n, m)) {
        check(name("F", static_cast<double>(n), static_cast<double>(m)), *d, false, 1.0, false);
      }
      if (n <= m) {
        const auto d = td::discrete_uniform::discreteUniformAB(n, m);
        check(name("discrete uniform", static_cast<double>(n), static_cast<double>(m)), d, false,
              std::nullopt, false);
      }
      for (const std::int64_t k : {std::int64_t{0}, std::int64_t{1}, std::int64_t{7}, m}) {
        if (n > 1000000 || m > 1000000) continue;  // the masses are summed one by one
        if (const auto d = td::hypergeometric::hypergeometricE(n, m, k)) {
          check(name("hypergeometric", static_cast<double>(n), static_cast<double>(m)), *d, false,
                std::nullopt, false);
        }
      }
    }
  }
}

}  // namespace
