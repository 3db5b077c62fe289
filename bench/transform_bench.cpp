// fft beside FFTW (when installed; FFTW_ESTIMATE, planned outside the timing)
// at n = 2^10, 2^16, 2^20, and beside a naive O(n²) DFT at n = 2^12; dct and
// idct beside FFTW's REDFT10 and REDFT01, which compute the same sums with
// the same factor 2; all in the same run. FFTW serves only here: the library
// never links it, since its algorithms, twiddle tables and fused operations
// give other last bits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tabulon/transform.hpp"

#ifdef TABULON_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

using C = std::complex<double>;

std::vector<C> signal(std::int64_t n) {
  std::mt19937_64 gen(20240611);
  std::normal_distribution<double> dist(0.0, 1.0);
  std::vector<C> z(static_cast<std::size_t>(n));
  for (C& x : z) x = {dist(gen), dist(gen)};
  return z;
}

void fft_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
}

void BM_fft(benchmark::State& st) {
  const auto z = signal(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::transform::fft(z));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_fft)->Apply(fft_sizes);

#ifdef TABULON_BENCH_FFTW
void BM_fftw_estimate(benchmark::State& st) {
  const auto n = static_cast<int>(st.range(0));
  auto z = signal(n);
  std::vector<C> out(z.size());
  auto* in = reinterpret_cast<fftw_complex*>(z.data());
  auto* o = reinterpret_cast<fftw_complex*>(out.data());
  fftw_plan plan = fftw_plan_dft_1d(n, in, o, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : st) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_fftw_estimate)->Apply(fft_sizes);
#endif

std::vector<double> real_signal(std::int64_t n) {
  std::mt19937_64 gen(20240612);
  std::normal_distribution<double> dist(0.0, 1.0);
  std::vector<double> x(static_cast<std::size_t>(n));
  for (double& v : x) v = dist(gen);
  return x;
}

void BM_dct(benchmark::State& st) {
  const auto x = real_signal(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::transform::dct(x));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_dct)->Apply(fft_sizes);

void BM_idct(benchmark::State& st) {
  const auto x = real_signal(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::transform::idct(x));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_idct)->Apply(fft_sizes);

#ifdef TABULON_BENCH_FFTW
void fftw_r2r(benchmark::State& st, fftw_r2r_kind kind) {
  const auto n = static_cast<int>(st.range(0));
  auto x = real_signal(n);
  std::vector<double> out(x.size());
  fftw_plan plan = fftw_plan_r2r_1d(n, x.data(), out.data(), kind, FFTW_ESTIMATE);
  for (auto _ : st) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_fftw_redft10(benchmark::State& st) { fftw_r2r(st, FFTW_REDFT10); }
BENCHMARK(BM_fftw_redft10)->Apply(fft_sizes);

void BM_fftw_redft01(benchmark::State& st) { fftw_r2r(st, FFTW_REDFT01); }
BENCHMARK(BM_fftw_redft01)->Apply(fft_sizes);
#endif

// X_k = Σ_j x_j·exp(−2πi·jk/n) term by term, with a table of the n roots.
void BM_naive_dft(benchmark::State& st) {
  const auto z = signal(st.range(0));
  const std::size_t n = z.size();
  std::vector<C> roots(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double a = -6.283185307179586 * static_cast<double>(k) / static_cast<double>(n);
    roots[k] = {std::cos(a), std::sin(a)};
  }
  std::vector<C> out(n);
  for (auto _ : st) {
    for (std::size_t k = 0; k < n; ++k) {
      double re = 0.0;
      double im = 0.0;
      for (std::size_t j = 0; j < n; ++j) {
        const C w = roots[(j * k) % n];
        re += z[j].real() * w.real() - z[j].imag() * w.imag();
        im += z[j].real() * w.imag() + z[j].imag() * w.real();
      }
      out[k] = {re, im};
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_naive_dft)->Arg(1 << 12)->Unit(benchmark::kMillisecond);

void BM_fft_4096(benchmark::State& st) {
  const auto z = signal(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::transform::fft(z));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(BM_fft_4096)->Arg(1 << 12)->Unit(benchmark::kMicrosecond);

}  // namespace
