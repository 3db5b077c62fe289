#include "tabulon/distribution/negative_binomial.hpp"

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
using td::negative_binomial::negativeBinomial;
using td::negative_binomial::NegativeBinomialDistribution;
using td::negative_binomial::negativeBinomialE;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::DiscreteDistr<NegativeBinomialDistribution>);
static_assert(td::Variance<NegativeBinomialDistribution>);
static_assert(td::Entropy<NegativeBinomialDistribution>);

TEST(NegativeBinomial, Construction) {
  EXPECT_EQ(2.5, negativeBinomial(2.5, 0.3).nbdSuccesses());
  EXPECT_EQ(0.3, negativeBinomial(2.5, 0.3).nbdProbability());
  EXPECT_EQ(negativeBinomial(1.0, 1.0), *negativeBinomialE(1.0, 1.0));
  for (auto [r, p] :
       {std::pair{0.0, 0.5}, {-1.0, 0.5}, {nan, 0.5}, {1.0, 0.0}, {1.0, 1.5}, {1.0, nan}}) {
    SCOPED_TRACE(::testing::Message() << r << ", " << p);
    EXPECT_FALSE(negativeBinomialE(r, p));
    EXPECT_THROW_MSG(negativeBinomial(r, p), Error, td::negative_binomial::errMsg(r, p));
  }
  EXPECT_EQ(
      "Tabulon.Distribution.NegativeBinomial.negativeBinomial: r=0.0 p=0.5, but need r>0 "
      "and p in (0,1]",
      td::negative_binomial::errMsg(0.0, 0.5));
  EXPECT_EQ(
      "Tabulon.Distribution.NegativeBinomial.negativeBinomial: r=-1.0 p=NaN, but need "
      "r>0 and p in (0,1]",
      td::negative_binomial::errMsg(-1.0, nan));
}

TEST(NegativeBinomial, Mass) {
  const auto d = negativeBinomial(2.0, 0.5);
  EXPECT_BITS(0.25, d.probability(0));
  EXPECT_BITS(0.25, d.probability(1));
  EXPECT_BITS(0.1875, d.probability(2));
  EXPECT_BITS(0.0, d.probability(-1));
  EXPECT_BITS(-inf, d.logProbability(-1));
  // At r ≥ 1 and r + k < 100 the log mass takes the logarithmic form.
  EXPECT_NEAR(std::log(0.25), d.logProbability(1), 1e-15);
  EXPECT_BITS(d.probability(3), td::negative_binomial::probability(d, 3));
  EXPECT_BITS(d.logProbability(3), td::negative_binomial::logProbability(d, 3));
  // r = 1: a geometric mass 0.5^(k + 1); exp(k·log1p(−p)) errs in
  // proportion to k.
  const auto g = negativeBinomial(1.0, 0.5);
  for (std::int64_t k = 0; k < 60; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(std::ldexp(1.0, static_cast<int>(-k - 1)), g.probability(k),
                static_cast<double>(k + 2) * 1e-16 * std::ldexp(1.0, static_cast<int>(-k - 1)));
  }
  // p^r below 2^−1022: the logarithmic form, here 0.
  EXPECT_BITS(0.0, negativeBinomial(500.0, 0.01).probability(0));
  // p = 1 is the unit mass at 0, taken before the closed forms, which give
  // 0·∞ there.
  const auto sure = negativeBinomial(3.0, 1.0);
  EXPECT_BITS(1.0, sure.probability(0));
  EXPECT_BITS(0.0, sure.logProbability(0));
  EXPECT_BITS(0.0, sure.probability(1));
  EXPECT_BITS(-inf, sure.logProbability(1));
  EXPECT_BITS(1.0, sure.cumulative(0.0));
  EXPECT_BITS(0.0, sure.mean());
  EXPECT_BITS(0.0, sure.variance());
  EXPECT_BITS(0.0, sure.entropy());
}

