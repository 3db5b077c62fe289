#include "tabulon/distribution/binomial.hpp"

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
using td::binomial::binomial;
using td::binomial::BinomialDistribution;
using td::binomial::binomialE;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

static_assert(td::DiscreteDistr<BinomialDistribution>);
static_assert(td::Variance<BinomialDistribution>);
static_assert(td::Entropy<BinomialDistribution>);

TEST(Binomial, Construction) {
  EXPECT_EQ(0, binomial(0, 0.5).bdTrials());
  EXPECT_EQ(0.5, binomial(0, 0.5).bdProbability());
  EXPECT_THROW_MSG(binomial(-1, 0.5), Error,
                   "Tabulon.Distribution.Binomial.binomial: n=-1 p=0.5but n>=0 and p in [0,1]");
  EXPECT_THROW_MSG(binomial(3, 1.0000001), Error,
                   "Tabulon.Distribution.Binomial.binomial: n=3 p=1.0000001but n>=0 and p in "
                   "[0,1]");
  EXPECT_THROW_MSG(binomial(3, nan), Error,
                   "Tabulon.Distribution.Binomial.binomial: n=3 p=NaNbut n>=0 and p in [0,1]");
  EXPECT_EQ("Tabulon.Distribution.Binomial.binomial: n=5 p=1.5but n>=0 and p in [0,1]",
            td::binomial::errMsg(5, 1.5));
  EXPECT_FALSE(binomialE(-1, 0.5));
  EXPECT_FALSE(binomialE(3, 1.0000001));
  EXPECT_FALSE(binomialE(3, nan));
  EXPECT_FALSE(binomialE(3, -0.1));
  EXPECT_EQ(binomial(3, 0.25), *binomialE(3, 0.25));
}

TEST(Binomial, Edges) {
  const auto none = binomial(0, 0.5);
  EXPECT_BITS(1.0, none.probability(0));
  EXPECT_BITS(1.0, none.cumulative(0.0));
  EXPECT_BITS(0.0, none.entropy());

  const auto d = binomial(10, 0.3);
  EXPECT_BITS(0.0, d.probability(-1));
  EXPECT_BITS(0.0, d.probability(11));
  EXPECT_BITS(-inf, d.logProbability(-1));
  EXPECT_BITS(-inf, d.logProbability(11));

  const auto zero = binomial(10, 0.0);
  EXPECT_BITS(1.0, zero.probability(0));
  EXPECT_BITS(0.0, zero.probability(1));
  EXPECT_BITS(0.0, zero.logProbability(0));
  EXPECT_BITS(-inf, zero.logProbability(1));
  EXPECT_BITS(-0.0, zero.entropy());  // no term of the direct sum is added

  // p^999 underflows below 2^−1022 for n < 1000: the logarithmic form,
  // whose logarithm is 999·ln 1e-10 (R: dbinom(999, 999, 1e-10, log = TRUE)).
  const auto tiny = binomial(999, 1e-10);
  EXPECT_BITS(0.0, tiny.probability(999));
  EXPECT_NEAR(-23002.825079010516, tiny.logProbability(999), 1e-11);
  const auto sure = binomial(2000, 1.0);  // the logarithmic form
  EXPECT_BITS(1.0, sure.probability(2000));
  EXPECT_BITS(0.0, sure.probability(1999));
  EXPECT_BITS(0.0, sure.logProbability(2000));
}

TEST(Binomial, Cumulative) {
  const auto d = binomial(10, 0.3);
  EXPECT_BITS(d.cumulative(2.0), d.cumulative(2.5));
  EXPECT_BITS(0.0, d.cumulative(-1e19));
  EXPECT_BITS(0.0, d.cumulative(-0.5));
  EXPECT_BITS(0.0, d.cumulative(-inf));
  EXPECT_BITS(1.0, d.cumulative(1e19));
  EXPECT_BITS(1.0, d.cumulative(10.0));
  EXPECT_BITS(1.0, d.cumulative(inf));
  EXPECT_BITS(1.0, d.complCumulative(-0.5));
  EXPECT_BITS(1.0, d.complCumulative(-inf));
  EXPECT_BITS(0.0, d.complCumulative(10.0));
  EXPECT_BITS(0.0, d.complCumulative(1e300));
  EXPECT_BITS(0.0, d.complCumulative(inf));
  EXPECT_THROW_MSG(d.cumulative(nan), Error, "Tabulon.Distribution.Binomial.cumulative: NaN input");
  EXPECT_THROW_MSG(d.complCumulative(nan), Error,
                   "Tabulon.Distribution.Binomial.complCumulative: NaN input");
}

