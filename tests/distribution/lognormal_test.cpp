#include "tabulon/distribution/lognormal.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "read_back.hpp"
#include "scripted_gen.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "test_util.hpp"

namespace {

namespace td = tabulon::distribution;
using namespace tabulon::distribution::lognormal;
using tabulon::distribution::normal::normalDistr;
using tabulon::testing::ScriptedGen;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

const std::string normal_msg =
    "Tabulon.Distribution.Normal.normalDistr: standard deviation must be positive. Got ";
const std::string limit_msg =
    "Tabulon.Distribution.Lognormal.lognormalDistr: sigma must be > 0 && < ";
// R 4.2: sqrt(log(.Machine$double.xmax)), the upper limit on σ for μ = 0.
constexpr double lim0 = 26.641747557046326;

static_assert(td::ContDistr<LognormalDistribution> && td::Variance<LognormalDistribution> &&
              td::Entropy<LognormalDistribution> && td::FromSample<LognormalDistribution> &&
              td::ContGen<LognormalDistribution>);

TEST(Lognormal, Constructors) {
  struct Row {
    double mu, sigma;
    std::string msg;
  };
  const Row bad[] = {
      {0.0, 0.0, normal_msg + "0.0"},
      {0.0, -1.0, normal_msg + "-1.0"},
      {0.0, nan, normal_msg + "NaN"},
      {0.0, 27.0, limit_msg + "26.641747557046326. Got 27.0"},
      {0.0, lim0, limit_msg + "26.641747557046326. Got 26.641747557046326"},  // σ = limit
      {0.0, inf, limit_msg + "26.641747557046326. Got Infinity"},
  };
  for (const auto& r : bad) {
    SCOPED_TRACE(r.msg);
    const auto e = lognormalDistrErr(r.mu, r.sigma);
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(r.msg, e.error());
    EXPECT_THROW_MSG(lognormalDistr(r.mu, r.sigma), tabulon::Error, r.msg);
  }
  // Just below the limit.
  EXPECT_TRUE(lognormalDistrErr(0.0, std::nextafter(lim0, 0.0)).has_value());
  // Above μ ≈ 354.89, and for μ = +∞ or a NaN μ, the limit is NaN and no
  // σ > 0 fails, +∞ included; μ = −∞ makes the limit +∞, which only σ = +∞
  // reaches.
  for (const double mu : {400.0, inf, nan}) {
    SCOPED_TRACE(mu);
    EXPECT_TRUE(lognormalDistrErr(mu, 1e300).has_value());
    const auto wide = lognormalDistrErr(mu, inf);
    ASSERT_TRUE(wide.has_value());
    EXPECT_BITS(inf, wide->normalOfLog().stdDev());
  }
  EXPECT_BITS(-inf, lognormalDistr(-inf, 1e300).normalOfLog().mean());
  EXPECT_EQ(limit_msg + "Infinity. Got Infinity", lognormalDistrErr(-inf, inf).error());
  EXPECT_EQ(normal_msg + "0.0", lognormalDistrErr(400.0, 0.0).error());
  EXPECT_EQ(normal_msg + "NaN", lognormalDistrErr(nan, nan).error());

  // The record is the normal record of ln X.
  const LognormalDistribution d = lognormalDistr(0.5, 0.75);
  EXPECT_EQ(normalDistr(0.5, 0.75), d.normalOfLog());
  EXPECT_EQ(lognormalDistrErr(0.5, 0.75), d);
  EXPECT_EQ(lognormalStandard(), lognormalDistr(0.0, 1.0));
  EXPECT_EQ(tabulon::distribution::normal::standard(), lognormalStandard().normalOfLog());
  EXPECT_EQ(&lognormalStandard(), &lognormalStandard());
}

TEST(Lognormal, MeanStddev) {
  // σ² = ln 2, μ = −ln 2 / 2.
  const auto one = lognormalDistrMeanStddevErr(1.0, 1.0);
  ASSERT_TRUE(one.has_value());
  EXPECT_BITS(-0.34657359027997264, one->normalOfLog().mean());
  EXPECT_BITS(0.8325546111576977, one->normalOfLog().stdDev());  // √(ln 2)
  EXPECT_NEAR(1.0, one->mean(), 1e-15);
  EXPECT_NEAR(1.0, one->variance(), 4e-15);

  const auto zero = lognormalDistrMeanStddevErr(1.0, 0.0);
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(normal_msg + "0.0", zero.error());
  // m is not tested: a negative mean gives a NaN μ.
  const auto neg = lognormalDistrMeanStddevErr(-1.0, 1.0);
  ASSERT_TRUE(neg.has_value());
  EXPECT_BITS(nan, neg->normalOfLog().mean());
  // Only sd² enters.
  EXPECT_EQ(lognormalDistrMeanStddevErr(2.0, 3.0), lognormalDistrMeanStddevErr(2.0, -3.0));
  // The upper limit of lognormalDistrErr is not applied: here σ = √ln 2 lies
  // above it, and where sd² overflows σ is +∞.
  const auto above = lognormalDistrMeanStddevErr(1.5e154, 1.5e154);
  ASSERT_TRUE(above.has_value());
  EXPECT_FALSE(lognormalDistrErr(above->normalOfLog().mean(), above->normalOfLog().stdDev()));
  const auto wide = lognormalDistrMeanStddevErr(1.0, 1e155);
  ASSERT_TRUE(wide.has_value());
  EXPECT_BITS(inf, wide->normalOfLog().stdDev());
  EXPECT_BITS(-inf, wide->normalOfLog().mean());
}

// Records with a NaN or infinite μ or an infinite σ map onto the normal
// record's values, and read back from every form (JSON included: its
// reader tests σ > 0 only).
TEST(Lognormal, NonFiniteParameters) {
  const LognormalDistribution n = *lognormalDistrMeanStddevErr(-1.0, 1.0);
  EXPECT_BITS(nan, n.cumulative(1.0));
  EXPECT_BITS(0.0, n.cumulative(-1.0));
  EXPECT_BITS(nan, n.density(1.0));
  EXPECT_BITS(nan, n.quantile(0.5));
  EXPECT_BITS(0.0, n.quantile(0.0));
  EXPECT_BITS(nan, n.mean());
  EXPECT_BITS(nan, n.entropy());

  const LognormalDistribution wide = lognormalDistr(nan, inf);
  EXPECT_BITS(nan, wide.cumulative(2.0));
  EXPECT_BITS(inf, wide.complQuantile(0.0));

  // σ = +∞ with μ beyond the limit's reach: every finite positive x is at
  // the centre.
  const LognormalDistribution spread = lognormalDistr(400.0, inf);
  EXPECT_BITS(0.5, spread.cumulative(1e-300));
  EXPECT_BITS(0.5, spread.complCumulative(1e300));
  EXPECT_BITS(0.0, spread.density(1.0));
  EXPECT_BITS(0.0, spread.quantile(0.25));
  EXPECT_BITS(std::exp(400.0), spread.quantile(0.5));
  EXPECT_BITS(inf, spread.quantile(0.75));
  EXPECT_BITS(inf, spread.mean());
  EXPECT_BITS(inf, spread.variance());
  EXPECT_BITS(inf, spread.entropy());
  ScriptedGen g{std::uint64_t{1} << 62};
  EXPECT_BITS(0.0, spread.genContVar(g));

  const auto fields = [](const LognormalDistribution& d) {
    const auto& m = d.normalOfLog();
    return std::array{m.mean(), m.stdDev(), m.ndPdfDenom(), m.ndCdfDenom()};
  };
  for (const LognormalDistribution& d :
       {n, wide, spread, lognormalDistr(inf, 1.0), lognormalDistr(-inf, 2.0)}) {
    tabulon::testing::expect_read_back(d, fields);
  }
}

TEST(Lognormal, CumulativeAndDensity) {
  // R 4.2: plnorm, plnorm(lower.tail = FALSE), dlnorm, dlnorm(log = TRUE)
  // with meanlog 0.5, sdlog 0.75, 17 digits; the C library's erfc, exp and
  // log: relative 1e-14.
  struct Row {
    double x, cdf, ccdf, pdf, logpdf;
  };
  const Row rows[] = {
      {0.01, 4.9864322221850962e-12, 0.99999999999501354, 4.6194675451818996e-09,
       -19.192986388455179},
      {0.5, 0.055820215922533202, 0.94417978407746683, 0.3001323679059083, -1.2035316752846326},
      {1.0, 0.25249253754692291, 0.74750746245307709, 0.425930674029803, -0.85347868297511409},
      {2.5, 0.71057124311172803, 0.28942875688827197, 0.18239331801754707, -1.7015898356886643},
      {40.0, 0.99998939889959182, 1.0601100408140343e-05, 1.5782332812525792e-06,
       -13.35920451297349},
  };
  const LognormalDistribution d = lognormalDistr(0.5, 0.75);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x);
    EXPECT_NEAR(r.cdf, d.cumulative(r.x), 1e-14 * r.cdf);
    EXPECT_NEAR(r.ccdf, d.complCumulative(r.x), 1e-14 * r.ccdf);
    EXPECT_NEAR(r.pdf, d.density(r.x), 1e-14 * r.pdf);
    EXPECT_NEAR(r.logpdf, d.logDensity(r.x), 1e-14 * std::fabs(r.logpdf));
    EXPECT_BITS(d.cumulative(r.x), td::cumulative(d, r.x));
  }
  for (const double x : {0.0, -0.0, -1.0, -inf, nan}) {
    SCOPED_TRACE(x);
    EXPECT_BITS(0.0, d.cumulative(x));
    EXPECT_BITS(1.0, d.complCumulative(x));
    EXPECT_BITS(0.0, d.density(x));
    EXPECT_BITS(-inf, d.logDensity(x));
  }
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(0.0, d.complCumulative(inf));
}