TEST(NegativeBinomial, Values) {
  // R: dnbinom(k, size = r, prob = p). The rows cover the running product
  // (k < 50), the logBeta coefficient (k ≥ 50) and the exponential of the
  // log mass (k + r ≥ 1000, or r < 1).
  struct Row {
    double r, p;
    std::int64_t k;
    double mass, tol;
  };
  const Row rows[] = {
      {2.5, 0.3, 10, 0.03950099641037319, 1e-15},
      {2.5, 0.3, 49, 3.3936071011203527e-07, 1e-14},
      {2.5, 0.3, 60, 9.0302429231022613e-09, 1e-13},
      {0.5, 0.01, 999, 7.7830062883882907e-08, 1e-13},
      {0.5, 0.01, 1000, 7.7013236373916579e-08, 1e-12},
      {40.0, 0.02, 3000, 1.3489473049980329e-05, 1e-12},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.r << ", " << r.p << ", " << r.k);
    const auto d = negativeBinomial(r.r, r.p);
    EXPECT_NEAR(r.mass, d.probability(r.k), r.tol * r.mass);
    EXPECT_NEAR(std::log(r.mass), d.logProbability(r.k), 1e-11);
  }
  // Where the forms switch. Below k = 50 the direct form is fixed to the
  // last bit: (c·q)·s with the running product c, q = exp(k·log1p(−p)) and
  // s = pow(p, r), worked in Python floats (the C library's exp, log1p, pow);
  // R's dnbinom agrees to 2 ulps. The logarithmic form (k + r ≥ 1000, or a
  // factor below 2^−1022) is exp of the log mass, bit for bit.
  struct Switch {
    double r, p;
    std::int64_t k;
    double direct;  // -1: the logarithmic form
  };
  const Switch switches[] = {
      {2.5, 0.3, 10, 0.039500996410373176},
      {2.5, 0.3, 49, 3.393607101120351e-07},
      {0.5, 0.01, 1000, -1},
      {1.0, 0.01, 999, -1},  // k + r exactly 1000
      {500.0, 0.01, 0, -1},  // p^r below 2^−1022
  };
  for (const auto& r : switches) {
    SCOPED_TRACE(::testing::Message() << r.r << ", " << r.p << ", " << r.k);
    const auto d = negativeBinomial(r.r, r.p);
    if (r.direct >= 0) {
      EXPECT_BITS(r.direct, d.probability(r.k));
    } else {
      EXPECT_BITS(std::exp(d.logProbability(r.k)), d.probability(r.k));
    }
  }
  // R: dnbinom(999, 1, 0.01).
  EXPECT_NEAR(4.3607320616826494e-07, negativeBinomial(1.0, 0.01).probability(999),
              1e-12 * 4.4e-07);
  // R: pnbinom(5, 2.5, 0.3) and its upper tail.
  const auto d = negativeBinomial(2.5, 0.3);
  EXPECT_NEAR(0.55618373470826832, d.cumulative(5.0), 1e-14);
  EXPECT_NEAR(0.44381626529173168, d.complCumulative(5.0), 1e-14);
  EXPECT_NEAR(d.cumulative(5.0), td::sumProbabilities(d, 0, 5), 1e-15);
}

// At large r or k, and at r below 1, the mass keeps its digits, where the
// logarithms of the coefficient and the powers, of the size of r and k,
// would cancel, and where n = k + r − 1 would round off the digits of a
// small r. Values: mpmath at 60 digits, exp(loggamma(k + r) − loggamma(r) −
// loggamma(k + 1) + r·ln p + k·ln(1 − p)) with the doubles r and p taken
// exactly. The log mass is held to the same 1e-13, absolutely.
TEST(NegativeBinomial, MassAtLargeAndSmallSuccesses) {
  struct Row {
    double r, p;
    std::int64_t k;
    double mass, logMass;
  };
  const Row rows[] = {
      {1e-12, 0.5, 3, 4.1666666666700284696e-14, -30.809074946275686995},
      {1e-12, 0.05, 200, 1.7526333124464929733e-19, -43.187997359983814877},
      {0.001, 0.3, 60, 8.4963642326983876651e-15, -32.399138060249722042},
      {0.3, 0.05, 700, 3.5373815202931760542e-19, -42.48572999697502685},
      {50, 0.5, 60, 0.021975851876184862074, -3.8178110704655720396},
      {1e3, 0.01, 99000, 0.00012678161323544588602, -8.973044532505145889},
      {1e6, 0.5, 1002828, 0.000038227341904545373241, -10.17195954171989021},
      {1e10, 0.99, 101000000, 0.00002395590824914719417, -10.639295573543211414},
      {1e12, 0.01, 99000000000000, 4.0095207790915046196e-9, -19.334594109230370835},
      {1e14, 0.01, 9900000994987438, 2.4318971184532175961e-10, -22.137179269998936175},
      {1e15, 0.5, 1000000134164079, 9.9099160767192274417e-11, -23.034900143173446327},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.r << ", " << r.p << ", " << r.k);
    const auto d = negativeBinomial(r.r, r.p);
    EXPECT_REL(r.mass, d.probability(r.k), 1e-13);
    EXPECT_NEAR(r.logMass, d.logProbability(r.k), 1e-13);
  }
}

