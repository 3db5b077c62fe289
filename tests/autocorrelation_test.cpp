/*
 * Checks autocovariance and autocorrelation on small samples worked by hand, then on simulated
 * noise. A sample of n values yields lags 0 to n − 2. Each autocorrelation comes with a lower and
 * an upper band, centred on −1/n beyond lag 0 and fixed at 1 at lag 0.
 */
#include "tabulon/autocorrelation.hpp"

#include <cmath>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace ac = tabulon::autocorrelation;
using V = std::vector<double>;

TEST(Autocovariance, DividesByTheLengthAtEveryLag) {
  // d = (−1.5, −0.5, 0.5, 1.5): c_0 = 5/4, c_1 = 1.25/4, c_2 = −1.5/4.
  EXPECT_EQ(ac::autocovariance(V{1, 2, 3, 4}), (V{1.25, 0.3125, -0.375}));
  // Two values give c_0 = (1 + 1)/2 alone, since lag n − 1 is not reported.
  EXPECT_EQ(ac::autocovariance(V{1, 3}), V{1.0});
}

TEST(Autocovariance, EmptyBelowTwoValues) {
  EXPECT_TRUE(ac::autocovariance(V{}).empty());
  EXPECT_TRUE(ac::autocovariance(V{7}).empty());
}

TEST(Autocovariance, SameForEveryStorageKind) {
  const V xs{0.1, 2.5, -3.25, 4.0, 1e-3};
  // These values are exact in float, so widening them loses nothing against the double literals
  // below.
  const std::deque<float> fs{0.5f, 1.5f, -2.0f};
  EXPECT_EQ(ac::autocovariance(std::deque<double>(xs.begin(), xs.end())), ac::autocovariance(xs));
  EXPECT_EQ(ac::autocovariance(fs), ac::autocovariance(V{0.5, 1.5, -2.0}));
}

TEST(Autocorrelation, BandsUseTheSquaresOfTheLagsBelow) {
  // r = (1, 0); at lag 1 no lag lies below, so the half-width is 1.96·√(1/3).
  const auto [r, lower, upper] = ac::autocorrelation(V{1, 2, 3});
  // EXPECT_EQ compares exactly, so the order of rounding matters: root first, then the factor
  // 1.96.
  const double b = std::sqrt(1.0 / 3.0) * 1.96;
  EXPECT_EQ(r, (V{1.0, 0.0}));
  EXPECT_EQ(lower, (V{1.0, -(1.0 / 3.0) - b}));
  EXPECT_EQ(upper, (V{1.0, -(1.0 / 3.0) + b}));

  // At lag 2 the band widens by r_1²: 1.96·√((1 + 2·r_1²)/n).
  const V xs{1, 2, 3, 4};
  const auto [r4, lo4, up4] = ac::autocorrelation(xs);
  const double r1 = 0.3125 / 1.25;
  EXPECT_EQ(r4, (V{1.0, r1, -0.375 / 1.25}));
  // With r1 = 0.25 the half-width is 1.96·√(1.125/4) ≈ 1.039, which puts the upper band near
  // 0.789.
  EXPECT_EQ(up4[2], -(1.0 / 4.0) + std::sqrt((r1 * r1 + r1 * r1 + 1.0) / 4.0) * 1.96);
  EXPECT_EQ(lo4[2], -(1.0 / 4.0) - std::sqrt((r1 * r1 + r1 * r1 + 1.0) / 4.0) * 1.96);
}

TEST(Autocorrelation, TwoValuesGiveOnlyLagZero) {
  const auto [r, lower, upper] = ac::autocorrelation(V{1, 3});
  EXPECT_EQ(r, V{1.0});
  EXPECT_EQ(lower, V{1.0});
  EXPECT_EQ(upper, V{1.0});
}

TEST(Autocorrelation, ConstantSeriesIsNaNBeyondLagZero) {
  const auto [r, lower, upper] = ac::autocorrelation(V{5, 5, 5});
  ASSERT_EQ(r.size(), 2u);
  // The variance is 0, so r is 0/0 even at lag 0.
  EXPECT_TRUE(std::isnan(r[0]) && std::isnan(r[1]));
  EXPECT_EQ(lower[0], 1.0);
  EXPECT_EQ(upper[0], 1.0);
  EXPECT_TRUE(std::isnan(lower[1]) && std::isnan(upper[1]));
}

TEST(Autocorrelation, FewerThanTwoValuesFail) {
  const char* msg = "Tabulon.Autocorrelation.autocorrelation: sample must hold at least two values";
  EXPECT_THROW_MSG(ac::autocorrelation(V{}), tabulon::Error, msg);
  EXPECT_THROW_MSG(ac::autocorrelation(V{1.0}), tabulon::Error, msg);
}

// On white noise about 5 % of the lag-1 autocorrelations fall outside the
// approximate 95 % band.
TEST(Autocorrelation, LagOneBandsHoldAboutNinetyFivePercent) {
  // The seed is fixed, but the standard leaves the algorithm of normal_distribution open, so the
  // count may differ between libraries. The bounds below allow about four standard deviations
  // either way.
  std::mt19937_64 gen(20261217);
  std::normal_distribution<double> normal;
  const int series = 2000;
  int outside = 0;
  for (int s = 0; s < series; ++s) {
    V xs(200);
    for (double& x : xs) x = normal(gen);
    const auto [r, lower, upper] = ac::autocorrelation(xs);
    outside += r[1] < lower[1] || r[1] > upper[1];
  }
  // Binomial(2000, 0.05): mean 100, standard deviation ≈ 9.7.
  EXPECT_GT(outside, 60);
  EXPECT_LT(outside, 140);
}

}  // namespace