// At n = 10^15 the cumulative is still right to the last digits: at the
// mean it is 1 − I_0.25(2.5e14 + 1, 7.5e14) (mpmath, 60 digits, quadrature).
TEST(Binomial, CumulativeAtHugeTrials) {
  const auto d = binomial(1000000000000000, 0.25);
  EXPECT_REL(0.50000001699519780921, d.cumulative(2.5e14), 1e-15);
  EXPECT_REL(0.49999998300480219079, d.complCumulative(2.5e14), 1e-15);
  // A few successes in 10^8 trials: the exact sum of the six masses
  // (mpmath, 50 digits). p = 2^-23 keeps 1 − p exact, which the cumulative
  // at this n is too steep to do without.
  const auto rare = binomial(100000000, 0x1p-23);
  EXPECT_REL(0.021371996452193337257, rare.cumulative(5.0), 1e-14);
  EXPECT_REL(0.97862800354780666274, rare.complCumulative(5.0), 1e-14);
}

TEST(Binomial, Values) {
  // R: dbinom, pbinom (lower and upper tails); -1 where not checked. The
  // last column is the relative tolerance of the mass.
  struct Row {
    std::int64_t n;
    double p;
    std::int64_t k;
    double mass, lower, upper, tol;
  };
  const Row rows[] = {
      {10, 0.3, 0, 0.02824752489999998, -1, -1, 1e-15},
      {10, 0.3, 3, 0.26682793199999993, 0.64961071840000018, 0.35038928159999977, 1e-15},
      {10, 0.3, 10, 5.9048999999999949e-06, -1, -1, 1e-15},
      {999, 0.45, 900, 9.8250109109006277e-200, -1, -1, 1e-13},
      // 0.3^600 is subnormal: the product cannot be formed.
      {999, 0.3, 600, 5.8193418086061718e-86, -1, -1, 1e-13},
      {1000, 0.5, 500, 0.025225018178360804, -1, -1, 1e-13},
      {1000000, 0.3, 300000, 0.00087056315463668028, -1, -1, 1e-13},
      {1000000, 0.3, 299500, -1, 0.13785089222414654, 0.86214910777585341, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.p << ", " << r.k);
    const auto d = binomial(r.n, r.p);
    const auto x = static_cast<double>(r.k);
    if (r.mass >= 0) {
      EXPECT_NEAR(r.mass, d.probability(r.k), r.tol * r.mass);
      EXPECT_NEAR(std::log(r.mass), d.logProbability(r.k), r.tol);
    }
    if (r.lower >= 0) {
      EXPECT_NEAR(r.lower, d.cumulative(x), 1e-12 * r.lower);
    }
    if (r.upper >= 0) {
      EXPECT_NEAR(r.upper, d.complCumulative(x), 1e-12 * r.upper);
    }
  }
  const auto d = binomial(10, 0.3);
  EXPECT_NEAR(d.cumulative(3.0), td::sumProbabilities(d, 0, 3), 1e-15);
}

