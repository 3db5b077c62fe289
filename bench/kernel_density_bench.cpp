// The density estimates beside their plain counterparts, in the same run:
// gaussianPDF (10^4 values, 512 points) beside an uncompensated loop of the
// same kernel, and kde of 10^6 values on 1024 points beside histogram_ of the
// same values into the same bins. BM_kde_2_14 is kde on 2^14 points of 10^4,
// 10^5 and 10^6 normal values (σ = 3), the counterpart of R's
// density(x, n = 2^14) on the same sizes, which R times on its own:
//   x <- rnorm(N, 0, 3); system.time(for (i in 1:reps) density(x, n = 2^14))
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tabulon/function.hpp"
#include "tabulon/sample/histogram.hpp"
#include "tabulon/sample/kernel_density.hpp"
#include "tabulon/sample/kernel_density/simple.hpp"

namespace {

namespace simple = tabulon::sample::kernel_density::simple;

std::vector<double> data(std::size_t n) {
  std::mt19937_64 gen(20240611);
  std::normal_distribution<double> dist(0.0, 3.0);
  std::vector<double> v(n);
  for (double& x : v) x = dist(gen);
  return v;
}

void BM_gaussianPDF(benchmark::State& st) {
  const auto xs = data(10'000);
  for (auto _ : st) benchmark::DoNotOptimize(simple::gaussianPDF(512, xs));
  st.SetItemsProcessed(st.iterations() * 512 * 10'000);
}
BENCHMARK(BM_gaussianPDF)->Unit(benchmark::kMillisecond);

// The same bandwidth, points and kernel, summed left to right.
void BM_plain_gaussian_loop(benchmark::State& st) {
  const auto xs = data(10'000);
  const double h = simple::bandwidth(simple::gaussianBW, xs);
  const auto points = simple::choosePoints(512, h * 3.0, xs).fromPoints();
  const double f = 1.0 / (h * static_cast<double>(xs.size()));
  const double g = ((f * 0.5) * 1.1283791670955126) * 0.7071067811865476;
  std::vector<double> out(points.size());
  for (auto _ : st) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      double s = 0.0;
      for (const double v : xs) {
        const double u = (v - points[i]) / h;
        s += std::exp(-((u * 0.5) * u)) * g;
      }
      out[i] = s;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * 512 * 10'000);
}
BENCHMARK(BM_plain_gaussian_loop)->Unit(benchmark::kMillisecond);

void BM_kde(benchmark::State& st) {
  const auto xs = data(1'000'000);
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::sample::kernel_density::kde(1024, xs));
  st.SetItemsProcessed(st.iterations() * 1'000'000);
}
BENCHMARK(BM_kde)->Unit(benchmark::kMillisecond);

void BM_kde_2_14(benchmark::State& st) {
  const auto xs = data(static_cast<std::size_t>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::sample::kernel_density::kde(1 << 14, xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_kde_2_14)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The bins that kde fills: the range widened by a tenth on each side.
void BM_histogram_(benchmark::State& st) {
  const auto xs = data(1'000'000);
  const auto [lo, hi] = tabulon::function::minMax(xs);
  const double r = hi - lo;
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        tabulon::sample::histogram::histogram_<double>(1024, lo - r / 10.0, hi + r / 10.0, xs));
  }
  st.SetItemsProcessed(st.iterations() * 1'000'000);
}
BENCHMARK(BM_histogram_)->Unit(benchmark::kMillisecond);

}  // namespace
