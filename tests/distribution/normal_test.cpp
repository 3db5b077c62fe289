/*
 * Pins down a normal distribution record from construction to storage: which parameters are
 * accepted, what the functions return at ordinary and extreme points, how samples are fitted and
 * drawn, and how the text, JSON and binary forms read back. The tests share no mutable state and
 * can run in any order. Two kinds of check alternate: bitwise ones where a result must be exact,
 * infinite or NaN, and relative tolerances where it is compared with reference values. The refusal
 * of a bad σ recurs through the constructors, the fit and the readers, so a change to that rule or
 * its wording shows up in several tests.
 */
#include "tabulon/distribution/normal.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "read_back.hpp"
#include "scripted_gen.hpp"
#include "tabulon/binary.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using namespace tabulon::distribution::normal;
using tabulon::testing::ScriptedGen;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The tests append the refused σ as the library prints it, so −1 ends the message as "-1.0". The
// constructors, the sample fit and the JSON and binary readers are held to this one text.
const char* const sigma_msg =
    "Tabulon.Distribution.Normal.normalDistr: standard deviation must be positive. Got ";

// Checked while compiling, so a missing member stops the build. The last term is negative: the
// record must not also pass as a discrete distribution.
static_assert(td::ContDistr<NormalDistribution> && td::Variance<NormalDistribution> &&
              td::Entropy<NormalDistribution> && td::FromSample<NormalDistribution> &&
              td::ContGen<NormalDistribution> && !td::DiscreteDistr<NormalDistribution>);

// One bad σ goes through three constructors that differ in how they report it: by exception, by an
// empty result, and by an error value holding the same message.
TEST(Normal, Constructors) {
  struct Row {
    double sigma;
    const char* shown;
  };
  // NaN fails every ordered comparison, so a guard written as σ ≤ 0 would let it in; the condition
  // has to be "not σ > 0".
  const Row bad[] = {{0.0, "0.0"}, {-1.0, "-1.0"}, {nan, "NaN"}, {-inf, "-Infinity"}};
  for (const auto& r : bad) {
    SCOPED_TRACE(r.sigma);
    const std::string msg = std::string(sigma_msg) + r.shown;
    EXPECT_THROW_MSG(normalDistr(0.0, r.sigma), tabulon::Error, msg);
    EXPECT_FALSE(normalDistrE(0.0, r.sigma).has_value());
    const auto e = normalDistrErr(0.0, r.sigma);
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(msg, e.error());
  }
  // σ > 0 is the whole test: +∞ passes, with both derived fields +∞, and so
  // does every μ, NaN and the infinities included.
  const NormalDistribution wide = normalDistr(5.0, inf);
  EXPECT_BITS(inf, wide.ndPdfDenom());
  EXPECT_BITS(inf, wide.ndCdfDenom());
  for (const double mu : {nan, inf, -inf}) {
    SCOPED_TRACE(mu);
    EXPECT_BITS(mu, normalDistr(mu, 1.0).mean());
    EXPECT_TRUE(normalDistrE(mu, inf).has_value());
    EXPECT_TRUE(normalDistrErr(mu, 1.0).has_value());
  }
  // A NaN mean makes the record unequal to itself.
  const NormalDistribution n = normalDistr(nan, 1.0);
  EXPECT_FALSE(n == n);
  // Comparing with a plain record also checks presence, since an empty result equals no record.
  EXPECT_EQ(normalDistrE(-1.5, 0.5), normalDistr(-1.5, 0.5));
}

