/*
 * Checks the sample statistics: means, variances, weighted and central moments, skewness,
 * kurtosis, covariance and correlation. Small samples worked by hand are compared bit for bit,
 * while reference figures computed in R are compared within a relative tolerance. Tables of rows
 * cover the degenerate inputs, where a formula may divide by zero or return a fixed value instead.
 * Randomly drawn samples serve only to compare one call with another, as in the last test, which
 * runs the operations on several kinds of storage.
 */
#include "tabulon/sample.hpp"

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace s = tabulon::sample;
using Pairs = std::vector<std::pair<double, double>>;
using V = std::vector<double>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One seed gives the same sample on each call within a build. The standard does not fix the
// algorithm of normal_distribution, so the values may differ between standard libraries; compare
// results with each other, not with literals.
V random_sample(std::size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> dist(3.0, 7.0);
  V xs(n);
  for (double& x : xs) x = dist(gen);
  return xs;
}

TEST(Means, WorkedValues) {
  const V xs{1, 2, 3, 4};
  EXPECT_BITS(2.5, s::mean(xs));
  EXPECT_BITS(2.5, s::welfordMean(xs));
  // A plain running sum would lose the 1 next to 1e100 and end on 0; the compensated sum keeps it,
  // giving 1/3.
  EXPECT_BITS(0.3333333333333333, s::mean(V{1e100, 1, -1e100}));  // compensated
  // Added plainly, ten times 0.1 comes to 0.9999999999999999.
  EXPECT_BITS(0.1, s::mean(V(10, 0.1)));
  // The correction term computes ∞ − ∞, so an infinite element gives NaN rather than ∞.
  EXPECT_BITS(nan, s::mean(V{1, inf}));
  // 3 / (1 + 1/2 + 1/4) = 3 / 1.75.
  EXPECT_BITS(1.7142857142857142, s::harmonicMean(V{1, 2, 4}));
  // 1/0 is ∞, and 2/∞ is 0.
  EXPECT_BITS(0.0, s::harmonicMean(V{0, 1}));
  EXPECT_BITS(2.0, s::geometricMean(V{1, 4}));
  EXPECT_BITS(4.0, s::geometricMean(V{2, 8}));
  // ln 0 is −∞, which the compensated sum turns into NaN; a plain sum would have led to exp(−∞) =
  // 0.
  EXPECT_BITS(nan, s::geometricMean(V{0, 1}));
  EXPECT_BITS(nan, s::geometricMean(V{-1, 1}));
  EXPECT_BITS(3.0, s::range(xs));
  EXPECT_BITS(14.0 / 3.0, s::expectation([](double x) { return x * x; }, V{1, 2, 3}));
  // The function may return another arithmetic type, here std::size_t, and the elements need not
  // be numbers: (2 + 6) / 2 = 4.
  EXPECT_BITS(4.0, s::expectation([](const std::string& t) { return t.size(); },
                                  std::vector<std::string>{"ab", "abcdef"}));
}

TEST(Means, AgainstR) {
  // R 4.x: x <- c(2,4,4,4,5,5,7,9,1.5,-3); exp(mean(log(abs(x)))), 1/mean(1/x)
  const V xs{2, 4, 4, 4, 5, 5, 7, 9, 1.5, -3};
  V abs_xs;
  // The sample holds −3, whose logarithm would make the geometric mean NaN.
  for (double x : xs) abs_xs.push_back(std::fabs(x));
  EXPECT_REL(3.94248731045536704, s::geometricMean(abs_xs), 1e-15);
  EXPECT_REL(4.46967009577864527, s::harmonicMean(xs), 1e-15);
}