TEST(Lognormal, Quantiles) {
  // R 4.2: qlnorm and qlnorm(lower.tail = FALSE) with meanlog 0.5, sdlog
  // 0.75; invErfc of Boost.Math stands in: relative 1e-13.
  struct Row {
    double p, q, cq;
  };
  const Row rows[] = {
      {1e-10, 0.013967729066474912, 194.61158041670609},
      {0.1, 0.63054946429869541, 4.310973178737612},
      {0.3, 1.1125999964507101, 2.4431797924955951},
      {0.7, 2.4431797924955951, 1.1125999964507101},
      {0.9, 4.310973178737612, 0.63054946429869541},
      {0.999, 16.737876909454645, 0.1624030241806583},
  };
  const LognormalDistribution d = lognormalDistr(0.5, 0.75);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.p);
    EXPECT_NEAR(r.q, d.quantile(r.p), 1e-13 * r.q);
    EXPECT_NEAR(r.cq, d.complQuantile(r.p), 1e-13 * r.cq);
  }
  EXPECT_BITS(0.0, d.quantile(0.0));
  EXPECT_BITS(inf, d.quantile(1.0));
  EXPECT_BITS(std::exp(0.5), d.quantile(0.5));
  EXPECT_BITS(inf, d.complQuantile(0.0));
  EXPECT_BITS(0.0, d.complQuantile(1.0));
  EXPECT_BITS(std::exp(0.5), d.complQuantile(0.5));
  // The normal distribution's own range errors.
  EXPECT_THROW_MSG(d.quantile(1.5), tabulon::Error,
                   "Tabulon.Distribution.Normal.quantile: p must be in [0,1] range. Got: 1.5");
  EXPECT_THROW_MSG(d.complQuantile(-0.5), tabulon::Error,
                   "Tabulon.Distribution.Normal.complQuantile: p must be in [0,1] range. Got: "
                   "-0.5");
  EXPECT_THROW_MSG(d.quantile(nan), tabulon::Error,
                   "Tabulon.Distribution.Normal.quantile: p must be in [0,1] range. Got: NaN");
}

