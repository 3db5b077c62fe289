#include "tabulon/detail/samplers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "detail/special.hpp"
#include "scripted_gen.hpp"
#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace smp = tabulon::detail::samplers;
using tabulon::testing::ScriptedGen;
using tabulon::testing::SplitMix64;

struct Moments {
  double mean, variance, ks;
};

// Sample mean, population variance and the Kolmogorov–Smirnov distance of
// the draws from the cumulative function.
Moments summarise(std::vector<double> xs, const std::function<double(double)>& cdf) {
  const auto n = static_cast<double>(xs.size());
  double s = 0.0;
  for (double x : xs) s += x;
  const double mean = s / n;
  double ss = 0.0;
  for (double x : xs) ss += (x - mean) * (x - mean);
  std::sort(xs.begin(), xs.end());
  double d = 0.0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double f = cdf(xs[i]);
    d = std::max({d, f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f});
  }
  return {mean, ss / n, d};
}

// With a fixed seed the checks below are deterministic; the bounds are
// those a correct sampler meets with high probability: the mean within 4
// standard errors, the variance within 4 of its standard errors, and the KS
// distance below its 0.1 % critical value 1.95/√n.
void expect_fits(const Moments& m, double mean, double variance, double kurtosis_excess,
                 std::size_t n) {
  const double dn = static_cast<double>(n);
  EXPECT_NEAR(mean, m.mean, 4.0 * std::sqrt(variance / dn));
  EXPECT_NEAR(variance, m.variance, 4.0 * variance * std::sqrt((2.0 + kurtosis_excess) / dn));
  EXPECT_LT(m.ks, 1.95 / std::sqrt(dn));
}

TEST(Ziggurat, Tables) {
  const auto& t = smp::ziggurat_tables();
  EXPECT_DOUBLE_EQ(3.442619855899, t.blocks[1]);
  EXPECT_EQ(0.0, t.blocks[128]);
  EXPECT_EQ(1.0, t.heights[128]);
  // Equal areas: the top layer, built last, has the area of the others.
  EXPECT_NEAR(9.91256303526217e-3, t.blocks[127] * (1.0 - t.heights[127]), 1e-10);
  for (std::size_t i = 0; i < 128; ++i) EXPECT_LT(t.blocks[i + 1], t.blocks[i]);
}

TEST(Ziggurat, WordsTaken) {
  // Inside a layer's core: one 64-bit word; position 0 gives ±0.
  ScriptedGen a{5};
  EXPECT_BITS(0.0, smp::standard_normal(a));
  EXPECT_EQ(a.draws64(), 1u);
  EXPECT_EQ(a.draws32(), 0u);
  ScriptedGen b{5 | (1u << 7)};
  EXPECT_BITS(-0.0, smp::standard_normal(b));
  // The top layer has no core: its points take a 32-bit word for the wedge
  // test, and the lowest height is under the curve.
  ScriptedGen c{127 | (1ULL << 63), 0};
  const double x = smp::standard_normal(c);
  EXPECT_EQ(c.draws64(), 1u);
  EXPECT_EQ(c.draws32(), 1u);
  EXPECT_BITS(0.5 * smp::ziggurat_tables().blocks[127], x);
  // The far end of the base layer goes to the tail: two more 64-bit words,
  // accepted at once here, and a value beyond its start.
  ScriptedGen d{~std::uint64_t{0} << 11, 1ULL << 63, 0};
  const double tail = smp::standard_normal(d);
  EXPECT_EQ(d.draws64(), 3u);
  EXPECT_EQ(d.draws32(), 0u);
  EXPECT_NEAR(3.442619855899 + std::log(2.0) / 3.442619855899, tail, 1e-12);
  EXPECT_EQ(0u, d.remaining());
}

TEST(Ziggurat, StandardNormalFits) {
  SplitMix64 g(20240611);
  constexpr std::size_t n = 200000;
  std::vector<double> xs(n);
  for (auto& x : xs) x = smp::standard_normal(g);
  const auto m = summarise(xs, [](double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); });
  expect_fits(m, 0.0, 1.0, 0.0, n);
  // The tail beyond 3.4426 (both signs) holds a share of 5.76e-4.
  const auto tail =
      std::count_if(xs.begin(), xs.end(), [](double x) { return std::fabs(x) > 3.442619855899; });
  EXPECT_NEAR(5.76e-4 * n, static_cast<double>(tail), 4.0 * std::sqrt(5.76e-4 * n));
}

TEST(GammaSampler, Fits) {
  struct Row {
    double k, theta;
    std::uint64_t seed;
  };
  const Row rows[] = {
      {0.3, 1.0, 1}, {0.5, 2.0, 2}, {1.0, 1.0, 3}, {2.5, 0.5, 4}, {10.0, 3.0, 5}, {400.0, 1.0, 6},
  };
  constexpr std::size_t n = 50000;
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.k << ", " << r.theta);
    SplitMix64 g(r.seed);
    std::vector<double> xs(n);
    for (auto& x : xs) x = smp::gamma(r.k, r.theta, g);
    const auto m = summarise(xs, [&](double x) {
      return x <= 0.0 ? 0.0 : tabulon::detail::special::incompleteGamma(r.k, x / r.theta);
    });
    expect_fits(m, r.k * r.theta, r.k * r.theta * r.theta, 6.0 / r.k, n);
    EXPECT_GE(*std::min_element(xs.begin(), xs.end()), 0.0);
  }
}

TEST(GammaSampler, RefusesNonPositiveShapeBeforeDrawing) {
  for (double k : {0.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(k);
    ScriptedGen g{};
    EXPECT_THROW_MSG(smp::gamma(k, 1.0, g), tabulon::Error,
                     "Tabulon.Distribution.Gamma.gamma: negative alpha parameter");
    EXPECT_EQ(g.draws64() + g.draws32(), 0u);
  }
}

TEST(ChiSquareSampler, Fits) {
  constexpr std::size_t n = 50000;
  for (std::int64_t ndf : {1, 2, 7}) {
    SCOPED_TRACE(ndf);
    SplitMix64 g(static_cast<std::uint64_t>(ndf) * 77);
    std::vector<double> xs(n);
    for (auto& x : xs) x = smp::chi_square(ndf, g);
    const double k = 0.5 * static_cast<double>(ndf);
    const auto m = summarise(xs, [&](double x) {
      return x <= 0.0 ? 0.0 : tabulon::detail::special::incompleteGamma(k, x / 2.0);
    });
    expect_fits(m, 2.0 * k, 4.0 * k, 6.0 / k, n);
  }
  ScriptedGen g{};
  EXPECT_THROW_MSG(smp::chi_square(0, g), tabulon::Error,
                   "Tabulon.Distribution.ChiSquared.chiSquare: number of degrees of freedom "
                   "must be positive");
}

}  // namespace
