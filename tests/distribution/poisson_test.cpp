/*
 * Checks the public Poisson record against its interface concepts, its limiting rates, reference
 * values from R and its three stored forms. The throwing constructor and its non-throwing twin
 * must refuse the same rates, and the JSON and binary readers must repeat the constructor's
 * message, so a bad rate cannot enter through stored data. Bitwise comparisons serve where the
 * result is exact, and scaled tolerances where rounding is expected. Each test builds its own
 * records, so the tests share no state and may run in any order.
 */
#include "tabulon/distribution/poisson.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tabulon/distribution.hpp"
#include "tabulon/distribution/poisson/internal.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using tabulon::Error;
using td::poisson::poisson;
using td::poisson::PoissonDistribution;
using td::poisson::poissonE;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Checked while compiling: a member lost from the record stops the build here instead of failing a
// test at run time.
static_assert(td::DiscreteDistr<PoissonDistribution>);
static_assert(td::Variance<PoissonDistribution>);
static_assert(td::Entropy<PoissonDistribution>);

TEST(Poisson, Construction) {
  EXPECT_EQ(0.0, poisson(0.0).poissonLambda());
  // −0 is not below 0, so it is accepted, and the record keeps its sign bit.
  EXPECT_BITS(-0.0, poisson(-0.0).poissonLambda());
  EXPECT_EQ(inf, poisson(inf).poissonLambda());
  // NaN compares false with everything, so a plain `lambda < 0` test would let it through.
  EXPECT_THROW_MSG(poisson(nan), Error,
                   "Tabulon.Distribution.Poisson.poisson: lambda must be non-negative. Got NaN");
  EXPECT_THROW_MSG(poisson(-1e-300), Error,
                   "Tabulon.Distribution.Poisson.poisson: lambda must be non-negative. Got "
                   "-1.0e-300");
  EXPECT_THROW_MSG(poisson(-1.5), Error,
                   "Tabulon.Distribution.Poisson.poisson: lambda must be non-negative. Got -1.5");
  EXPECT_FALSE(poissonE(nan));
  EXPECT_FALSE(poissonE(-1.0));
  EXPECT_EQ(poisson(2.5), *poissonE(2.5));
  // The error's source location must name the library's own source, not this test.
  try {
    poisson(-1.0);
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.where().file_name()).find("distribution/poisson.cpp"),
              std::string::npos);
  }
}

TEST(Poisson, Cumulative) {
  const auto d = poisson(3.0);
  EXPECT_BITS(0.0, d.cumulative(-0.5));
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(1.0, d.cumulative(inf));
  // The function is a step: 2.7 counts the same whole numbers as 2, namely 0, 1 and 2.
  EXPECT_BITS(d.cumulative(2.0), d.cumulative(2.7));
  // 1e19 exceeds INT64_MAX (about 9.22e18), so its floor has no 64-bit count and the result must
  // not depend on such a conversion.
  EXPECT_BITS(1.0, d.cumulative(1e19));
  EXPECT_BITS(1.0, d.complCumulative(-0.5));
  EXPECT_THROW_MSG(d.cumulative(nan), Error, "Tabulon.Distribution.Poisson.cumulative: NaN input");
  // Both tails report NaN under the name `cumulative`.
  EXPECT_THROW_MSG(d.complCumulative(nan), Error,
                   "Tabulon.Distribution.Poisson.cumulative: NaN input");
  EXPECT_BITS(1.0, poisson(0.0).cumulative(0.0));
  EXPECT_BITS(0.0, poisson(inf).cumulative(5.0));
}

// Large rates: the shape of the incomplete gamma ratio is ⌊x⌋ + 1, where
// the general method drifted (0.341 at the mean of λ = 10^12).
TEST(Poisson, CumulativeAtLargeRates) {
  // R 4.2: ppois(k, lambda)
  EXPECT_REL(0.5002659614862836612, poisson(1e6).cumulative(1e6), 1e-13);
  EXPECT_REL(0.5000002659615202516, poisson(1e12).cumulative(1e12), 1e-13);
  // The standard deviation is √10^12 = 10^6, so this point lies three deviations below the mean,
  // near the normal tail of 0.00135.
  EXPECT_REL(0.0013498943384219757, poisson(1e12).cumulative(1e12 - 3e6), 1e-10);
}

TEST(Poisson, Edges) {
  const auto zero = poisson(0.0);
  EXPECT_BITS(1.0, zero.probability(0));
  EXPECT_BITS(0.0, zero.probability(1));
  // All mass sits at 0, so the logarithm is ln 1 = 0; evaluating 0·ln 0 directly would give NaN.
  EXPECT_BITS(0.0, zero.logProbability(0));
  EXPECT_BITS(-inf, zero.logProbability(3));
  EXPECT_BITS(0.0, zero.entropy());
  const auto d = poisson(3.0);
  EXPECT_BITS(0.0, d.probability(-1));
  EXPECT_BITS(-inf, d.logProbability(-1));
  EXPECT_BITS(-inf, d.logProbability(INT64_MIN));
  const auto infinite = poisson(inf);
  // At an infinite rate k·ln λ − λ would be ∞ − ∞, a NaN, for k > 0; every finite count must have
  // mass 0 instead.
  for (std::int64_t k : {std::int64_t{0}, std::int64_t{1}, std::int64_t{1000}, INT64_MAX}) {
    SCOPED_TRACE(k);
    EXPECT_BITS(0.0, infinite.probability(k));
    EXPECT_BITS(-inf, infinite.logProbability(k));
  }
  EXPECT_BITS(inf, infinite.entropy());
}