TEST(Lognormal, MomentsAndEntropy) {
  // R 4.2: exp(0.5), (exp(1) - 1)*exp(1); relative 1e-15.
  const LognormalDistribution& s = lognormalStandard();
  EXPECT_NEAR(1.6487212707001282, s.mean(), 1e-15 * 1.65);
  EXPECT_NEAR(4.670774270471604, s.variance(), 1e-15 * 4.68);
  EXPECT_NEAR(std::sqrt(4.670774270471604), s.stdDev(), 1e-15 * 2.17);
  // R 4.2: exp(0.5 + 0.75^2/2), (exp(0.75^2) - 1)*exp(2*0.5 + 0.75^2).
  const LognormalDistribution d = lognormalDistr(0.5, 0.75);
  EXPECT_NEAR(2.1842008108156179, d.mean(), 1e-15 * 2.19);
  EXPECT_NEAR(3.6021643061596613, d.variance(), 1e-15 * 3.61);
  EXPECT_EQ(d.mean(), td::maybeMean(d));
  EXPECT_EQ(d.variance(), td::maybeVariance(d));
  EXPECT_EQ(d.stdDev(), td::maybeStdDev(d));

  // The entropy is in nats like every other distribution's: μ + 1/2 +
  // ln(σ·√(2π)) (R 4.2: 0.5 + log(sqrt(2*pi)); 1 + log(0.75*sqrt(2*pi))).
  EXPECT_BITS(1.4189385332046727, s.entropy());
  EXPECT_EQ(1.4189385332046727, td::maybeEntropy(s));
  EXPECT_NEAR(1.6312564607528919, d.entropy(), 1e-15 * 1.64);
  // It does not overflow where e^μ would (R 4.2: 800.5 + log(sqrt(2*pi))).
  EXPECT_NEAR(801.41893853320467, lognormalDistr(800.0, 1.0).entropy(), 1e-15 * 802.0);
}

