// The sample summaries beside their plain counterparts, in the same run:
// compensated sum vs a left-to-right loop, minMax vs std::minmax_element, mean and variance vs a
// running-mean update (one division per element), the NaN-safe sort vs std::sort on a copy, and
// histogram_ vs a plain counting loop.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "tabulon/function.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/sample/histogram.hpp"
#include "tabulon/sample/internal.hpp"

namespace {

// Each benchmark fetches its sample before the timing loop, so a library routine and its plain
// counterpart run over the same values. data keeps one vector per n, filled on the first request
// from a freshly seeded generator, so the contents depend on n and not on the order of the
// benchmarks. Map nodes do not move, so references handed out earlier stay good when another size
// is added.
const std::vector<double>& data(std::int64_t n) {
  static std::map<std::int64_t, std::vector<double>> cache;
  auto& v = cache[n];
  if (v.empty()) {
    std::mt19937_64 gen(20240611);
    std::normal_distribution<double> dist(0.0, 3.0);
    v.resize(static_cast<std::size_t>(n));
    for (double& x : v) x = dist(gen);
  }
  return v;
}

constexpr std::int64_t kBins = 100;

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
}

void BM_sum(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::sample::internal::sum(xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_plain_sum(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) {
    // Starting s inside the loop gives each iteration a full sum of its own. Floating-point
    // addition is not associative, so under strict rules the compiler must keep the left-to-right
    // order.
    double s = 0.0;
    for (const double x : xs) s += x;
    benchmark::DoNotOptimize(s);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_mean(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::sample::mean(xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_variance(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::sample::variance(xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_plain_running_mean(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) {
    double m = 0.0;
    double k = 0.0;
    for (const double x : xs) {
      k += 1.0;
      // After k elements m is the mean of those k: for 2, 4, 9 it goes 2, 3, 5. k is raised first,
      // so the divisor is at least 1.
      m += (x - m) / k;
    }
    benchmark::DoNotOptimize(m);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_sort(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  // A temporary returned by sort lives to the end of the full expression, so the pointer is still
  // good when DoNotOptimize takes it.
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::function::sort(xs).data());
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_plain_std_sort(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) {
    // The copy has to be made in each iteration: std::sort works in place, and a vector kept
    // between iterations would be sorted already from the second one on.
    std::vector<double> v(xs.begin(), xs.end());
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_histogram(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  // The range is found once, outside the timing, so the figure covers the counting alone.
  const auto [lo, hi] = tabulon::sample::histogram::range(kBins, xs);
  for (auto _ : st) {
    benchmark::DoNotOptimize(tabulon::sample::histogram::histogram_(kBins, lo, hi, xs).data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_plain_histogram(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  const auto [lo, hi] = tabulon::sample::histogram::range(kBins, xs);
  // The factor is 1 + 2^-52 and widens the bins by a hair, so that a value equal to hi falls in
  // the last one. With lo = 0 and hi = 100, 100 / d comes just under 100 and truncates to 99; a
  // width of exactly 1 would give 100, one past the end.
  const double d = ((hi - lo) / static_cast<double>(kBins)) * 1.0000000000000002;
  for (auto _ : st) {
    std::vector<std::int64_t> counts(kBins, 0);
    // The index is not checked, so every x must lie within [lo, hi].
    for (const double x : xs) ++counts[static_cast<std::size_t>((x - lo) / d)];
    benchmark::DoNotOptimize(counts.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

}  // namespace

void BM_minMax(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::function::minMax(xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_plain_minmax_element(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) {
    // One pass finds both ends with about three comparisons per two elements. It returns
    // iterators, so the sample must not be empty when they are dereferenced.
    const auto [lo, hi] = std::minmax_element(xs.begin(), xs.end());
    benchmark::DoNotOptimize(*lo);
    benchmark::DoNotOptimize(*hi);
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

BENCHMARK(BM_minMax)->Apply(sizes);
BENCHMARK(BM_plain_minmax_element)->Apply(sizes);
BENCHMARK(BM_sum)->Apply(sizes);
BENCHMARK(BM_plain_sum)->Apply(sizes);
BENCHMARK(BM_mean)->Apply(sizes);
BENCHMARK(BM_variance)->Apply(sizes);
BENCHMARK(BM_plain_running_mean)->Apply(sizes);
BENCHMARK(BM_sort)->Apply(sizes);
BENCHMARK(BM_plain_std_sort)->Apply(sizes);
BENCHMARK(BM_histogram)->Apply(sizes);
BENCHMARK(BM_plain_histogram)->Apply(sizes);
