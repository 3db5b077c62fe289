// The parallel bootstrap and bootstrap regression at 1, 2, 4, … workers up to
// the hardware threads, in one run, so that speed-ups are ratios to W = 1;
// and the parallel bootstrap on one worker beside the sequential one.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "tabulon/regression.hpp"
#include "tabulon/resampling.hpp"

namespace {

namespace rs = tabulon::resampling;
namespace rg = tabulon::regression;

rs::Gen seeded() {
  // The multiplier is odd, so modulo 2^32 the 256 words are all different: i = 0 gives 17 and i =
  // 1 gives 2654435778. The fill is fixed, so each benchmark that calls this starts from the same
  // generator state.
  std::array<std::uint32_t, 256> seed{};
  for (std::uint32_t i = 0; i < 256; ++i) seed[i] = i * 2654435761u + 17u;
  return tabulon::random::initialize(seed);
}

std::vector<double> normal_values(std::size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> dist;
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

void workers(benchmark::internal::Benchmark* b) {
  const int hw = static_cast<int>(std::thread::hardware_concurrency());
  // Doubling stops at the last power of two that fits: 12 hardware threads give the arguments 1,
  // 2, 4 and 8.
  for (int w = 1; w <= hw; w *= 2) b->Arg(w);
  // Wall-clock time is needed here: CPU time is by default that of the benchmark's main thread,
  // and would miss work done on other threads.
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_resample(benchmark::State& st) {
  const auto x = normal_values(10'000, 1);
  const std::vector<rs::Estimator> es{rs::Mean{}, rs::StdDev{}};
  rs::Gen g = seeded();
  for (auto _ : st)
    benchmark::DoNotOptimize(rs::detail::resampleWith(st.range(0), g, es, 10'000, x));
}

// Values, estimator, seed and the count of 2'000 must stay equal to those of
// BM_resampleST_one_estimator, or the two times no longer compare.
void BM_resample_one_estimator_w1(benchmark::State& st) {
  const auto x = normal_values(10'000, 1);
  const std::vector<rs::Estimator> es{rs::Mean{}};
  rs::Gen g = seeded();
  for (auto _ : st) benchmark::DoNotOptimize(rs::detail::resampleWith(1, g, es, 2'000, x));
}

void BM_resampleST_one_estimator(benchmark::State& st) {
  const auto x = normal_values(10'000, 1);
  const std::vector<rs::Estimator> es{rs::Mean{}};
  rs::Gen g = seeded();
  for (auto _ : st) benchmark::DoNotOptimize(rs::resampleST(g, es, 2'000, x));
}

void BM_bootstrapRegress(benchmark::State& st) {
  // Each column has its own seed; a repeated seed would give two identical predictors and a
  // singular regression.
  const std::vector<std::vector<double>> xs{normal_values(1000, 2), normal_values(1000, 3),
                                            normal_values(1000, 4)};
  std::vector<double> y = normal_values(1000, 5);
  // y starts as pure noise and gains a known linear part: predictors 1, 1, 1 with noise 0.1 give
  // 1.6.
  for (std::size_t i = 0; i < y.size(); ++i) y[i] += 2 * xs[0][i] - xs[1][i] + 0.5 * xs[2][i];
  rs::Gen g = seeded();
  for (auto _ : st) {
    benchmark::DoNotOptimize(rg::detail::bootstrapRegressWith(
        st.range(0), g, 2000, tabulon::types::cl95, rg::olsRegress, xs, y));
  }
}

}  // namespace

// The argument that workers adds is what st.range(0) reads as the worker count; the last two
// benchmarks take no argument and must not read it.
BENCHMARK(BM_resample)->Apply(workers);
BENCHMARK(BM_bootstrapRegress)->Apply(workers);
BENCHMARK(BM_resample_one_estimator_w1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resampleST_one_estimator)->Unit(benchmark::kMillisecond);