// Records with a NaN or infinite mean or an infinite σ give what the
// formulas give, and read back from every form.
TEST(Normal, NonFiniteParameters) {
  const NormalDistribution n = normalDistr(nan, 2.0);
  EXPECT_BITS(nan, n.cumulative(0.0));
  EXPECT_BITS(nan, n.density(0.0));
  EXPECT_BITS(nan, n.quantile(0.3));
  // The end point wins over the NaN mean: adding μ to −∞ would have given NaN.
  EXPECT_BITS(-inf, n.quantile(0.0));
  // Entropy depends on σ alone, so the NaN mean leaves it untouched.
  EXPECT_BITS(normalDistr(0.0, 2.0).entropy(), n.entropy());

  const NormalDistribution far = normalDistr(inf, 1.0);
  // A finite x minus an infinite μ is −∞, the far lower end, even for x = 1e308. At x = +∞ the
  // difference is ∞ − ∞, hence the NaN below.
  EXPECT_BITS(0.0, far.cumulative(1e308));
  EXPECT_BITS(1.0, far.complCumulative(1e308));
  EXPECT_BITS(nan, far.cumulative(inf));
  EXPECT_BITS(0.0, far.density(0.0));
  EXPECT_BITS(inf, far.quantile(0.3));
  EXPECT_BITS(inf, far.variance() * far.mean());

  // σ = +∞: every finite x is at the centre; the density is 0 and the
  // quantiles other than the median are infinite.
  const NormalDistribution wide = normalDistr(0.0, inf);
  EXPECT_BITS(0.5, wide.cumulative(1e300));
  EXPECT_BITS(0.5, wide.complCumulative(-1e300));
  EXPECT_BITS(0.0, wide.density(1.0));
  EXPECT_BITS(-inf, wide.logDensity(1.0));
  EXPECT_BITS(-inf, wide.quantile(0.25));
  // The median has to bypass the general formula, where an infinite σ times a zero deviate would
  // be NaN.
  EXPECT_BITS(0.0, wide.quantile(0.5));
  EXPECT_BITS(inf, wide.complQuantile(0.25));
  EXPECT_BITS(inf, wide.variance());
  EXPECT_BITS(inf, wide.entropy());
  // Layer 1, positive sign, a small position: z > 0.
  ScriptedGen g{std::uint64_t{1} | std::uint64_t{1} << 11};
  // The sign and size of z matter here: ∞ times a positive z is +∞, while z = 0 would yield NaN.
  EXPECT_BITS(inf, wide.genContVar(g));

  // Equality cannot confirm a round trip for a record whose mean is NaN, so the four fields are
  // handed over for comparison instead.
  const auto fields = [](const NormalDistribution& d) {
    return std::array{d.mean(), d.stdDev(), d.ndPdfDenom(), d.ndCdfDenom()};
  };
  for (const NormalDistribution& d : {n, far, normalDistr(-inf, 0.5), wide}) {
    tabulon::testing::expect_read_back(d, fields);
  }
}

TEST(Normal, Standard) {
  const NormalDistribution& s = standard();
  EXPECT_EQ(s, normalDistr(0.0, 1.0));
  EXPECT_BITS(0.0, s.mean());
  EXPECT_BITS(1.0, s.stdDev());
  // With σ = 1 the derived fields reduce to ln √(2π) and √2.
  EXPECT_BITS(0.9189385332046728, s.ndPdfDenom());
  EXPECT_BITS(1.4142135623730951, s.ndCdfDenom());
  // Equal addresses show that repeated calls return one shared object, not a fresh copy.
  EXPECT_EQ(&s, &standard());
  // The derived fields from σ with the nearest doubles to √(2π) and √2.
  const NormalDistribution d = normalDistr(1.5, 2.0);
  // The product is formed before the logarithm. Summing ln 2 and ln √(2π) could round differently
  // in the last bit and fail this check.
  EXPECT_BITS(std::log(2.0 * 2.5066282746310007), d.ndPdfDenom());
  EXPECT_BITS(2.0 * 1.4142135623730951, d.ndCdfDenom());
}

