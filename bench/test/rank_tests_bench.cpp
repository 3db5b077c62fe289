// The three rank tests on 10^6 values, each beside std::sort of a copy of the
// same values in the same run: every one of them sorts a pool of the values
// once, so the plain sort is the floor they are measured against. Also the
// exact signed-rank counts of the largest size they accept, and the
// Mann–Whitney critical values: read from the kept count table, formed
// afresh for an entry the table does not hold yet, for lopsided sizes and
// for sizes whose C(m + n, n) passes the doubles; and a repeated call beside
// R's qwilcox where its standalone library is installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "tabulon/test/kruskal_wallis.hpp"
#include "tabulon/test/mann_whitney_u.hpp"
#include "tabulon/test/wilcoxon_t.hpp"

#ifdef TABULON_BENCH_RMATH
#define MATHLIB_STANDALONE
#include <Rmath.h>
#endif

namespace {

constexpr std::size_t size = 1'000'000;

// Normal values rounded to 1/1000, so that about a tenth tie.
const std::vector<double>& data() {
  static const std::vector<double> v = [] {
    std::mt19937_64 gen(20261217);
    std::normal_distribution<double> dist(0.0, 30.0);
    std::vector<double> out(size);
    for (double& x : out) x = std::round(dist(gen) * 1000.0) / 1000.0;
    return out;
  }();
  return v;
}

void BM_std_sort_copy(benchmark::State& st) {
  for (auto _ : st) {
    std::vector<double> copy = data();
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(size));
}

void BM_mannWhitneyUtest(benchmark::State& st) {
  const std::span<const double> all(data());
  const auto a = all.first(size / 2);
  const auto b = all.subspan(size / 2);
  const auto p = tabulon::types::mkPValue(0.05);
  for (auto _ : st) {
    benchmark::DoNotOptimize(tabulon::test::mann_whitney_u::mannWhitneyUtest(
        tabulon::test::types::PositionTest::SamplesDiffer, p, a, b));
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(size));
}

void BM_wilcoxonMatchedPairTest(benchmark::State& st) {
  static const std::vector<std::pair<double, double>> pairs = [] {
    std::vector<std::pair<double, double>> out;
    std::mt19937_64 gen(7);
    std::normal_distribution<double> dist(0.0, 1.0);
    for (double x : data()) out.emplace_back(x, std::round(dist(gen) * 1000.0) / 1000.0);
    return out;
  }();
  for (auto _ : st) {
    benchmark::DoNotOptimize(tabulon::test::wilcoxon_t::wilcoxonMatchedPairTest(
        tabulon::test::types::PositionTest::SamplesDiffer, pairs));
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(size));
}

void BM_kruskalWallisTest(benchmark::State& st) {
  const std::span<const double> all(data());
  const std::vector<tabulon::Sample> groups{all.first(size / 4), all.subspan(size / 4, size / 4),
                                            all.subspan(size / 2)};
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        tabulon::test::kruskal_wallis::kruskalWallisTest(std::span<const tabulon::Sample>(groups)));
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(size));
}

void BM_summedCoefficients(benchmark::State& st) {
  for (auto _ : st) {
    benchmark::DoNotOptimize(tabulon::test::wilcoxon_t::summedCoefficients(st.range(0)));
  }
}

// Every exact-path size pair, (1, 1) … (20, 20), at 0.05 and 0.025: after
// the first pass every entry is in the table.
void BM_mannWhitneyUCriticalValueExactPath(benchmark::State& st) {
  const auto p05 = tabulon::types::mkPValue(0.05);
  const auto p025 = tabulon::types::mkPValue(0.025);
  for (auto _ : st) {
    for (std::int64_t m = 1; m <= 20; ++m) {
      for (std::int64_t n = 1; n <= 20; ++n) {
        benchmark::DoNotOptimize(
            tabulon::test::mann_whitney_u::mannWhitneyUCriticalValue({m, n}, p05));
        benchmark::DoNotOptimize(
            tabulon::test::mann_whitney_u::mannWhitneyUCriticalValue({m, n}, p025));
      }
    }
  }
  st.SetItemsProcessed(st.iterations() * 800);
}

