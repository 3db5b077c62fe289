// Correlation beside its plain counterparts, in the same run: Kendall's
// tau-b beside a naive count over every pair and beside std::sort of the same
// pairs, Spearman beside std::sort of the same pairs, and the autocovariance
// beside an uncompensated loop over the same products.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "tabulon/autocorrelation.hpp"
#include "tabulon/correlation.hpp"
#include "tabulon/correlation/kendall.hpp"

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// Builds the sample on the first request for a size and hands out the same one afterwards, so
// benchmarks of equal n work on equal data. The reference stays valid while other sizes are added,
// because std::map does not move its elements.
const Pairs& pairs(std::int64_t n) {
  static std::map<std::int64_t, Pairs> cache;
  auto& v = cache[n];
  if (v.empty()) {
    std::mt19937_64 gen(20261217);
    std::normal_distribution<double> dist;
    v.resize(static_cast<std::size_t>(n));
    for (auto& [x, y] : v) {
      x = dist(gen);
      // Half of x plus unit noise gives a correlation of 0.5 / √1.25 ≈ 0.45, so the pairs are
      // neither independent nor already in order.
      y = 0.5 * x + dist(gen);
    }
  }
  return v;
}

std::vector<double> series(std::int64_t n) {
  std::vector<double> xs;
  for (const auto& p : pairs(n)) xs.push_back(p.first);
  return xs;
}

void BM_kendall(benchmark::State& st) {
  const auto& ps = pairs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::correlation::kendall::kendall(ps));
}

// tau-b by comparing every pair of observations.
void BM_kendall_naive(benchmark::State& st) {
  const auto& ps = pairs(st.range(0));
  const std::size_t n = ps.size();
  for (auto _ : st) {
    std::int64_t s = 0, tx = 0, ty = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        const double dx = ps[i].first - ps[j].first;
        const double dy = ps[i].second - ps[j].second;
        // Adds the sign of the product: +1 if the pair is concordant, -1 if discordant, 0 on a
        // tie. For (1, 2) and (3, 1), dx = -2 and dy = 1, so s falls by one.
        s += (dx * dy > 0) - (dx * dy < 0);
        // A pair tied in both coordinates counts in tx and in ty.
        tx += dx == 0;
        ty += dy == 0;
      }
    }
    // The number of pairs, 199,990,000 for n = 20'000. Taking tx and ty away from it leaves the
    // pairs not tied in x and in y, the two factors under the root.
    const double p = static_cast<double>(n) * static_cast<double>(n - 1) / 2;
    benchmark::DoNotOptimize(static_cast<double>(s) / std::sqrt((p - tx) * (p - ty)));
  }
}

void BM_spearman(benchmark::State& st) {
  const auto& ps = pairs(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::correlation::spearman(ps));
}

void BM_sort_pairs(benchmark::State& st) {
  const auto& ps = pairs(st.range(0));
  for (auto _ : st) {
    // The copy belongs inside the timed loop: std::sort works in place, and from the second
    // iteration on it would otherwise get sorted input.
    Pairs copy = ps;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}

void BM_autocovariance(benchmark::State& st) {
  const auto xs = series(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::autocorrelation::autocovariance(xs));
}

void BM_autocovariance_plain(benchmark::State& st) {
  const auto xs = series(st.range(0));
  const std::size_t n = xs.size();
  for (auto _ : st) {
    double m = 0;
    for (double x : xs) m += x;
    m /= static_cast<double>(n);
    // Both vectors are allocated afresh in each iteration, so their cost is part of the time. c
    // holds lags 0 to n - 2.
    std::vector<double> d(n), c(n - 1);
    for (std::size_t i = 0; i < n; ++i) d[i] = xs[i] - m;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      double s = 0;
      // The bound i + k < n keeps the second index inside d. Over all lags this makes n(n + 1)/2 -
      // 1 products, 50,004,999 for n = 10'000.
      for (std::size_t i = 0; i + k < n; ++i) s += d[i] * d[i + k];
      // Each lag is divided by n and not by its own n - k terms, so c[0] is the variance with
      // divisor n.
      c[k] = s / static_cast<double>(n);
    }
    benchmark::DoNotOptimize(c.data());
  }
}

}  // namespace

BENCHMARK(BM_kendall)->Arg(20'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// The work grows with n²: a million pairs would need about 5·10^11 comparisons, so the naive count
// runs at the smaller size only.
BENCHMARK(BM_kendall_naive)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_spearman)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sort_pairs)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_autocovariance)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_autocovariance_plain)->Arg(10'000)->Unit(benchmark::kMillisecond);