TEST(Normal, CumulativeAndDensity) {
  // R 4.2: pnorm, pnorm(lower.tail = FALSE), dnorm, dnorm(log = TRUE) of
  // N(1.5, 2²), 17 digits; the C library's erfc and exp: relative 1e-14.
  struct Row {
    double x, cdf, ccdf, pdf, logpdf;
  };
  // Worked for x = 0.7: (0.7 − 1.5)/2 = −0.4, so the log density is −0.4²/2 − ln(2·√(2π)) = −0.08
  // − 1.6120857 = −1.6920857.
  const Row rows[] = {
      {-3.0, 0.012224472655044706, 0.98777552734495533, 0.015869825917833709, -4.1433357137646176},
      {0.7, 0.34457825838967582, 0.65542174161032418, 0.18413507015166167, -1.6920857137646181},
      {10.0, 0.9999893114742251, 1.0688525774934417e-05, 2.3859318270602476e-05,
       -10.643335713764618},
  };
  const NormalDistribution d = normalDistr(1.5, 2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_NEAR(r.cdf, d.cumulative(r.x), 1e-14 * r.cdf);
    // The tolerance is relative to the tail itself. At x = 10 the tail is about 1.07e-5, and
    // subtracting the cumulative from 1 would leave roughly eleven good digits, too few to pass.
    EXPECT_NEAR(r.ccdf, d.complCumulative(r.x), 1e-14 * r.ccdf);
    EXPECT_NEAR(r.pdf, d.density(r.x), 1e-14 * r.pdf);
    EXPECT_NEAR(r.logpdf, d.logDensity(r.x), 1e-14 * std::fabs(r.logpdf));
    EXPECT_BITS(d.cumulative(r.x), td::cumulative(d, r.x));
  }
  EXPECT_BITS(0.5, d.cumulative(1.5));
  EXPECT_BITS(0.5, d.complCumulative(1.5));
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(1.0, d.complCumulative(-inf));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  EXPECT_BITS(0.0, d.density(inf));
  EXPECT_BITS(-inf, d.logDensity(-inf));
  EXPECT_BITS(nan, d.cumulative(nan));
  // Far in the upper tail the complement stays positive (R: pnorm(10,
  // lower.tail = FALSE)), where 1 − cumulative is 0.
  EXPECT_NEAR(7.6198530241605269e-24, standard().complCumulative(10.0), 1e-14 * 7.62e-24);
  EXPECT_BITS(0.0, 1.0 - standard().cumulative(10.0));
}

TEST(Normal, Quantiles) {
  // R 4.2: qnorm and qnorm(lower.tail = FALSE) of N(1.5, 2²); invErfc of
  // Boost.Math stands in: relative 1e-13.
  struct Row {
    double p, q, cq;
  };
  // The two quantiles mirror each other about the mean, so q + cq = 2·1.5 = 3 in these rows; for p
  // = 0.025, −2.41993 + 5.41993 = 3.
  const Row rows[] = {
      {0.025, -2.4199279690801077, 5.4199279690801081},
      {0.3, 0.45119897458391867, 2.5488010254160813},
      {1e-10, -11.222681804808111, 14.222681804808111},
      {0.999, 7.6804646123356264, -4.6804646123356264},
  };
  const NormalDistribution d = normalDistr(1.5, 2.0);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.p);
    EXPECT_NEAR(r.q, d.quantile(r.p), 1e-13 * std::fabs(r.q));
    EXPECT_NEAR(r.cq, d.complQuantile(r.p), 1e-13 * std::fabs(r.cq));
  }
  // The median must be μ to the last bit, NaN included, with no rounding from the inverse error
  // function.
  for (double mu : {-3.25, 0.0, 1e300, nan}) {
    const NormalDistribution m = normalDistr(mu, 0.5);
    EXPECT_BITS(mu, m.quantile(0.5));
    EXPECT_BITS(mu, m.complQuantile(0.5));
  }
  EXPECT_BITS(-inf, d.quantile(0.0));
  EXPECT_BITS(inf, d.quantile(1.0));
  EXPECT_BITS(inf, d.complQuantile(0.0));
  EXPECT_BITS(-inf, d.complQuantile(1.0));
  struct Bad {
    double p;
    const char* shown;
  };
  // NaN must be refused as well, although it is neither below 0 nor above 1. Both messages name
  // the function that was called, so one cannot simply pass on the other's error.
  const Bad bad[] = {{1.5, "1.5"}, {-0.5, "-0.5"}, {nan, "NaN"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.p);
    EXPECT_THROW_MSG(
        d.quantile(b.p), tabulon::Error,
        std::string("Tabulon.Distribution.Normal.quantile: p must be in [0,1] range. Got: ") +
            b.shown);
    EXPECT_THROW_MSG(
        d.complQuantile(b.p), tabulon::Error,
        std::string("Tabulon.Distribution.Normal.complQuantile: p must be in [0,1] range. Got: ") +
            b.shown);
  }
}