// From 1000 trials up to the largest n the mass keeps its digits, where
// ln C(n, k), k·ln p and (n − k)·ln(1 − p), each of the size of n, would
// cancel to about n·ε. Values: mpmath at 60 digits, binomial(n, k)·p^k·
// (1 − p)^(n − k) in logarithms with the double p taken exactly; k at the
// mean and some standard deviations from it. The log mass is held to the
// same 1e-13, absolutely.
TEST(Binomial, MassAtLargeTrials) {
  struct Row {
    std::int64_t n;
    double p;
    std::int64_t k;
    double mass, logMass;
  };
  const Row rows[] = {
      {1000, 0.3, 300, 0.027521003821268385527, -3.5928057905186981179},
      {1000, 0.5, 540, 0.0010280073555079840375, -6.8801329568113531497},
      {100000, 0.9, 89715, 0.000047307709027841347087, -9.9588372941853106929},
      {1000000, 0.3, 300000, 0.00087056315463668078156, -7.0463702515465391},
      {1000000, 0.3, 300458, 0.00052816661743740331385, -7.5460987607092322413},
      {100000000, 0.5, 50003500, 0.000062450786657734349853, -9.6811317248709935125},
      {100000000, 0.001, 101264, 4.3661876940032046792e-7, -14.644205403831748363},
      {10000000000, 0.25, 2499913397, 1.2468366931133021116e-6, -13.594900859655269045},
      {1000000000000, 0.3, 300000000000, 8.7056342755109039224e-7, -13.954125217036926152},
      {1000000000000, 0.3, 300001374773, 9.6710929707758378122e-9, -18.454124506900762955},
      {10000000000000, 1e-09, 10200, 0.00054169002739581033495, -7.5208166252985522826},
      {100000000000000, 0.7, 69999993126136, 2.8263051820107930369e-8, -17.38171047471708073},
      {1000000000000000, 0.25, 250000000000000, 2.9134624815788764694e-8, -17.35133851387417996},
      {1000000000000000, 0.25, 250000082158384, 4.4372020773217663572e-16, -35.351337472861973985},
      {1000000000000000, 0.999999999999999, 999999999999999, 0.36787932359982677877, -1.0000003195928371424},
      {9007199254740994, 0.5, 4503599674823630, 5.0991517150014805236e-9, -19.094191641442431341},
      {9223372036854775807, 0.25, 2305843011843813376, 4.1055912425739062843e-11, -23.916086260541754894},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.p << ", " << r.k);
    const auto d = binomial(r.n, r.p);
    EXPECT_REL(r.mass, d.probability(r.k), 1e-13);
    EXPECT_NEAR(r.logMass, d.logProbability(r.k), 1e-13);
  }
}

TEST(Binomial, Moments) {
  const auto d = binomial(10, 0.25);
  EXPECT_BITS(2.5, d.mean());
  EXPECT_BITS(1.875, d.variance());
  EXPECT_BITS(std::sqrt(1.875), d.stdDev());
  EXPECT_BITS(2.5, *tabulon::distribution::maybeMean(d));
  EXPECT_BITS(1.875, *tabulon::distribution::maybeVariance(d));
  EXPECT_BITS(std::sqrt(1.875), *tabulon::distribution::maybeStdDev(d));
  EXPECT_BITS(d.entropy(), *tabulon::distribution::maybeEntropy(d));
}

TEST(Binomial, Entropy) {
  // −Σ P ln P with mpmath at 40 digits over the whole mass (binomial
  // coefficients from log-gamma). Up to 100 trials the thresholded plain sum,
  // above it the sum from the mode outward, which is no Poisson entropy of n·p.
  struct Row {
    std::int64_t n;
    double p;
    double expected, tol;
  };
  const Row rows[] = {
      {100, 0.3, 2.9405404742356689107, 1e-14},
      {101, 0.3, 2.9455224153344297342, 1e-14},
      {101, 0.999, 0.33600899557808071121, 1e-14},
      {150, 1e-3, 0.44215844203846408728, 1e-14},
      {2000, 0.99, 2.9076280637269321609, 1e-14},
      {1000000000, 1e-7, 3.7206860225111025176, 1e-14},
      {47000, 0.3, 6.0175647484173014013, 1e-14},  // variance 9870: the sum
      {47700, 0.3, 6.024956666336967597, 1e-14},   // variance 10017: the expansion
      {1000000, 0.5, 7.6335466316267811509, 1e-14},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.p);
    EXPECT_NEAR(r.expected, binomial(r.n, r.p).entropy(), r.tol * r.expected);
  }
  // A certain outcome has no entropy, whatever n.
  EXPECT_BITS(0.0, binomial(101, 1.0).entropy());
  EXPECT_BITS(0.0, binomial(101, 0.0).entropy());
  EXPECT_BITS(0.0, binomial(INT64_MAX, 1.0).entropy());
  // Far beyond any sum: ½·ln(2πe·npq) to the last digits.
  const double v = static_cast<double>(INT64_MAX) * 0.25;
  EXPECT_NEAR(0.5 * std::log(2.0 * M_PI * M_E * v), binomial(INT64_MAX, 0.5).entropy(), 1e-14);
  // For small p the Poisson entropy of n·p is close but not equal.
  EXPECT_NEAR(td::poisson::internal::poissonEntropy(100.0), binomial(1000000000, 1e-7).entropy(),
              1e-7);
}

