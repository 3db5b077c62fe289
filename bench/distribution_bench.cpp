// cumulative, density and quantile of the normal and gamma distributions
// beside the same functions of Boost.Math's distributions, under the one
// policy of the library (no promotion to long double, no throwing).

#include <benchmark/benchmark.h>

#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/normal.hpp>

#include <cstdint>
#include <vector>

#include "detail/boost_policy.hpp"
#include "tabulon/distribution/gamma.hpp"
#include "tabulon/distribution/normal.hpp"

namespace {

using Policy = tabulon::detail::special::BoostPolicy;
// Length of each input vector, and so the number of evaluations in one iteration.
constexpr std::size_t n = 1024;

// Fixed-seed inputs: points spread over the bulk and the tails, and
// probabilities in (0, 1).
std::vector<double> uniforms(std::uint64_t seed, double lo, double hi) {
  std::vector<double> v(n);
  std::uint64_t s = seed;
  for (auto& x : v) {
    // A linear congruential step modulo 2^64; the unsigned wrap-around is defined, so a seed gives
    // the same sequence on every platform.
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps the top 53 bits, which a double holds exactly. The added half keeps u off 0: a shifted
    // value of 0 gives 2^-54, so no quantile is asked for at probability 0.
    const double u = (static_cast<double>(s >> 11) + 0.5) * 0x1p-53;
    // Maps u linearly onto the range: with -6 and 8, u = 0.5 gives 1.
    x = lo + (hi - lo) * u;
  }
  return v;
}

// The range is the mean 1 ± 3.5 standard deviations of 2, matching the parameters of our_normal.
// The vector is built on the first call, which comes before run starts its loop, and is then
// shared by the library and Boost benchmarks.
const std::vector<double>& normal_points() {
  static const auto v = uniforms(1, -6.0, 8.0);
  return v;
}
const std::vector<double>& gamma_points() {
  // Starts just above 0, where the gamma's support begins, and reaches about five standard
  // deviations above its mean of 5.25.
  static const auto v = uniforms(2, 0.01, 20.0);
  return v;
}
const std::vector<double>& probabilities() {
  static const auto v = uniforms(3, 0.0, 1.0);
  return v;
}

// Times one pass over xs per iteration; DoNotOptimize keeps the compiler from dropping results
// that nobody reads.
template <class F>
void run(benchmark::State& state, const std::vector<double>& xs, F f) {
  for (auto _ : state) {
    for (double x : xs) benchmark::DoNotOptimize(f(x));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(xs.size()));
}

// These four objects live at namespace scope, so the lambdas below use them without a capture and
// no construction is timed. Each pair must keep equal parameters, or the two libraries would be
// computing different functions.
const auto our_normal = tabulon::distribution::normal::normalDistr(1.0, 2.0);
const boost::math::normal_distribution<double, Policy> boost_normal(1.0, 2.0);
const auto our_gamma = tabulon::distribution::gamma::gammaDistr(3.5, 1.5);
const boost::math::gamma_distribution<double, Policy> boost_gamma(3.5, 1.5);

void NormalCumulative(benchmark::State& s) {
  run(s, normal_points(), [](double x) { return our_normal.cumulative(x); });
}
void BoostNormalCdf(benchmark::State& s) {
  // The unqualified cdf is found through the argument's namespace, boost::math; the same holds for
  // pdf and quantile below.
  run(s, normal_points(), [](double x) { return cdf(boost_normal, x); });
}
void NormalDensity(benchmark::State& s) {
  run(s, normal_points(), [](double x) { return our_normal.density(x); });
}
void BoostNormalPdf(benchmark::State& s) {
  run(s, normal_points(), [](double x) { return pdf(boost_normal, x); });
}
void NormalQuantile(benchmark::State& s) {
  // Quantiles take probabilities as input, and the normal and gamma benchmarks share the same 1024
  // of them.
  run(s, probabilities(), [](double p) { return our_normal.quantile(p); });
}
void BoostNormalQuantile(benchmark::State& s) {
  run(s, probabilities(), [](double p) { return quantile(boost_normal, p); });
}
void GammaCumulative(benchmark::State& s) {
  run(s, gamma_points(), [](double x) { return our_gamma.cumulative(x); });
}
void BoostGammaCdf(benchmark::State& s) {
  run(s, gamma_points(), [](double x) { return cdf(boost_gamma, x); });
}
void GammaDensity(benchmark::State& s) {
  run(s, gamma_points(), [](double x) { return our_gamma.density(x); });
}
void BoostGammaPdf(benchmark::State& s) {
  run(s, gamma_points(), [](double x) { return pdf(boost_gamma, x); });
}
void GammaQuantile(benchmark::State& s) {
  run(s, probabilities(), [](double p) { return our_gamma.quantile(p); });
}
void BoostGammaQuantile(benchmark::State& s) {
  run(s, probabilities(), [](double p) { return quantile(boost_gamma, p); });
}

}  // namespace

// No arguments are registered, as the input size is fixed; a reported time is for 1024
// evaluations, not one.
BENCHMARK(NormalCumulative);
BENCHMARK(BoostNormalCdf);
BENCHMARK(NormalDensity);
BENCHMARK(BoostNormalPdf);
BENCHMARK(NormalQuantile);
BENCHMARK(BoostNormalQuantile);
BENCHMARK(GammaCumulative);
BENCHMARK(BoostGammaCdf);
BENCHMARK(GammaDensity);
BENCHMARK(BoostGammaPdf);
BENCHMARK(GammaQuantile);
BENCHMARK(BoostGammaQuantile);
