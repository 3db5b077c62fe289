// The median by `quantile` beside std::nth_element on a copy of the same
// sample: the estimator adds the NaN scan and the neighbour read.
#include <benchmark/benchmark.h>

#include <algorithm>  // std::nth_element
#include <random>     // std::mt19937_64, std::normal_distribution
#include <vector>     // std::vector

#include "tabulon/quantile.hpp"

namespace {

std::vector<double> sample(std::size_t n) {
  std::mt19937_64 gen(42);
  std::normal_distribution<double> dist;
  std::vector<double> xs(n);
  for (double& x : xs) x = dist(gen);
  return xs;
}

void BM_quantile_median(benchmark::State& state) {
  const auto xs = sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(tabulon::quantile::quantile(tabulon::quantile::s, 1, 2, xs));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_nth_element_copy(benchmark::State& state) {
  const auto xs = sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::vector<double> copy(xs);
    const auto mid = copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2);
    std::nth_element(copy.begin(), mid, copy.end());
    benchmark::DoNotOptimize(*mid);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_quantile_median)
    ->Arg(1000)
    ->Arg(1 << 20)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nth_element_copy)
    ->Arg(1000)
    ->Arg(1 << 20)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
