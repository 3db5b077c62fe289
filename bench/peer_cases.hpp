#pragma once

// Cases timed beside the peers: a name, the points, and one function per
// library (empty where a library lacks the operation); each library's
// function over all the points is one benchmark, `name/library`.

#include <benchmark/benchmark.h>

#include <cstdint>     // std::int64_t
#include <functional>  // std::function
#include <string>      // std::string
#include <utility>     // std::pair
#include <vector>      // std::vector

#ifdef TABULON_BENCH_GSL
#include <gsl/gsl_errno.h>
#endif

namespace tabulon_bench {

using Fn = std::function<double(double)>;

struct Case {
  std::string name;
  std::vector<double> points;
  Fn tabulon, rmath, gsl;
};

inline void run(benchmark::State& st, const std::vector<double>& points, const Fn& f) {
  for (auto _ : st) {
    for (const double x : points) benchmark::DoNotOptimize(f(x));
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(points.size()));
}

// Registers each case's libraries; GSL's errors become values, as the
// other libraries give them.
inline bool register_cases(const std::vector<Case>& cases, benchmark::TimeUnit unit) {
#ifdef TABULON_BENCH_GSL
  gsl_set_error_handler_off();
#endif
  for (const Case& c : cases) {
    const std::pair<const char*, Fn> libs[] = {
        {"tabulon", c.tabulon}, {"rmath", c.rmath}, {"gsl", c.gsl}};
    for (const auto& [lib, f] : libs) {
      if (!f) continue;
      benchmark::RegisterBenchmark((c.name + "/" + lib).c_str(),
                                   [pts = c.points, f = f](benchmark::State& st) { run(st, pts, f); })
          ->Unit(unit);
    }
  }
  return true;
}

}  // namespace tabulon_bench

// A case's functions of x: ours over the record `dist` (named d in body),
// and the peers', empty where the peer is not built in.
#ifdef TABULON_BENCH_RMATH
#define RM(body) Fn([=](double x) { return body; })
#else
#define RM(body) Fn()
#endif
#ifdef TABULON_BENCH_GSL
#define GS(body) Fn([=](double x) { return body; })
#else
#define GS(body) Fn()
#endif
#define TB(dist, body) Fn([=, d = (dist)](double x) { return body; })
