// Rows of the discrete masses and cumulatives, the t density and the fft
// beside their fastest peers in one run: R's standalone math library (dhyper,
// phyper, dbinom, dnbinom, pnbinom, dt), GSL where it takes the point, and
// FFTW for the fft (plan made outside the timing, out of place like ours,
// FFTW_ESTIMATE and FFTW_MEASURE). Each row runs over the same points for
// every library, in bands: "bulk" within about a standard deviation of the
// mean, "tails" out to where the masses fall below 1e-30. Divide the times
// to get tabulon ÷ fastest peer. The library's fft times include its fresh
// result, which FFTW's leave out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tabulon/distribution/binomial.hpp"
#include "tabulon/distribution/hypergeometric.hpp"
#include "tabulon/distribution/negative_binomial.hpp"
#include "tabulon/distribution/student_t.hpp"
#include "tabulon/transform.hpp"

#include "peer_cases.hpp"

#ifdef TABULON_BENCH_RMATH
#define MATHLIB_STANDALONE
#include <Rmath.h>
#endif
#ifdef TABULON_BENCH_GSL
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_randist.h>
#endif
#ifdef TABULON_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

namespace td = tabulon::distribution;
using tabulon_bench::Case;
using tabulon_bench::Fn;

// ⌊mean + z·sd⌋ for each z, kept inside [lo, hi].
std::vector<double> counts(double mean, double sd, const std::vector<double>& zs, double lo,
                           double hi) {
  std::vector<double> v;
  for (const double z : zs) v.push_back(std::clamp(std::floor(mean + z * sd), lo, hi));
  return v;
}

const std::vector<double> bulk = {-1.0, -0.6, -0.3, 0.0, 0.3, 0.6, 1.0};
const std::vector<double> tails = {-12.0, -9.0, -6.0, -4.0, -2.5, 2.5, 4.0, 6.0, 9.0, 12.0};

std::vector<Case> cases() {
  std::vector<Case> c;
  const auto add = [&c](const std::string& name, std::vector<double> pts, Fn t, Fn r, Fn g) {
    c.push_back({name, std::move(pts), std::move(t), std::move(r), std::move(g)});
  };
  using u = unsigned;

  // Hypergeometric from 1,000 to 10^4 items.
  struct H {
    std::int64_t m, l, k;
  };
  for (const H h : {H{300, 1000, 200}, H{500, 2000, 700}, H{1500, 5000, 2000}, H{3000, 10000, 2000},
                    H{200, 10000, 5000}}) {
    const auto hd = td::hypergeometric::hypergeometric(h.m, h.l, h.k);
    const double mean = hd.mean();
    const double sd = hd.stdDev();
    const auto lo = static_cast<double>(std::max<std::int64_t>(0, h.m + (h.k - h.l)));
    const auto hi = static_cast<double>(std::min(h.m, h.k));
    const auto m = static_cast<double>(h.m);
    const auto w = static_cast<double>(h.l - h.m);
    const auto k = static_cast<double>(h.k);
    const std::string n = "hypergeometric/" + std::to_string(h.m) + "," + std::to_string(h.l) +
                          "," + std::to_string(h.k);
    for (const auto& [band, zs] : {std::pair{"bulk", bulk}, std::pair{"tails", tails}}) {
      const auto pts = counts(mean, sd, zs, lo, hi);
      add(n + "/probability/" + band, pts, TB(hd, d.probability(static_cast<std::int64_t>(x))),
          RM(dhyper(x, m, w, k, 0)),
          GS(gsl_ran_hypergeometric_pdf(static_cast<u>(x), static_cast<u>(m), static_cast<u>(w),
                                        static_cast<u>(k))));
      add(n + "/cumulative/" + band, pts, TB(hd, d.cumulative(x)), RM(phyper(x, m, w, k, 1, 0)),
          GS(gsl_cdf_hypergeometric_P(static_cast<u>(x), static_cast<u>(m), static_cast<u>(w),
                                      static_cast<u>(k))));
      add(n + "/complCumulative/" + band, pts, TB(hd, d.complCumulative(x)),
          RM(phyper(x, m, w, k, 0, 0)),
          GS(gsl_cdf_hypergeometric_Q(static_cast<u>(x), static_cast<u>(m), static_cast<u>(w),
                                      static_cast<u>(k))));
    }
  }

  // Binomial masses around the switches of its forms (100 and 1000 trials).
  for (const std::int64_t nn : {60, 99, 100, 101, 119, 120, 121, 200, 500, 999, 1000}) {
    for (const double p : {0.5, 0.3}) {
      const auto bd = td::binomial::binomial(nn, p);
      const auto nd = static_cast<double>(nn);
      const std::string n = "binomial/" + std::to_string(nn) + "," + std::to_string(p);
      for (const auto& [band, zs] : {std::pair{"bulk", bulk}, std::pair{"tails", tails}}) {
        add(n + "/probability/" + band, counts(bd.mean(), bd.stdDev(), zs, 0.0, nd),
            TB(bd, d.probability(static_cast<std::int64_t>(x))), RM(dbinom(x, nd, p, 0)),
            GS(gsl_ran_binomial_pdf(static_cast<u>(x), p, static_cast<u>(nn))));
      }
    }
  }

  // Negative binomial: (0.5, 0.5) has its median at 0 (P(0) = √½); beside
  // it a shape of 2 and one of 30.
  for (const double r : {0.5, 2.0, 30.0}) {
    const auto nb = td::negative_binomial::negativeBinomial(r, 0.5);
    const std::string n = "negativeBinomial/" + std::to_string(r) + ",0.5";
    const std::vector<double> low = {0.0};
    const auto upper = counts(nb.mean(), nb.stdDev(), {0.3, 1.0, 2.0, 4.0, 8.0, 14.0}, 1.0, 1e9);
    for (const auto& [band, pts] : {std::pair{"atMedian", low}, std::pair{"upper", upper}}) {
      add(n + "/probability/" + band, pts, TB(nb, d.probability(static_cast<std::int64_t>(x))),
          RM(dnbinom(x, r, 0.5, 0)), GS(gsl_ran_negative_binomial_pdf(static_cast<u>(x), 0.5, r)));
      add(n + "/cumulative/" + band, pts, TB(nb, d.cumulative(x)), RM(pnbinom(x, r, 0.5, 1, 0)),
          GS(gsl_cdf_negative_binomial_P(static_cast<u>(x), 0.5, r)));
      add(n + "/complCumulative/" + band, pts, TB(nb, d.complCumulative(x)),
          RM(pnbinom(x, r, 0.5, 0, 0)), GS(gsl_cdf_negative_binomial_Q(static_cast<u>(x), 0.5, r)));
    }
  }

  // t densities from 0.3 to 1e15 degrees of freedom.
  for (const double v : {0.3, 1.0, 1.5, 3.0, 5.0, 30.0, 100.0, 1e4, 1e8, 1e15}) {
    const auto t = td::student_t::studentT(v);
    const std::string n = "studentT/" + std::to_string(v) + "/density";
    const std::vector<double> b = {-2.0, -1.0, -0.5, 0.0, 0.3, 0.7, 1.5, 2.5};
    const std::vector<double> tl = {-1e4, -100.0, -20.0, -6.0, 4.0, 8.0, 30.0, 1e3};
    for (const auto& [band, pts] : {std::pair{"bulk", b}, std::pair{"tails", tl}}) {
      add(n + "/" + band, pts, TB(t, d.density(x)), RM(dt(x, v, 0)), GS(gsl_ran_tdist_pdf(x, v)));
    }
  }
  return c;
}

