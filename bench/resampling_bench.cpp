// The resampling generator beside the standard library's, in the same run:
// 64-bit words from Gen and from std::mt19937_64, and a resample of 10^6
// doubles by resampleVector and by std::mt19937_64 with
// std::uniform_int_distribution drawing the indices.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tabulon/random.hpp"
#include "tabulon/resampling.hpp"

namespace {

// Each benchmark sets up its generator and input before the timing loop, so only the drawing or
// resampling is timed. seeded_gen spreads one fixed mt19937 seed over the 256 words that
// initialize takes, so each benchmark function starts from the same state. The generator then runs
// on from one iteration to the next.
tabulon::random::Gen seeded_gen() {
  std::array<std::uint32_t, 256> seed{};
  std::mt19937 s(20240611);
  for (std::uint32_t& w : seed) w = static_cast<std::uint32_t>(s());
  return tabulon::random::initialize(seed);
}

const std::vector<double>& data(std::int64_t n) {
  static std::vector<double> v;
  // One vector serves all sizes: a call with another n refills it in place, so references returned
  // earlier then see the new values.
  if (static_cast<std::int64_t>(v.size()) != n) {
    std::mt19937_64 gen(20240611);
    std::normal_distribution<double> dist(0.0, 3.0);
    v.resize(static_cast<std::size_t>(n));
    for (double& x : v) x = dist(gen);
  }
  return v;
}

constexpr std::int64_t kWords = 1 << 20;

void BM_gen_word64(benchmark::State& st) {
  tabulon::random::Gen g = seeded_gen();
  for (auto _ : st) {
    std::uint64_t acc = 0;
    // Folding each word into acc makes every draw count towards the result, so the compiler cannot
    // drop the calls as unused.
    for (std::int64_t i = 0; i < kWords; ++i) acc ^= g.uniformWord64();
    benchmark::DoNotOptimize(acc);
  }
  st.SetItemsProcessed(st.iterations() * kWords);
}

void BM_mt19937_64_word64(benchmark::State& st) {
  std::mt19937_64 g(20240611);
  for (auto _ : st) {
    std::uint64_t acc = 0;
    for (std::int64_t i = 0; i < kWords; ++i) acc ^= g();
    benchmark::DoNotOptimize(acc);
  }
  st.SetItemsProcessed(st.iterations() * kWords);
}

void BM_resampleVector(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  tabulon::random::Gen g = seeded_gen();
  for (auto _ : st) {
    auto r = tabulon::resampling::resampleVector(g, xs);
    benchmark::DoNotOptimize(r.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_mt19937_64_resample(benchmark::State& st) {
  const auto& xs = data(st.range(0));
  std::mt19937_64 g(20240611);
  for (auto _ : st) {
    // The result vector is allocated inside the loop, so its cost is part of the figure.
    std::vector<double> r(xs.size());
    // Both bounds are inclusive, hence the − 1: 1,000,000 values give indices 0 to 999,999. An
    // empty xs would put the upper bound below the lower, which the distribution does not allow.
    std::uniform_int_distribution<std::int64_t> pick(0, static_cast<std::int64_t>(xs.size()) - 1);
    for (double& y : r) y = xs[static_cast<std::size_t>(pick(g))];
    benchmark::DoNotOptimize(r.data());
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

}  // namespace

BENCHMARK(BM_gen_word64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mt19937_64_word64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_resampleVector)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mt19937_64_resample)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