TEST(NegativeBinomial, Cumulative) {
  const auto d = negativeBinomial(2.0, 0.5);
  EXPECT_NEAR(0.5, d.cumulative(1.0), 1e-16);
  EXPECT_BITS(d.cumulative(1.0), d.cumulative(1.7));
  EXPECT_BITS(0.0, d.cumulative(-0.5));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(1.0, d.cumulative(1e300));  // ⌊x⌋ + 1 formed in doubles
  EXPECT_BITS(1.0, d.complCumulative(-1.0));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  EXPECT_BITS(1.0, d.complCumulative(-inf));
  EXPECT_THROW_MSG(d.cumulative(nan), Error,
                   "Tabulon.Distribution.NegativeBinomial.cumulative: NaN input");
  EXPECT_THROW_MSG(d.complCumulative(nan), Error,
                   "Tabulon.Distribution.NegativeBinomial.complCumulative: NaN input");
}

// Where 1 − p rounds to 1 the upper tail is taken from p itself: with r = p
// = 2^-1074 it is 1 − p^r = r·1074·ln 2 = 744.44·2^-1074, which rounds to
// 744·2^-1074 (exact arithmetic), while the cumulative rounds to 1.
TEST(NegativeBinomial, TailWhereOneMinusPRoundsToOne) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const auto d = negativeBinomial(tiny, tiny);
  EXPECT_BITS(1.0, d.cumulative(0.0));
  EXPECT_BITS(744.0 * tiny, d.complCumulative(0.0));
  // Further out the tail is r·(−ln p − H_k): 743.44 and 742.16 times the
  // smallest subnormal, rounded.
  EXPECT_BITS(1.0, d.cumulative(1.0));
  EXPECT_BITS(743.0 * tiny, d.complCumulative(1.0));
  EXPECT_BITS(742.0 * tiny, d.complCumulative(5.0));
  // r = 1e-310, p = 1e-300: 1e-310·(300·ln 10 − 1) (mpmath, 30 digits).
  EXPECT_REL(6.8977552789821160e-308, negativeBinomial(1e-310, 1e-300).complCumulative(1.0), 1e-13);
}

// At r = 10^15 the cumulative at 10^15 failures is I_0.5(10^15, 10^15 + 1)
// (mpmath, 60 digits, quadrature).
TEST(NegativeBinomial, CumulativeAtHugeSuccesses) {
  const auto d = negativeBinomial(1e15, 0.5);
  EXPECT_REL(0.50000000892062058076, d.cumulative(1e15), 1e-15);
  EXPECT_REL(0.49999999107937941924, d.complCumulative(1e15), 1e-15);
}

TEST(NegativeBinomial, Moments) {
  const auto d = negativeBinomial(2.0, 0.5);
  EXPECT_BITS(2.0, d.mean());
  EXPECT_BITS(4.0, d.variance());
  EXPECT_BITS(2.0, d.stdDev());
  EXPECT_BITS(2.0, *tabulon::distribution::maybeMean(d));
  EXPECT_BITS(4.0, *tabulon::distribution::maybeVariance(d));
  EXPECT_BITS(2.0, *tabulon::distribution::maybeStdDev(d));
}