TEST(Lognormal, FromSample) {
  EXPECT_FALSE(LognormalDistribution::fromSample(std::vector{3.0}));
  EXPECT_FALSE(LognormalDistribution::fromSample(std::vector{2.0, 2.0}));
  // ln 1 = 0 and ln e = 1: μ = 0.5 and σ = 0.5 (population variance).
  const auto d = LognormalDistribution::fromSample(std::vector{1.0, 2.718281828459045});
  ASSERT_TRUE(d);
  EXPECT_BITS(0.5, d->normalOfLog().mean());
  EXPECT_BITS(0.5, d->normalOfLog().stdDev());
  const std::deque<double> dq{1.0, 2.718281828459045};
  EXPECT_EQ(d, td::fromSample<LognormalDistribution>(dq));
  // No upper limit on σ: far beyond what lognormalDistrErr accepts for μ = 0.
  const auto wide = LognormalDistribution::fromSample(std::vector{1e-300, 1e300});
  ASSERT_TRUE(wide);
  EXPECT_NEAR(690.77552789821368, wide->normalOfLog().stdDev(), 1e-13);
  EXPECT_FALSE(lognormalDistrErr(0.0, wide->normalOfLog().stdDev()).has_value());
  // A value ≤ 0, +∞ or NaN makes the variance of the logarithms NaN.
  for (const double bad : {0.0, -1.0, inf, nan}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW_MSG(LognormalDistribution::fromSample(std::vector{1.0, bad, 2.0}), tabulon::Error,
                     normal_msg + "NaN");
  }
}

TEST(Lognormal, Draws) {
  const LognormalDistribution d = lognormalDistr(0.5, 0.75);
  ScriptedGen g{0, std::uint64_t{1} << 63, UINT64_MAX};
  EXPECT_BITS(0.0, td::genContVar(d, g));
  EXPECT_BITS(std::exp(0.5), td::genContVar(d, g));
  EXPECT_BITS(inf, d.genContVar(g));
  EXPECT_EQ(3u, g.draws64());
  EXPECT_EQ(0u, g.draws32());
}