TEST(Means, EmptyAndOneElement) {
  const V none;
  const V one{-2.75};
  struct Row {
    const char* name;
    // This pointer type picks the overload that takes a tabulon::Sample out of each overloaded
    // name.
    double (*f)(tabulon::Sample) noexcept;
    double empty, single;
  };
  // On an empty sample the results depend on the method: mean divides 0 by 0, welfordMean keeps
  // its starting value 0, and range is −∞ because the maximum starts at −∞ and the minimum at +∞.
  // The variances return 0, but stdErrMean still divides by sqrt(0).
  const Row rows[] = {
      {"mean", s::mean, nan, -2.75},
      {"welfordMean", s::welfordMean, 0.0, -2.75},
      {"harmonicMean", s::harmonicMean, nan, -2.75},
      {"geometricMean", s::geometricMean, nan, nan},  // ln of a negative value
      {"range", s::range, -inf, 0.0},
      {"variance", s::variance, 0.0, 0.0},
      {"varianceUnbiased", s::varianceUnbiased, 0.0, 0.0},
      {"stdDev", s::stdDev, 0.0, 0.0},
      {"stdErrMean", s::stdErrMean, nan, 0.0},
      {"fastVariance", s::fastVariance, 0.0, 0.0},
      {"fastVarianceUnbiased", s::fastVarianceUnbiased, 0.0, 0.0},
      {"fastStdDev", s::fastStdDev, 0.0, 0.0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_BITS(r.empty, r.f(none));
    EXPECT_BITS(r.single, r.f(one));
  }
  // expectation takes a callable and the meanVariance pair returns two values, so neither fits the
  // table's pointer type.
  EXPECT_BITS(nan, s::expectation([](double x) { return x; }, none));
  EXPECT_BITS(nan, s::meanVariance(none).first);
  EXPECT_BITS(0.0, s::meanVariance(none).second);
  EXPECT_BITS(-2.75, s::meanVarianceUnb(one).first);
  EXPECT_BITS(0.0, s::meanVarianceUnb(one).second);
}

TEST(Variance, WorkedValuesOfOneToFour) {
  // The squared deviations from 2.5 add up to 5: variance is 5/4 and varianceUnbiased 5/3.
  const V xs{1, 2, 3, 4};
  EXPECT_BITS(1.25, s::variance(xs));
  EXPECT_BITS(1.6666666666666667, s::varianceUnbiased(xs));
  // stdDev is the root of the unbiased variance, 5/3, whereas fastStdDev below is the root of the
  // biased one, 5/4. Swapping one for the other therefore changes the result by more than
  // rounding.
  EXPECT_BITS(1.2909944487358056, s::stdDev(xs));
  // stdDev / sqrt(4).
  EXPECT_BITS(0.6454972243679028, s::stdErrMean(xs));
  EXPECT_BITS(1.25, s::fastVariance(xs));
  EXPECT_BITS(1.6666666666666667, s::fastVarianceUnbiased(xs));
  EXPECT_BITS(1.118033988749895, s::fastStdDev(xs));
  EXPECT_EQ(s::meanVariance(xs), (std::pair{2.5, 1.25}));
  EXPECT_EQ(s::meanVarianceUnb(xs), (std::pair{2.5, 1.6666666666666667}));
}

TEST(Variance, AgainstR) {
  // R 4.x: var(x), var(x)*(n-1)/n, sd(x), sd(x)/sqrt(n) for the sample below.
  const V xs{2, 4, 4, 4, 5, 5, 7, 9, 1.5, -3};
  EXPECT_REL(10.55833333333333357, s::varianceUnbiased(xs), 1e-15);
  EXPECT_REL(9.50250000000000128, s::variance(xs), 1e-15);
  EXPECT_REL(3.24935891112898334, s::stdDev(xs), 1e-15);
  EXPECT_REL(1.02753750945322331, s::stdErrMean(xs), 1e-15);
  // The fast version gets a tolerance ten times wider than variance does.
  EXPECT_REL(9.50250000000000128, s::fastVariance(xs), 1e-14);
}

TEST(Weighted, RunningUpdateWithRestartAtZeroWeight) {
  struct Row {
    const char* name;
    Pairs xws;
    double mean, variance;
  };
  // The mean moves by w·(x − mean) / W, with W the weight so far, and goes back to 0 when W is 0.
  // The variance adds up w·(x − mean)² around the final mean and divides by W. For the unequal
  // weights the mean is 1 + 3·1/4 = 1.75 and the variance (0.5625 + 3·0.0625) / 4 = 0.1875. After
  // a restart the earlier pairs no longer count in the mean: the last row gives 7, not (1 − 2 +
  // 14) / 2 = 6.5, so the order of the pairs matters.
  const Row rows[] = {
      {"empty", {}, 0.0, 0.0},
      {"equal weights", {{1, 1}, {3, 1}}, 2.0, 1.0},
      {"unequal weights", {{1, 1}, {2, 3}}, 1.75, 0.1875},
      {"zero weight", {{5, 0}}, 0.0, 0.0},
      {"one pair", {{5, 2}}, 5.0, 0.0},
      {"weight back to 0", {{1, 1}, {2, -1}}, 0.0, -inf},  // (1 − 4) / 0
      {"restart", {{1, 1}, {2, -1}, {7, 2}}, 7.0, 5.5},    // (36 − 25 + 0) / 2
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_BITS(r.mean, s::meanWeighted(r.xws));
    EXPECT_BITS(r.variance, s::varianceWeighted(r.xws));
  }
}

TEST(CentralMoment, OrdersZeroAndOneAndEmptySamples) {
  const V none;
  // Orders 0 and 1 have the fixed answers 1 and 0, even without data; from order 2 on an empty
  // sample gives 0/0.
  EXPECT_BITS(1.0, s::centralMoment(0, none));
  EXPECT_BITS(0.0, s::centralMoment(1, none));
  EXPECT_BITS(nan, s::centralMoment(2, none));
  for (std::int64_t k : {1, 2, 3, 7}) EXPECT_BITS(0.0, s::centralMoment(k, V{4.5}));
  const auto [a, b] = s::centralMoments(3, 2, none);
  EXPECT_BITS(nan, a);
  EXPECT_BITS(nan, b);
}

TEST(CentralMoment, NegativeOrderRaises) {
  const char* msg = "Tabulon.Sample.centralMoment: negative input";
  // The order is checked before the sample, so the fixed answers for empty input do not hide the
  // error.
  EXPECT_THROW_MSG(s::centralMoment(-1, V{}), tabulon::Error, msg);
  EXPECT_THROW_MSG(s::centralMoment(-3, V{1, 2}), tabulon::Error, msg);
  // centralMoments raises the message of centralMoment, whichever of its two orders is negative.
  EXPECT_THROW_MSG(s::centralMoments(-1, 4, V{1, 2}), tabulon::Error, msg);
  EXPECT_THROW_MSG(s::centralMoments(4, -1, V{1, 2}), tabulon::Error, msg);
}

TEST(CentralMoment, OneToFourAndFallbacks) {
  // The deviations are ±1.5 and ±0.5. Their fourth powers add up to 10.25, so the moment is 2.5625
  // and the kurtosis 2.5625 / 1.25² − 3 = −1.36.
  const V xs{1, 2, 3, 4};
  EXPECT_BITS(1.25, s::centralMoment(2, xs));
  EXPECT_BITS(0.0, s::centralMoment(3, xs));
  EXPECT_BITS(2.5625, s::centralMoment(4, xs));
  EXPECT_BITS(0.0, s::skewness(xs));
  EXPECT_BITS(-1.36, s::kurtosis(xs));

  const V r = random_sample(101, 7);
  // Below order 2 both come from the compensated two-pass moment.
  const auto [c1, c4] = s::centralMoments(1, 4, r);
  EXPECT_BITS(0.0, c1);
  EXPECT_BITS(s::centralMoment(4, r), c4);
  // variance and the second moment must stay the same computation, down to the rounding.
  EXPECT_BITS(s::variance(r), s::centralMoment(2, r));
}

// Orders up to 2^63 − 1 end: the integer power stops once its value can
// only change sign (0, ±∞, NaN, |x| = 1, a subnormal that x no longer
// moves) or must overflow, and agrees bit for bit with the k − 1 plain
// multiplications wherever those can be run.
TEST(CentralMoment, HugeOrdersEnd) {
  // 2^63 − 1 is odd, so big is the odd order and big − 1 the even one throughout this test.
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_BITS(0.0, s::centralMoment(big, V{1.0}));
  const auto [a, b] = s::centralMoments(big, big - 1, V{1.0});
  EXPECT_BITS(0.0, a);
  EXPECT_BITS(0.0, b);
  // Deviations −1 and +1: the odd power cancels, the even one is 1.
  EXPECT_BITS(0.0, s::centralMoment(big, V{0.0, 2.0}));
  EXPECT_BITS(1.0, s::centralMoment(big - 1, V{0.0, 2.0}));
  // Deviations ±2 overflow: −∞ + ∞ for the odd power, +∞ for the even one
  // (the compensated sum makes an infinite term NaN).
  EXPECT_BITS(nan, s::centralMoment(big, V{-1.0, 3.0}));
  // centralMoments sums plainly when both orders are at least 2, so ∞ survives here; centralMoment
  // compensates and would give NaN.
  EXPECT_BITS(inf, s::centralMoments(big - 1, 2, V{-1.0, 3.0}).first);
  // Powers of ±0.5 underflow to 0, and a further factor cannot bring them back.
  EXPECT_BITS(0.0, s::centralMoment(big, V{0.5, 1.5}));
  // Deviations ±0.75 end on twice the smallest subnormal, which 0.75 no
  // longer moves (1.5 times the smallest is a tie, rounded to even: 2).
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_BITS(2.0 * tiny, s::centralMoment(big - 1, V{-0.5, 1.0}));
  // Deviations ±(1 + 2^-52) grow by one or two ulps a step, yet surely
  // overflow within about 6.4e18 steps: the result comes without them.
  EXPECT_BITS(inf, s::centralMoments(big - 1, 2, V{0.0, 2.0 + 0x1p-51}).first);
  EXPECT_BITS(nan, s::centralMoment(big, V{0.0, 2.0 + 0x1p-51}));

  // The reference: k − 1 multiplications in a fixed order, one list entry per element. It fits
  // only orders small enough to loop over.
  const auto plain = [](const V& xs, std::int64_t k) {
    const double m = s::mean(xs);
    V pw;
    for (const double x : xs) {
      double p = x - m;
      for (std::int64_t i = 1; i < k; ++i) p = (x - m) * p;
      pw.push_back(p);
    }
    return pw;
  };
  // Deviations ±0.75, ±1, ±1.5 and −0: underflow, sign flips and overflow
  // midway; the one-pass moments are plain sums of the same powers.
  for (const V& xs : {V{-0.5, 1.0}, V{0.0, 2.0}, V{-0.5, 2.5}, V{-0.0}}) {
    // 0.75^2000 is about 1e-250 and still normal, while 0.75^4001 has underflowed; 1.5^1999 has
    // already overflowed. Odd and even orders alternate to catch a wrong sign.
    for (const std::int64_t k : {2, 3, 1999, 2000, 4001}) {
      SCOPED_TRACE(::testing::Message() << xs[0] << " " << k);
      const V pw = plain(xs, k);
      // Starting from the first power rather than from 0.0 keeps a −0, since 0.0 + −0.0 is +0.0
      // and its sign bit would differ.
      double expected = pw[0];
      for (std::size_t i = 1; i < pw.size(); ++i) expected += pw[i];
      EXPECT_BITS(expected / static_cast<double>(xs.size()), s::centralMoments(k, 2, xs).first);
    }
  }
}

TEST(SkewnessKurtosis, AgainstRAndDegenerateSamples) {
  // R 4.x: m <- mean(x); c_k <- mean((x-m)^k); c3/c2^1.5, c4/c2^2-3
  const V xs{2, 4, 4, 4, 5, 5, 7, 9, 1.5, -3};
  EXPECT_REL(-0.57977247371803542, s::skewness(xs), 1e-14);
  EXPECT_REL(0.37698258693605968, s::kurtosis(xs), 1e-14);
  // No elements, one element and a constant sample: each leaves 0/0 in the ratio of moments.
  for (const V& d : {V{}, V{3.5}, V{2, 2, 2}}) {
    SCOPED_TRACE(d.size());
    EXPECT_BITS(nan, s::skewness(d));
    EXPECT_BITS(nan, s::kurtosis(d));
  }
}

TEST(Correlation, WorkedValues) {
  struct Row {
    const char* name;
    V xs, ys;
    double cov, cor;
  };
  // Covariance divides by n: for the increasing row (2 + 0 + 2) / 3. The correlation of an empty
  // sample is 0 by rule, but one pair or a constant coordinate gives 0/0. Rounding can push the
  // correlation just past 1, and it is returned like that, so a caller that feeds it to acos, say,
  // must clamp it first.
  const Row rows[] = {
      {"empty", {}, {}, 0.0, 0.0},
      {"one pair", {2}, {9}, 0.0, nan},
      {"increasing", {1, 2, 3}, {2, 4, 6}, 1.3333333333333333, 1.0},
      {"decreasing", {1, 2, 3}, {6, 4, 2}, -1.3333333333333333, -1.0},
      {"not clamped", {3.8, 4.8}, {0.1, 5.0}, 1.225, 1.0000000000000002},
      {"constant", {5, 5, 5}, {1, 7, 2}, 0.0, nan},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_BITS(r.cov, s::covariance2(r.xs, r.ys));
    EXPECT_BITS(r.cor, s::correlation2(r.xs, r.ys));
    const auto xy = s::pair(r.xs, r.ys);
    EXPECT_BITS(r.cov, s::covariance(xy));
    EXPECT_BITS(r.cor, s::correlation(xy));
    // Swapping the coordinates only swaps the factors of each product.
    EXPECT_BITS(r.cor, s::correlation2(r.ys, r.xs));
  }
}

TEST(Correlation, AgainstR) {
  // R 4.x: cor(x, y), cov(x, y)*(n-1)/n
  const V xs{2, 4, 4, 4, 5, 5, 7, 9, 1.5, -3};
  const V ys{1, 3, 2, 8, -1, 4, 4.5, 6, 0, 2};
  EXPECT_REL(0.43375620793048048, s::correlation2(xs, ys), 1e-15);
  EXPECT_REL(3.49249999999999972, s::covariance2(xs, ys), 1e-15);
}

TEST(Correlation, PairsAndTwoSamplesGiveTheSameBits) {
  // Size 1 covers the case where the correlation is NaN on both sides.
  for (std::size_t n : {1, 2, 3, 257}) {
    SCOPED_TRACE(n);
    const V xs = random_sample(n, 1);
    const V ys = random_sample(n, 2);
    const auto xy = s::pair(xs, ys);
    EXPECT_BITS(s::correlation2(xs, ys), s::correlation(xy));
    EXPECT_BITS(s::covariance2(xs, ys), s::covariance(xy));
    if (n >= 2) {
      // The covariance of a sample with itself must round exactly as the variance does.
      EXPECT_BITS(s::variance(xs), s::covariance2(xs, xs));
    }
  }
}

TEST(Correlation, LengthMismatchRaises) {
  const char* cov = "Tabulon.Sample.covariance2: both samples must have same length";
  const char* cor = "Tabulon.Sample.correlation2: both samples must have same length";
  struct Row {
    const char* name;
    V xs, ys;
  };
  // An empty sample against a non-empty one raises too, rather than giving 0.
  const Row rows[] = {
      {"3 and 2", {1, 2, 3}, {1, 2}},
      {"empty and 2", {}, {1, 2}},
      {"1 and empty", {4}, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Each function raises a message of its own, so the three texts are checked apart.
    EXPECT_THROW_MSG(s::covariance2(r.xs, r.ys), tabulon::Error, cov);
    EXPECT_THROW_MSG(s::correlation2(r.xs, r.ys), tabulon::Error, cor);
    EXPECT_THROW_MSG(s::pair(r.xs, r.ys), tabulon::Error,
                     "Tabulon.Sample.pair: vector must have same length");
  }
}

TEST(Pair, JoinsAnyElementTypes) {
  // Neither the containers nor the element types need to match; only the lengths must.
  const auto p = s::pair(std::vector<int>{1, 2}, std::deque<std::string>{"a", "b"});
  EXPECT_EQ(p, (std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "b"}}));
  EXPECT_TRUE(s::pair(V{}, V{}).empty());
}