TEST(NegativeBinomial, Entropy) {
  // Independent values: for r = 1 the closed form of the geometric
  // distribution, −(p ln p + q ln q)/p; otherwise mpmath at 80 digits through
  // H = ln Γ(r) − r ln p − μ ln q − E[ln Γ(X + r) − ln Γ(X + 1)], the
  // expectation as a quadrature of Malmstén's integral over the generating
  // function (p/(1 − q e^−t))^r.
  struct Row {
    double r, p, expected;
  };
  const Row rows[] = {
      {1.0, 0.5, 1.3862943611198906188},  // 2 ln 2
      {2.0, 0.5, 1.8794469013699887379},
      {2.5, 0.3, 2.7411153640843011268},
      {500.0, 0.5, 4.8720654623079154811},
      // The first mass underflows (0.5^2000): once −0.0, now the sum from
      // the mode.
      {2000.0, 0.5, 5.5657758089529024343},
      {1e5, 0.5, 7.521971105952051018},  // the Edgeworth expansion
      {1e-10, 0.5, 1.7519494812940542029e-9},
      // Spread over millions of terms: the head plus the integral of the
      // tail; the plain series would take up to 1e13 terms.
      {1.0, 1e-3, 7.9072551122320869979},
      {1.0, 1e-5, 12.512920464953561588},
      {1.0, 1e-12, 28.631021115928048228},
      {0.5, 1e-6, 13.906687360981394257},
      {3.0, 1e-5, 13.360498975299905755},
      {50.0, 1e-5, 14.881170413323222917},
      {1e-3, 1e-6, 0.19749941107355049733},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.r << ", " << r.p);
    const auto d = negativeBinomial(r.r, r.p);
    EXPECT_NEAR(r.expected, d.entropy(), 1e-12 * r.expected);
    EXPECT_BITS(d.entropy(), *tabulon::distribution::maybeEntropy(d));
  }
  // It ends at once however far the mass spreads.
  const double far = negativeBinomial(0.5, 1e-300).entropy();
  EXPECT_TRUE(far > 600.0 && far < 800.0) << far;
  EXPECT_TRUE(std::isfinite(negativeBinomial(1e300, 1e-300).entropy()));
}

TEST(NegativeBinomial, Forms) {
  const auto d = negativeBinomial(2.5, 0.3);
  EXPECT_EQ("negativeBinomial 2.5 0.3", tabulon::text::show(d));
  EXPECT_EQ("(negativeBinomial 2.5 0.3)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<NegativeBinomialDistribution>("negativeBinomial 2.5 0.3"));
  EXPECT_FALSE(tabulon::text::read<NegativeBinomialDistribution>("negativeBinomial 0.0 0.3"));

  const auto j = tabulon::json::toJson(d);
  EXPECT_EQ(2.5, j.at("nbdSuccesses").get<double>());
  EXPECT_EQ(0.3, j.at("nbdProbability").get<double>());
  EXPECT_EQ(d, *tabulon::json::fromJson<NegativeBinomialDistribution>(j));
  EXPECT_EQ(
      "empty",
      tabulon::json::fromJson<NegativeBinomialDistribution>(nlohmann::json(1.0)).error().message());
  EXPECT_EQ("empty", tabulon::json::fromJson<NegativeBinomialDistribution>(nlohmann::json::array())
                         .error()
                         .message());
  EXPECT_EQ(td::negative_binomial::errMsg(3.0, 0.0),
            tabulon::json::fromJson<NegativeBinomialDistribution>(
                nlohmann::json{{"nbdSuccesses", 3.0}, {"nbdProbability", 0.0}})
                .error()
                .message());
  EXPECT_FALSE(
      tabulon::json::fromJson<NegativeBinomialDistribution>(nlohmann::json{{"nbdSuccesses", 3.0}}));

  EXPECT_EQ(d, *tabulon::binary::decode<NegativeBinomialDistribution>(tabulon::binary::encode(d)));
  auto bad = tabulon::binary::encode(-1.0);
  const auto p = tabulon::binary::encode(0.5);
  bad.insert(bad.end(), p.begin(), p.end());
  EXPECT_EQ(td::negative_binomial::errMsg(-1.0, 0.5),
            tabulon::binary::decode<NegativeBinomialDistribution>(bad).error().message);
}

// The saddle-point form, its share r/(r + k) taken into its one logarithm,
// from a fraction of a success to 10^15 of them. References: mpmath at 60
// digits, exp(lnΓ(r + k) − lnΓ(k + 1) − lnΓ(r) + r·ln p + k·ln(1 − p)).
TEST(NegativeBinomial, SaddlePointMasses) {
  struct Row {
    double r, p;
    std::int64_t k;
    double mass;
  };
  const Row rows[] = {
      {0.5, 0.5, 20, 8.4543670060944397653e-8},
      {60.0, 0.5, 120, 7.8502277014250390239e-7},
      {1e6, 0.3, 2333333, 0.00014304817099769194152},
      {1e15, 0.5, 1000000030000000, 7.1232600789062823604e-9},
      {2500.0, 0.01, 250000, 0.000070031656873130310427},
      {0.3, 0.9, 7, 8.17021478850884183e-9},
      {1000.0, 0.5, 1100, 0.00076670198968250400845},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.r << ", " << r.p << ", " << r.k);
    EXPECT_NEAR(r.mass, negativeBinomial(r.r, r.p).probability(r.k), 1e-13 * r.mass);
  }
}

}  // namespace
