// rankUnsorted beside std::sort of a copy of the same values, in the same
// run: ranking sorts (value, index) pairs, ranks the runs and scatters the
// ranks back, so the plain sort is the floor it is measured against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "tabulon/test/internal.hpp"

namespace {

// Normal values with about 10 % of them copies of others (ties).
const std::vector<double>& data(std::int64_t n) {
  static std::map<std::int64_t, std::vector<double>> cache;
  auto& v = cache[n];
  if (v.empty()) {
    std::mt19937_64 gen(20261217);
    std::normal_distribution<double> dist(0.0, 3.0);
    v.resize(static_cast<std::size_t>(n));
    for (double& x : v) x = dist(gen);
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (gen() % 10 == 0) v[i] = v[gen() % v.size()];
    }
  }
  return v;
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
}

void BM_rankUnsorted(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::test::internal::rankUnsorted(xs));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_std_sort_copy(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  for (auto _ : st) {
    std::vector<double> copy = xs;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

}  // namespace

BENCHMARK(BM_rankUnsorted)->Apply(sizes);
BENCHMARK(BM_std_sort_copy)->Apply(sizes);
