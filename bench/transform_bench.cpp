// fft beside FFTW (when installed; FFTW_ESTIMATE, planned outside the timing)
// at n = 2^10, 2^16 and 2^20 … 2^23, and beside a naive O(n²) DFT at
// n = 2^12; dct and idct beside FFTW's REDFT10 and REDFT01, which compute
// the same sums with the same factor 2; all in the same run. The library's
// times include its fresh result and working arrays, which FFTW's leave out.
// FFTW serves only here: the library never links it, since its algorithms,
// twiddle tables and fused operations give other last bits.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "tabulon/transform.hpp"

#ifdef TABULON_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

using C = std::complex<double>;

// n standard normal values (complex: both parts).
template <class T>
std::vector<T> signal(std::int64_t n) {
  std::mt19937_64 gen(20240611);
  std::normal_distribution<double> dist(0.0, 1.0);
  std::vector<T> x(static_cast<std::size_t>(n));
  for (T& v : x) {
    if constexpr (std::is_same_v<T, C>) {
      const double re = dist(gen);
      v = {re, dist(gen)};
    } else {
      v = dist(gen);
    }
  }
  return x;
}

void fft_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 21)->Arg(1 << 22)->Arg(1 << 23);
  b->Unit(benchmark::kMicrosecond);
}

template <class T, class Transform>
void run(benchmark::State& st, Transform transform) {
  const auto x = signal<T>(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(transform(x));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_fft(benchmark::State& st) {
  run<C>(st, [](const std::vector<C>& z) { return tabulon::transform::fft(z); });
}
BENCHMARK(BM_fft)->Apply(fft_sizes);

void BM_dct(benchmark::State& st) {
  run<double>(st, [](const std::vector<double>& x) { return tabulon::transform::dct(x); });
}
BENCHMARK(BM_dct)->Apply(fft_sizes);

void BM_idct(benchmark::State& st) {
  run<double>(st, [](const std::vector<double>& x) { return tabulon::transform::idct(x); });
}
BENCHMARK(BM_idct)->Apply(fft_sizes);

#ifdef TABULON_BENCH_FFTW
// FFTW's plan for the input and output arrays, made outside the timing.
template <class T, class Plan>
void run_fftw(benchmark::State& st, Plan make_plan) {
  auto x = signal<T>(st.range(0));
  std::vector<T> out(x.size());
  fftw_plan plan = make_plan(static_cast<int>(st.range(0)), x.data(), out.data());
  for (auto _ : st) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  st.SetItemsProcessed(st.iterations() * st.range(0));
}

void BM_fftw_estimate(benchmark::State& st) {
  run_fftw<C>(st, [](int n, C* in, C* out) {
    return fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in),
                            reinterpret_cast<fftw_complex*>(out), FFTW_FORWARD, FFTW_ESTIMATE);
  });
}
BENCHMARK(BM_fftw_estimate)->Apply(fft_sizes);

void BM_fftw_redft10(benchmark::State& st) {
  run_fftw<double>(st, [](int n, double* in, double* out) {
    return fftw_plan_r2r_1d(n, in, out, FFTW_REDFT10, FFTW_ESTIMATE);
  });
}
BENCHMARK(BM_fftw_redft10)->Apply(fft_sizes);

void BM_fftw_redft01(benchmark::State& st) {
  run_fftw<double>(st, [](int n, double* in, double* out) {
    return fftw_plan_r2r_1d(n, in, out, FFTW_REDFT01, FFTW_ESTIMATE);
  });
}
BENCHMARK(BM_fftw_redft01)->Apply(fft_sizes);
#endif

// X_k = Σ_j x_j·exp(−2πi·jk/n) term by term, with a table of the n roots.
void BM_naive_dft(benchmark::State& st) {
  const auto z = signal<C>(st.range(0));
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

void BM_fft_4096(benchmark::State& st) { BM_fft(st); }
BENCHMARK(BM_fft_4096)->Arg(1 << 12)->Unit(benchmark::kMicrosecond);

}  // namespace
