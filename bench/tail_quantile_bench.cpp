// Beta and F quantiles far in the lower tail (p ≤ 1e-20), beside R's
// standalone math library where it is installed. Each iteration runs over
// the same mixed set of p, so the figures are per set.
#include <benchmark/benchmark.h>

#include <array>  // std::array

#include "tabulon/distribution/beta.hpp"
#include "tabulon/distribution/f_distribution.hpp"

#ifdef TABULON_HAVE_RMATH
#include <Rmath.h>
#endif

namespace {

// Each benchmark picks a shape pair by its argument and asks for the quantile at each of these p,
// down to 1e-300, which is still a normal double. The library's distribution objects are built
// once before the timing, while R's functions take the shapes on every call, so whatever they
// derive from them is timed.
constexpr std::array<double, 8> tail_ps = {1e-20,  3e-25,  1e-40,  7e-60,
                                           1e-100, 2e-150, 1e-200, 1e-300};

struct Shapes {
  double a, b;
};
// The registrations index this array with DenseRange(0, 2), both ends included, so a change in its
// length needs the same change there.
constexpr std::array<Shapes, 3> shapes = {{{2.5, 5.0}, {0.5, 30.0}, {20.0, 3.0}}};

void BM_beta_tail(benchmark::State& state) {
  const Shapes s = shapes[static_cast<std::size_t>(state.range(0))];
  const auto d = tabulon::distribution::beta::betaDistr(s.a, s.b);
  for (auto _ : state) {
    for (const double p : tail_ps) benchmark::DoNotOptimize(d.quantile(p));
  }
  // Items are single quantiles, eight per iteration, while the time shown is for the whole set.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tail_ps.size()));
}

void BM_f_tail(benchmark::State& state) {
  const Shapes s = shapes[static_cast<std::size_t>(state.range(0))];
  // If X is Beta(a, b), then bX / (a(1 − X)) is F with 2a and 2b degrees of freedom, so both
  // benchmarks cover matching shapes: {0.5, 30} becomes F(1, 60).
  const auto d = tabulon::distribution::f_distribution::fDistributionReal(2.0 * s.a, 2.0 * s.b);
  for (auto _ : state) {
    for (const double p : tail_ps) benchmark::DoNotOptimize(d.quantile(p));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tail_ps.size()));
}

BENCHMARK(BM_beta_tail)->DenseRange(0, 2);
BENCHMARK(BM_f_tail)->DenseRange(0, 2);

#ifdef TABULON_HAVE_RMATH
void BM_r_qbeta_tail(benchmark::State& state) {
  const Shapes s = shapes[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    // The last two arguments ask for the lower tail and say that p is not given as a logarithm.
    for (const double p : tail_ps) benchmark::DoNotOptimize(qbeta(p, s.a, s.b, 1, 0));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tail_ps.size()));
}

void BM_r_qf_tail(benchmark::State& state) {
  const Shapes s = shapes[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    for (const double p : tail_ps) benchmark::DoNotOptimize(qf(p, 2.0 * s.a, 2.0 * s.b, 1, 0));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tail_ps.size()));
}

BENCHMARK(BM_r_qbeta_tail)->DenseRange(0, 2);
BENCHMARK(BM_r_qf_tail)->DenseRange(0, 2);
#endif

}  // namespace