// Sizes (k, k + i) at 0.05, i counting on over the iterations and the
// repetitions: each call forms an entry that no call has asked for before.
// The number of iterations is fixed, so every run asks for the same sizes.
void BM_mannWhitneyUCriticalValueNewEntry(benchmark::State& st) {
  const std::int64_t k = st.range(0);
  const auto p = tabulon::types::mkPValue(0.05);
  static std::map<std::int64_t, std::int64_t> next;
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        tabulon::test::mann_whitney_u::mannWhitneyUCriticalValue({k, k + next[k]++}, p));
  }
}

// Lopsided sizes (k, n + i) at 0.05, i counting on as above: a group of one
// or two from closed forms, of three from exact counts up to u* + 1 (about
// 10^5 of them here).
void BM_mannWhitneyUCriticalValueLopsided(benchmark::State& st) {
  const std::int64_t k = st.range(0);
  const std::int64_t n = st.range(1);
  const auto p = tabulon::types::mkPValue(0.05);
  static std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> next;
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        tabulon::test::mann_whitney_u::mannWhitneyUCriticalValue({k, n + next[{k, n}]++}, p));
  }
}

// A repeated call with the same sizes: after the first, only the scan of
// the kept counts.
void BM_mannWhitneyUCriticalValueRepeated(benchmark::State& st) {
  const std::pair<std::int64_t, std::int64_t> sizes{st.range(0), st.range(1)};
  const auto p = tabulon::types::mkPValue(0.05);
  for (auto _ : st) {
    benchmark::DoNotOptimize(tabulon::test::mann_whitney_u::mannWhitneyUCriticalValue(sizes, p));
  }
}

#ifdef TABULON_BENCH_RMATH
// R's qwilcox(0.05, m, n) − 1, the same critical value; its counts are kept
// between calls with the same sizes.
void BM_qwilcoxRepeated(benchmark::State& st) {
  const auto m = static_cast<double>(st.range(0));
  const auto n = static_cast<double>(st.range(1));
  for (auto _ : st) benchmark::DoNotOptimize(qwilcox(0.05, m, n, 1, 0) - 1.0);
}
#endif

// Large sizes (m, n + i) at level 10^-range(2) (or 0.05 for range(2) = 0),
// i counting on as above, so that each call forms its exact counts afresh:
// C(2000, 1000) and C(1100, 500) pass the doubles, C(1040, 520) does not.
void BM_mannWhitneyUCriticalValueLarge(benchmark::State& st) {
  const std::int64_t m = st.range(0);
  const std::int64_t n = st.range(1);
  const double level = st.range(2) == 0 ? 0.05 : std::pow(10.0, -static_cast<double>(st.range(2)));
  const auto p = tabulon::types::mkPValue(level);
  static std::map<std::pair<std::int64_t, std::int64_t>, std::int64_t> next;
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        tabulon::test::mann_whitney_u::mannWhitneyUCriticalValue({m, n + next[{m, n}]++}, p));
  }
}

}  // namespace

BENCHMARK(BM_std_sort_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mannWhitneyUtest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_wilcoxonMatchedPairTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kruskalWallisTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_summedCoefficients)->Arg(99)->Arg(1023)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mannWhitneyUCriticalValueExactPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_mannWhitneyUCriticalValueNewEntry)
    ->Arg(20)
    ->Arg(50)
    ->Arg(200)
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mannWhitneyUCriticalValueLopsided)
    ->Args({1, 3'000'000})
    ->Args({2, 250'000})
    ->Args({3, 150'000})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mannWhitneyUCriticalValueRepeated)
    ->Args({50, 50})
    ->Args({520, 520})
    ->Unit(benchmark::kMicrosecond);
#ifdef TABULON_BENCH_RMATH
BENCHMARK(BM_qwilcoxRepeated)->Args({50, 50})->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK(BM_mannWhitneyUCriticalValueLarge)
    ->Args({520, 520, 2})
    ->Args({500, 600, 0})
    ->Args({1000, 1000, 0})
    ->Args({1000, 1000, 300})
    ->Args({2000, 2000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