// Entropy can be checked by hand from a derived field: ln(σ√(2π)) + 1/2 = 1.6120857 + 0.5 =
// 2.1120857.
TEST(Normal, MomentsAndEntropy) {
  const NormalDistribution d = normalDistr(1.5, 2.0);
  EXPECT_BITS(1.5, td::mean(d));
  EXPECT_BITS(4.0, td::variance(d));
  EXPECT_BITS(2.0, td::stdDev(d));
  EXPECT_BITS(1.5, *td::maybeMean(d));
  EXPECT_BITS(4.0, *td::maybeVariance(d));
  EXPECT_BITS(2.0, *td::maybeStdDev(d));
  // R: 0.5 * log(2 * pi * exp(1) * 4).
  EXPECT_NEAR(2.1120857137646181, td::entropy(d), 1e-15 * 2.11);
  EXPECT_BITS(td::entropy(d), *td::maybeEntropy(d));
}

TEST(Normal, FromSample) {
  // Fewer than two values, or values without spread, give an empty result, not the exception a
  // zero σ raises in the constructor. For {0, 2} the mean is 1 and the squared deviations sum to
  // 2; dividing by n = 2 gives σ = 1, where n − 1 would give √2.
  const std::vector<double> none, one{3.0}, flat{2.0, 2.0, 2.0}, two{0.0, 2.0};
  EXPECT_FALSE(NormalDistribution::fromSample(none).has_value());
  EXPECT_FALSE(NormalDistribution::fromSample(one).has_value());
  EXPECT_FALSE(NormalDistribution::fromSample(flat).has_value());
  // The population variance (divisor n).
  EXPECT_EQ(normalDistr(1.0, 1.0), NormalDistribution::fromSample(two));
  // A deque is not stored contiguously, so the generic entry point may not assume a plain array.
  const std::deque<double> linked{0.0, 2.0};
  EXPECT_EQ(normalDistr(1.0, 1.0), td::fromSample<NormalDistribution>(linked));
  const std::vector<double> with_nan{1.0, nan, 2.0};
  // The NaN carries through to σ and surfaces as the constructor's exception, so such a sample is
  // not mistaken for one without spread.
  EXPECT_THROW_MSG(NormalDistribution::fromSample(with_nan), tabulon::Error,
                   std::string(sigma_msg) + "NaN");
}

TEST(Normal, Draws) {
  // Position 0 of a layer's core gives z = 0; one 64-bit word.
  ScriptedGen g{5};
  EXPECT_BITS(1.5, normalDistr(1.5, 2.0).genContVar(g));
  // The count fixes how much of the stream a draw uses. Taking more words would shift the later
  // values of a seeded sequence.
  EXPECT_EQ(g.draws64(), 1u);
  EXPECT_EQ(g.draws32(), 0u);
  // μ + σ·z, the product first, from the same word sequence.
  const std::vector<std::uint64_t> words{127 | (1ULL << 63), 0};
  // Two generators over the same words, because the first draw advances its own; b must start from
  // the beginning for the results to match.
  ScriptedGen a(words), b(words);
  const double z = tabulon::detail::samplers::standard_normal(a);
  EXPECT_BITS(-1.0 + 3.0 * z, td::genContVar(normalDistr(-1.0, 3.0), b));
}