TEST(Poisson, Moments) {
  const auto d = poisson(2.0);
  EXPECT_BITS(2.0, d.mean());
  EXPECT_BITS(2.0, *tabulon::distribution::maybeMean(d));
  EXPECT_BITS(2.0, td::variance(d));
  EXPECT_BITS(std::sqrt(2.0), td::stdDev(d));
  EXPECT_BITS(std::sqrt(2.0), *td::maybeStdDev(d));
  // The interface default squares the standard deviation.
  EXPECT_BITS(2.0000000000000004, *td::maybeVariance(d));
  EXPECT_BITS(td::poisson::internal::poissonEntropy(2.0), td::entropy(d));
  EXPECT_BITS(td::poisson::internal::poissonEntropy(2.0), *td::maybeEntropy(d));
}

TEST(Poisson, Values) {
  // R: dpois(k, lambda) and ppois(x, lambda) (lower and upper tails).
  struct Row {
    double lambda;
    std::int64_t k;
    // −1 marks a value that is not checked for that row; no probability is negative, so the `>= 0`
    // tests below skip it.
    double mass, lower, upper;
  };
  const Row rows[] = {
      {3.5, 0, 0.030197383422318501, 0.030197383422318501, 0.96980261657768152},
      {3.5, 2, 0.18495897346170084, 0.32084719886213409, 0.67915280113786591},
      {3.5, 7, -1.0, 0.97326107790868033, 0.026738922091319686},
      {3.5, 10, 0.0022955498270153577, -1.0, -1.0},
      {1000.0, 1000, 0.012614611348721503, -1.0, -1.0},
      {1000.0, 990, -1.0, 0.38376226662936946, -1.0},
      {1e6, 1000000, 0.00039894224715624404, -1.0, -1.0},
      {1e6, 1000500, -1.0, 0.69168243654521022, 0.30831756345478983},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.lambda << ", " << r.k);
    const auto d = poisson(r.lambda);
    const auto x = static_cast<double>(r.k);
    // The mass has a relative bound, the logarithm an absolute one that grows with the rate: about
    // 1e-13 at λ = 3.5, but 1e-13 + 1e-15·10^6·13.8 ≈ 1.4e-8 at λ = 10^6.
    if (r.mass >= 0) {
      EXPECT_NEAR(r.mass, d.probability(r.k), 1e-14 * r.mass);
      // (k·ln λ − ln k!) − λ cancels terms of size λ·ln λ.
      EXPECT_NEAR(std::log(r.mass), d.logProbability(r.k),
                  1e-13 + 1e-15 * r.lambda * std::log(r.lambda));
    }
    if (r.lower >= 0) {
      EXPECT_NEAR(r.lower, d.cumulative(x), 1e-13 * r.lower);
    }
    if (r.upper >= 0) {
      EXPECT_NEAR(r.upper, d.complCumulative(x), 1e-12 * r.upper);
    }
  }
  // The mass sums to the cumulative probability.
  const auto d = poisson(3.5);
  // Both ends of the range are included, as the cumulative probability at 7 counts 7 itself.
  EXPECT_NEAR(d.cumulative(7.0), td::sumProbabilities(d, 0, 7), 1e-15);
}

TEST(Poisson, Forms) {
  const auto d = poisson(2.5);
  EXPECT_EQ("poisson 2.5", tabulon::text::show(d));
  // At precedence 11 the form is an argument of something else and needs brackets; at the default
  // it stands bare, as do the list elements below.
  EXPECT_EQ("(poisson 2.5)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<PoissonDistribution>("poisson 2.5"));
  EXPECT_EQ(d, tabulon::text::read<PoissonDistribution>("((poisson 2.5))"));
  EXPECT_FALSE(tabulon::text::read<PoissonDistribution>("poisson (-1.0)"));
  EXPECT_FALSE(tabulon::text::read<PoissonDistribution>("Poisson 2.5"));
  const std::vector<PoissonDistribution> list{d, poisson(0.0)};
  EXPECT_EQ("[poisson 2.5,poisson 0.0]", tabulon::text::show(list));

  const auto j = tabulon::json::toJson(d);
  EXPECT_EQ(R"({"poissonLambda":2.5})", j.dump());
  EXPECT_EQ(d, *tabulon::json::fromJson<PoissonDistribution>(j));
  EXPECT_EQ(
      "empty",
      tabulon::json::fromJson<PoissonDistribution>(nlohmann::json::array()).error().message());
  // The key and type are right here, so it is the range check that refuses the value.
  EXPECT_EQ("Tabulon.Distribution.Poisson.poisson: lambda must be non-negative. Got -1.0",
            tabulon::json::fromJson<PoissonDistribution>(nlohmann::json{{"poissonLambda", -1.0}})
                .error()
                .message());
  EXPECT_FALSE(tabulon::json::fromJson<PoissonDistribution>(nlohmann::json::object()));

  const auto bytes = tabulon::binary::encode(d);
  EXPECT_EQ(d, *tabulon::binary::decode<PoissonDistribution>(bytes));
  // The binary form is the bare rate, so an encoded −1.0 is a readable record with a rate the
  // constructor's rule refuses.
  EXPECT_EQ(
      "Tabulon.Distribution.Poisson.poisson: lambda must be non-negative. Got -1.0",
      tabulon::binary::decode<PoissonDistribution>(tabulon::binary::encode(-1.0)).error().message);
}

}  // namespace