TEST(Binomial, Forms) {
  const auto d = binomial(10, 0.25);
  EXPECT_EQ("binomial 10 0.25", tabulon::text::show(d));
  EXPECT_EQ("(binomial 10 0.25)", tabulon::text::show(d, 11));
  EXPECT_EQ(d, tabulon::text::read<BinomialDistribution>("binomial 10 0.25"));
  EXPECT_EQ(d, tabulon::text::read<BinomialDistribution>(" ( binomial 10 0.25 ) "));
  EXPECT_FALSE(tabulon::text::read<BinomialDistribution>("binomial (-1) 0.25"));
  EXPECT_FALSE(tabulon::text::read<BinomialDistribution>("binomial 10 1.5"));
  EXPECT_FALSE(tabulon::text::read<BinomialDistribution>("binomial 10.0 0.5"));

  const auto j = tabulon::json::toJson(d);
  EXPECT_EQ(10, j.at("bdTrials").get<std::int64_t>());
  EXPECT_EQ(0.25, j.at("bdProbability").get<double>());
  EXPECT_EQ(2u, j.size());
  EXPECT_EQ(d, *tabulon::json::fromJson<BinomialDistribution>(j));
  EXPECT_EQ("empty",
            tabulon::json::fromJson<BinomialDistribution>(nlohmann::json(3)).error().message());
  EXPECT_EQ(td::binomial::errMsg(-2, 0.5),
            tabulon::json::fromJson<BinomialDistribution>(
                nlohmann::json{{"bdTrials", -2}, {"bdProbability", 0.5}})
                .error()
                .message());
  EXPECT_EQ(td::binomial::errMsg(4, 2.0),
            tabulon::json::fromJson<BinomialDistribution>(
                nlohmann::json{{"bdTrials", 4}, {"bdProbability", 2.0}})
                .error()
                .message());

  const auto bytes = tabulon::binary::encode(d);
  ASSERT_GE(bytes.size(), 8u);
  const std::vector<std::uint8_t> n_bytes(bytes.begin(), bytes.begin() + 8);
  EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 10}), n_bytes);
  EXPECT_EQ(d, *tabulon::binary::decode<BinomialDistribution>(bytes));
  auto bad = tabulon::binary::encode(std::int64_t{-1});
  const auto p = tabulon::binary::encode(0.5);
  bad.insert(bad.end(), p.begin(), p.end());
  EXPECT_EQ(td::binomial::errMsg(-1, 0.5),
            tabulon::binary::decode<BinomialDistribution>(bad).error().message);
}

// From 100 trials on, both the product (below 1000 trials) and the log mass's
// saddle-point form keep the mass to 1e-13. Values: mpmath at 60 digits,
// binomial(n, k)·p^k·(1 − p)^(n − k) with the double p taken exactly.
TEST(Binomial, MassFromHundredTrials) {
  struct Row {
    std::int64_t n;
    double p;
    std::int64_t k;
    double mass, logMass;
  };
  const Row rows[] = {
      {100, 0.5, 50, 7.9589237387178761498e-2, -2.5308764039771049327},
      {100, 0.3, 18, 2.359706054351607301e-3, -6.0492182209428617632},
      {119, 0.5, 59, 7.2684978910116716986e-2, -2.6216205332584384063},
      {119, 0.5, 88, 5.4994350146498672799e-8, -16.716035381599589293},
      {121, 0.5, 60, 7.2089200394460022585e-2, -2.6298510323949538763},
      {121, 0.5, 25, 1.9793993039009902528e-11, -24.6456426061258343},
      {121, 0.3, 36, 7.8984112324658747086e-2, -2.5385085565548522457},
      {200, 0.45, 120, 6.7808460263536929263e-6, -11.901408681148639633},
      {500, 0.3, 150, 3.8908377503982648983e-2, -3.2465456915448182659},
      {999, 0.5, 500, 2.5225018178360801907e-2, -3.6799189920941293417},
      {999, 0.3, 400, 3.4381291373913623429e-12, -26.396093647895724294},
      {999, 0.45, 900, 9.8250109108992985149e-200, -458.23208733053032687},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.n << ", " << r.p << ", " << r.k);
    const auto d = binomial(r.n, r.p);
    EXPECT_REL(r.mass, d.probability(r.k), 1e-13);
    EXPECT_NEAR(r.logMass, d.logProbability(r.k), 1e-13);
  }
  // At the ends the mass is the power alone, p^n or (1 − p)^n: exact here.
  EXPECT_BITS(0x1p-119, binomial(119, 0.5).probability(0));
  EXPECT_BITS(0x1p-999, binomial(999, 0.5).probability(999));
}

}  // namespace