const bool registered = tabulon_bench::register_cases(cases(), benchmark::kNanosecond);

// ---------------------------------------------------------------------------
// fft at 2^10 (and 2^12, 2^16) beside FFTW.

using C = std::complex<double>;

std::vector<C> signal(std::int64_t n) {
  std::mt19937_64 gen(20240611);
  std::normal_distribution<double> dist(0.0, 1.0);
  std::vector<C> x(static_cast<std::size_t>(n));
  for (C& v : x) {
    const double re = dist(gen);
    v = {re, dist(gen)};
  }
  return x;
}

void fft_tabulon(benchmark::State& st) {
  const auto x = signal(st.range(0));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::transform::fft(x));
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
BENCHMARK(fft_tabulon)->Arg(1 << 10)->Arg(1 << 12)->Arg(1 << 16);

#ifdef TABULON_BENCH_FFTW
void fftw_run(benchmark::State& st, unsigned flags) {
  auto x = signal(st.range(0));
  std::vector<C> in(x.size());
  std::vector<C> out(x.size());
  const int n = static_cast<int>(st.range(0));
  // MEASURE overwrites the arrays while planning: the input is copied in
  // after.
  fftw_plan plan =
      fftw_plan_dft_1d(n, reinterpret_cast<fftw_complex*>(in.data()),
                       reinterpret_cast<fftw_complex*>(out.data()), FFTW_FORWARD, flags);
  in = x;
  for (auto _ : st) {
    fftw_execute(plan);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(plan);
  st.SetItemsProcessed(st.iterations() * st.range(0));
}
void fftw_estimate(benchmark::State& st) { fftw_run(st, FFTW_ESTIMATE); }
void fftw_measure(benchmark::State& st) { fftw_run(st, FFTW_MEASURE); }
BENCHMARK(fftw_estimate)->Arg(1 << 10)->Arg(1 << 12)->Arg(1 << 16);
BENCHMARK(fftw_measure)->Arg(1 << 10)->Arg(1 << 12)->Arg(1 << 16);
#endif

}  // namespace