TEST(Normal, TextForm) {
  const NormalDistribution d = normalDistr(-1.5, 0.5);
  EXPECT_EQ("normalDistr (-1.5) 0.5", tabulon::text::show(d));
  // Precedence 11 is argument position, where the whole expression gains parentheses. The negative
  // mean has its own at either precedence.
  EXPECT_EQ("(normalDistr (-1.5) 0.5)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<NormalDistribution>("normalDistr (-1.5) 0.5"));
  EXPECT_EQ(d, tabulon::text::read<NormalDistribution>(" ( (normalDistr (-1.5) 0.5) ) "));
  // The derived fields are recomputed by the reader.
  const auto back = tabulon::text::read<NormalDistribution>("normalDistr 1.0 2.0");
  ASSERT_TRUE(back.has_value());
  EXPECT_BITS(normalDistr(1.0, 2.0).ndPdfDenom(), back->ndPdfDenom());
  // At argument position only the parenthesised text reads.
  EXPECT_FALSE(tabulon::text::readPrefix<NormalDistribution>("normalDistr 1.0 2.0", 11));
  EXPECT_TRUE(tabulon::text::readPrefix<NormalDistribution>("(normalDistr 1.0 2.0)", 11));
  // The first two are well formed but carry a refused σ; reading yields nothing and does not
  // throw. The others have the wrong capital, a missing argument and a different name.
  for (const char* bad : {"normalDistr 1.0 0.0", "normalDistr 1.0 (-2.0)", "NormalDistr 1.0 2.0",
                          "normalDistr 1.0", "normalDistribution 1.0 2.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(tabulon::text::read<NormalDistribution>(bad).has_value());
  }
  const std::vector<NormalDistribution> list{d, standard()};
  // List elements are shown without outer parentheses, since the commas already separate them.
  EXPECT_EQ("[normalDistr (-1.5) 0.5,normalDistr 0.0 1.0]", tabulon::text::show(list));
  EXPECT_EQ(list, tabulon::text::read<std::vector<NormalDistribution>>(tabulon::text::show(list)));
}

TEST(Normal, JsonForm) {
  using tabulon::json::Json;
  const NormalDistribution d = normalDistr(1.25, 2.0);
  const Json j = tabulon::json::toJson(d);
  EXPECT_EQ(4u, j.size());
  EXPECT_BITS(1.25, j.at("mean").get<double>());
  EXPECT_BITS(2.0, j.at("stdDev").get<double>());
  EXPECT_BITS(d.ndPdfDenom(), j.at("ndPdfDenom").get<double>());
  EXPECT_BITS(d.ndCdfDenom(), j.at("ndCdfDenom").get<double>());
  EXPECT_EQ(d, tabulon::json::fromJson<NormalDistribution>(j));
  // Only "mean" and "stdDev" are read; wrong derived values change nothing.
  EXPECT_EQ(d, tabulon::json::fromJson<NormalDistribution>(Json{{"mean", 1.25}, {"stdDev", 2}}));
  // The string under "ndCdfDenom" could not be read as a number, so success shows that the key is
  // not looked at.
  EXPECT_EQ(d, tabulon::json::fromJson<NormalDistribution>(
                   Json{{"mean", 1.25}, {"stdDev", 2}, {"ndPdfDenom", 7}, {"ndCdfDenom", "x"}}));
  // Decoded values pass through the same σ check as direct construction, and the refusal comes
  // back as an error value.
  const auto zero = tabulon::json::fromJson<NormalDistribution>(Json{{"mean", 0}, {"stdDev", 0}});
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(std::string(sigma_msg) + "0.0", zero.error().message());
  // Anything but an object is refused as "empty", before a key is looked up; an empty object gets
  // as far as the missing key below.
  for (const Json& bad : {Json::array({1, 2}), Json(3.5), Json("normalDistr"), Json(nullptr)}) {
    const auto r = tabulon::json::fromJson<NormalDistribution>(bad);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ("empty", r.error().message());
  }
  // Both keys missing: the first one is reported.
  const auto missing = tabulon::json::fromJson<NormalDistribution>(Json::object());
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(tabulon::json::keyNotFound("mean").message(), missing.error().message());
}

TEST(Normal, BinaryForm) {
  const NormalDistribution d = normalDistr(-3.5, 0.25);
  const auto bytes = tabulon::binary::encode(d);
  // μ then σ, nothing else.
  auto expected = tabulon::binary::encode(-3.5);
  const auto sigma = tabulon::binary::encode(0.25);
  expected.insert(expected.end(), sigma.begin(), sigma.end());
  // The derived fields are not stored, so adding them to the encoding would change the format and
  // fail here.
  EXPECT_EQ(expected, bytes);
  EXPECT_EQ(d, tabulon::binary::decode<NormalDistribution>(bytes));
  // Bytes that follow are left to the caller.
  auto longer = bytes;
  longer.push_back(0x2a);
  const auto prefix = tabulon::binary::decodePrefix<NormalDistribution>(longer);
  ASSERT_TRUE(prefix.has_value());
  // The second member is the number of bytes consumed, which excludes the trailing byte.
  EXPECT_EQ(bytes.size(), prefix->second);
  // The bytes are joined by hand because no record with σ = 0 can be built to encode.
  auto zero = tabulon::binary::encode(1.0);
  const auto z = tabulon::binary::encode(0.0);
  zero.insert(zero.end(), z.begin(), z.end());
  const auto r = tabulon::binary::decode<NormalDistribution>(zero);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(std::string(sigma_msg) + "0.0", r.error().message);
}

}  // namespace