TEST(Lognormal, TextForm) {
  const LognormalDistribution d = lognormalDistr(-0.5, 0.75);
  EXPECT_EQ("lognormalDistr (-0.5) 0.75", tabulon::text::show(d));
  EXPECT_EQ("(lognormalDistr (-0.5) 0.75)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<LognormalDistribution>("lognormalDistr (-0.5) 0.75"));
  // Both checks of lognormalDistrErr.
  EXPECT_FALSE(tabulon::text::read<LognormalDistribution>("lognormalDistr 0.0 0.0"));
  EXPECT_FALSE(tabulon::text::read<LognormalDistribution>("lognormalDistr 0.0 27.0"));
}

TEST(Lognormal, JsonForm) {
  const LognormalDistribution d = lognormalDistr(-0.5, 0.75);
  const nlohmann::json j = tabulon::json::toJson(d);
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(4u, j.size());
  EXPECT_EQ(-0.5, j.at("mean"));
  EXPECT_EQ(0.75, j.at("stdDev"));
  EXPECT_EQ(d.normalOfLog().ndPdfDenom(), j.at("ndPdfDenom"));
  EXPECT_EQ(d.normalOfLog().ndCdfDenom(), j.at("ndCdfDenom"));
  EXPECT_EQ(d, tabulon::json::fromJson<LognormalDistribution>(j));
  // The derived members are recomputed, not read.
  EXPECT_EQ(d, tabulon::json::fromJson<LognormalDistribution>(nlohmann::json::parse(
                   R"({"mean": -0.5, "stdDev": 0.75, "ndPdfDenom": 7, "ndCdfDenom": "x"})")));

  struct Row {
    const char* json;
    std::string msg;
  };
  // The reader is the normal record's: σ > 0 only, not the upper limit of
  // the text and binary readers, so σ = 30 at μ = 0 reads here and fails
  // there.
  const auto wide = tabulon::json::fromJson<LognormalDistribution>(
      nlohmann::json::parse(R"({"mean": 0, "stdDev": 30})"));
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(normalDistr(0.0, 30.0), wide->normalOfLog());
  EXPECT_FALSE(tabulon::text::read<LognormalDistribution>(tabulon::text::show(*wide)));
  EXPECT_EQ(*wide, tabulon::json::fromJson<LognormalDistribution>(tabulon::json::toJson(*wide)));
  const std::vector<LognormalDistribution> list{d, *wide};
  EXPECT_EQ(list, tabulon::json::fromJson<std::vector<LognormalDistribution>>(
                      tabulon::json::toJson(list)));

  const Row bad[] = {
      {R"({"mean": 0, "stdDev": 0})", normal_msg + "0.0"},
      {"[0, 1]", "empty"},
      {R"({"mean": 0})", tabulon::json::keyNotFound("stdDev").message()},
      {"{}", tabulon::json::keyNotFound("mean").message()},
  };
  for (const auto& r : bad) {
    SCOPED_TRACE(r.json);
    const auto e = tabulon::json::fromJson<LognormalDistribution>(nlohmann::json::parse(r.json));
    ASSERT_FALSE(e.has_value());
    EXPECT_EQ(r.msg, e.error().message());
  }
}

TEST(Lognormal, BinaryForm) {
  const LognormalDistribution d = lognormalDistr(-0.5, 0.75);
  std::vector<std::uint8_t> expected = tabulon::binary::encode(-0.5);
  const std::vector<std::uint8_t> sigma = tabulon::binary::encode(0.75);
  expected.insert(expected.end(), sigma.begin(), sigma.end());
  EXPECT_EQ(expected, tabulon::binary::encode(d));
  EXPECT_EQ(d, tabulon::binary::decode<LognormalDistribution>(expected));

  std::vector<std::uint8_t> wide = tabulon::binary::encode(0.0);
  const std::vector<std::uint8_t> thirty = tabulon::binary::encode(30.0);
  wide.insert(wide.end(), thirty.begin(), thirty.end());
  const auto e = tabulon::binary::decode<LognormalDistribution>(wide);
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(limit_msg + "26.641747557046326. Got 30.0", e.error().message);

  const std::vector<LognormalDistribution> list{d, lognormalStandard()};
  EXPECT_EQ(list, tabulon::binary::decode<std::vector<LognormalDistribution>>(
                      tabulon::binary::encode(list)));
}

}  // namespace