TEST(Storage, EveryKindGivesTheSameBits) {
  const V xs = random_sample(513, 3);
  const V ys = random_sample(513, 4);
  const std::deque<double> dq(xs.begin(), xs.end());
  const std::vector<std::reference_wrapper<const double>> refs(xs.begin(), xs.end());

  // Each operation through its range template, against the span version.
  const auto check = [&](const char* name, auto op) {
    SCOPED_TRACE(name);
    EXPECT_BITS(op(xs), op(dq));
    EXPECT_BITS(op(xs), op(refs));
  };
  check("mean", [](const auto& v) { return s::mean(v); });
  check("welfordMean", [](const auto& v) { return s::welfordMean(v); });
  check("harmonicMean", [](const auto& v) { return s::harmonicMean(v); });
  check("range", [](const auto& v) { return s::range(v); });
  check("variance", [](const auto& v) { return s::variance(v); });
  check("varianceUnbiased", [](const auto& v) { return s::varianceUnbiased(v); });
  check("stdDev", [](const auto& v) { return s::stdDev(v); });
  check("stdErrMean", [](const auto& v) { return s::stdErrMean(v); });
  check("fastVariance", [](const auto& v) { return s::fastVariance(v); });
  check("fastVarianceUnbiased", [](const auto& v) { return s::fastVarianceUnbiased(v); });
  check("fastStdDev", [](const auto& v) { return s::fastStdDev(v); });
  check("skewness", [](const auto& v) { return s::skewness(v); });
  check("kurtosis", [](const auto& v) { return s::kurtosis(v); });
  check("centralMoment", [](const auto& v) { return s::centralMoment(5, v); });
  check("centralMoments", [](const auto& v) { return s::centralMoments(5, 3, v).first; });
  check("meanVarianceUnb", [](const auto& v) { return s::meanVarianceUnb(v).second; });
  // Here the other storage is the first argument and ys stays a vector; correlation2 below takes
  // it as the second, so both positions are covered.
  check("covariance2", [&ys](const auto& v) { return s::covariance2(v, ys); });
  check("correlation2", [&ys](const auto& v) { return s::correlation2(ys, v); });
  EXPECT_EQ(s::meanVariance(xs), s::meanVariance(dq));
  // Neither argument is a plain vector of doubles here.
  EXPECT_BITS(s::covariance2(xs, ys),
              s::covariance2(refs, std::deque<double>(ys.begin(), ys.end())));

  const auto xy = s::pair(xs, ys);
  // Wrapped pairs check that the functions on pairs accept references as elements too.
  const std::vector<std::reference_wrapper<const std::pair<double, double>>> pair_refs(xy.begin(),
                                                                                       xy.end());
  EXPECT_BITS(s::correlation(xy), s::correlation(pair_refs));
  EXPECT_BITS(s::covariance(xy),
              s::covariance(std::deque<std::pair<double, double>>(xy.begin(), xy.end())));
  EXPECT_BITS(s::meanWeighted(xy), s::meanWeighted(pair_refs));
  EXPECT_BITS(s::varianceWeighted(xy), s::varianceWeighted(pair_refs));
}

}  // namespace
