// Quantiles of the t, F, beta and normal distributions beside R's
// standalone math library and GSL, where they are installed, by bands of
// p: the bulk (0.05 … 0.95), the lower tail (1e-3 … 1e-30) and the upper
// one (1 − 1e-3 … 1 − 1e-12, and 1 − p within 1e-9 of 1 for the
// complemented quantile). Each row runs the same points for every library;
// divide the times to get tabulon ÷ fastest peer. A peer that differs from
// tabulon by more than 1e-13 (relative) at a point of its row, or is not
// finite where tabulon is, runs under the name "<peer>-inaccurate" and does
// not count (tabulon's quantiles are checked against exact roots apart).
// Run in a Release build (-O3, -ffp-contract=off) with
// --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tabulon/distribution/beta.hpp"
#include "tabulon/distribution/f_distribution.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/distribution/student_t.hpp"

#ifdef TABULON_BENCH_RMATH
#define MATHLIB_STANDALONE
#include <Rmath.h>
#endif
#ifdef TABULON_BENCH_GSL
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#endif

namespace {

namespace td = tabulon::distribution;
using Fn = std::function<double(double)>;

const std::vector<double> bulk = {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.95};
const std::vector<double> lower = {1e-3, 1e-4, 1e-6, 1e-8, 1e-10, 1e-12, 1e-15, 1e-20, 1e-30};
const std::vector<double> upper = {1 - 1e-3, 1 - 1e-4, 1 - 1e-6, 1 - 1e-8, 1 - 1e-10, 1 - 1e-12};
// 1 − p for the complemented quantile near p = 1.
const std::vector<double> near_one = {1e-10, 3e-11, 1e-11, 1e-12, 1e-14};

void run(benchmark::State& state, const std::vector<double>& points, const Fn& f) {
  for (auto _ : state) {
    for (double p : points) benchmark::DoNotOptimize(f(p));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

struct Row {
  std::string name;
  const std::vector<double>* points;
  Fn tabulon, rmath, gsl;
};

std::vector<Row> rows() {
  std::vector<Row> r;
  const auto beta_row = [&](const std::string& band, const std::vector<double>* pts, double a,
                            double b, bool compl_q = false) {
    const auto d = td::beta::betaDistr(a, b);
    Row row{"beta(" + std::to_string(a) + "," + std::to_string(b) + ")/" +
                (compl_q ? "complQuantile/" : "quantile/") + band,
            pts,
            compl_q ? Fn([d](double p) { return d.complQuantile(p); })
                    : Fn([d](double p) { return d.quantile(p); }),
            {},
            {}};
#ifdef TABULON_BENCH_RMATH
    row.rmath = compl_q ? Fn([a, b](double p) { return qbeta(p, a, b, 0, 0); })
                        : Fn([a, b](double p) { return qbeta(p, a, b, 1, 0); });
#endif
#ifdef TABULON_BENCH_GSL
    row.gsl = compl_q ? Fn([a, b](double p) { return gsl_cdf_beta_Qinv(p, a, b); })
                      : Fn([a, b](double p) { return gsl_cdf_beta_Pinv(p, a, b); });
#endif
    r.push_back(row);
  };
  const auto f_row = [&](const std::string& band, const std::vector<double>* pts, double n,
                         double m, bool compl_q = false) {
    const auto d = td::f_distribution::fDistributionReal(n, m);
    Row row{"F(" + std::to_string(n) + "," + std::to_string(m) + ")/" +
                (compl_q ? "complQuantile/" : "quantile/") + band,
            pts,
            compl_q ? Fn([d](double p) { return d.complQuantile(p); })
                    : Fn([d](double p) { return d.quantile(p); }),
            {},
            {}};
#ifdef TABULON_BENCH_RMATH
    row.rmath = compl_q ? Fn([n, m](double p) { return qf(p, n, m, 0, 0); })
                        : Fn([n, m](double p) { return qf(p, n, m, 1, 0); });
#endif
#ifdef TABULON_BENCH_GSL
    // GSL's F inverse refuses shapes below 1.
    if (n >= 1.0 && m >= 1.0) {
      row.gsl = compl_q ? Fn([n, m](double p) { return gsl_cdf_fdist_Qinv(p, n, m); })
                        : Fn([n, m](double p) { return gsl_cdf_fdist_Pinv(p, n, m); });
    }
#endif
    r.push_back(row);
  };
  const auto t_row = [&](const std::string& band, const std::vector<double>* pts, double nu) {
    const auto d = td::student_t::studentT(nu);
    Row row{"t(" + std::to_string(nu) + ")/quantile/" + band,
            pts,
            Fn([d](double p) { return d.quantile(p); }),
            {},
            {}};
#ifdef TABULON_BENCH_RMATH
    row.rmath = [nu](double p) { return qt(p, nu, 1, 0); };
#endif
#ifdef TABULON_BENCH_GSL
    row.gsl = [nu](double p) { return gsl_cdf_tdist_Pinv(p, nu); };
#endif
    r.push_back(row);
  };
  beta_row("bulk", &bulk, 0.5, 0.5);
  beta_row("upper", &upper, 0.5, 0.5);
  beta_row("near1", &near_one, 0.5, 0.5, true);
  f_row("upper", &upper, 1, 1);
  f_row("near1", &near_one, 1, 1, true);
  beta_row("upper", &upper, 0.3, 0.3);
  beta_row("upper", &upper, 0.5, 0.7);
  f_row("upper", &upper, 0.5, 0.7);
  t_row("lower", &lower, 1);
  t_row("bulk", &bulk, 1);
  t_row("bulk", &bulk, 2);
  t_row("bulk", &bulk, 3);
  t_row("lower", &lower, 3);
  t_row("bulk", &bulk, 100);
  t_row("lower", &lower, 100);
  t_row("lower", &lower, 35);
  t_row("bulk", &bulk, 1e8);
  t_row("lower", &lower, 1e8);
  beta_row("lower", &lower, 0.3, 0.3);
  f_row("bulk", &bulk, 3, 5);
  for (const auto& [n, m] : std::vector<std::pair<double, double>>{{1.5, 2.5}, {39, 41}}) {
    f_row("bulk", &bulk, n, m);
    f_row("upper", &upper, n, m);
  }
  for (const auto& [a, b] :
       std::vector<std::pair<double, double>>{{1.5, 2.5}, {2.5, 7.3}, {7.3, 39}, {41, 1e5}}) {
    beta_row("bulk", &bulk, a, b);
    beta_row("lower", &lower, a, b);
  }
  {
    const auto d = td::normal::standard();
    Row row{
        "normal/quantile/bulk+tails", &lower, Fn([d](double p) { return d.quantile(p); }), {}, {}};
#ifdef TABULON_BENCH_RMATH
    row.rmath = [](double p) { return qnorm(p, 0.0, 1.0, 1, 0); };
#endif
#ifdef TABULON_BENCH_GSL
    row.gsl = [](double p) { return gsl_cdf_ugaussian_Pinv(p); };
#endif
    r.push_back(row);
  }
  return r;
}

const bool registered = [] {
#ifdef TABULON_BENCH_GSL
  gsl_set_error_handler_off();
#endif
  // Whether f agrees with the reference g to 1e-13 at every point.
  const auto accurate = [](const std::vector<double>& points, const Fn& f, const Fn& g) {
    for (double p : points) {
      const double v = f(p);
      const double w = g(p);
      if (std::isfinite(w) ? !(std::fabs(v - w) <= 1e-13 * std::fabs(w)) : v != w) return false;
    }
    return true;
  };
  for (const Row& row : rows()) {
    benchmark::RegisterBenchmark((row.name + "/tabulon").c_str(),
                                 [row](benchmark::State& s) { run(s, *row.points, row.tabulon); });
    if (row.rmath) {
      const std::string peer =
          accurate(*row.points, row.rmath, row.tabulon) ? "/R" : "/R-inaccurate";
      benchmark::RegisterBenchmark((row.name + peer).c_str(),
                                   [row](benchmark::State& s) { run(s, *row.points, row.rmath); });
    }
    if (row.gsl) {
      const std::string peer =
          accurate(*row.points, row.gsl, row.tabulon) ? "/GSL" : "/GSL-inaccurate";
      benchmark::RegisterBenchmark((row.name + peer).c_str(),
                                   [row](benchmark::State& s) { run(s, *row.points, row.gsl); });
    }
  }
  return true;
}();

}  // namespace
