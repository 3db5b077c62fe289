// The cumulatives built on the incomplete beta ratio (beta, F, Student t,
// binomial, negative binomial) beside R's standalone math library and GSL,
// by bands of the tail probability: the bulk (p from 0.01 to 0.5 on both
// sides), and tails as far out as a normal variate's at 6 to 10, 15 to 25
// and 30 to 50 standard deviations (p from Φ(−z), floored at 1e-300), on
// both sides where the tail exists. The points come from R's quantiles. A
// peer that is off by more than 1e-13 (relative, beside tabulon's value,
// which the accuracy sweeps check against mpmath) and by more than 4 ulps
// of x change, or not finite, at a point of a row sits that row out: its
// name gets "/inexact". Divide the times: tabulon ÷ fastest accurate peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tabulon/distribution/beta.hpp"
#include "tabulon/distribution/binomial.hpp"
#include "tabulon/distribution/f_distribution.hpp"
#include "tabulon/distribution/negative_binomial.hpp"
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

#ifdef TABULON_BENCH_RMATH
namespace td = tabulon::distribution;
using Fn = std::function<double(double)>;
// A quantile of the lower tail (lower = true) or of the upper one.
using Quantile = std::function<double(double, bool)>;

struct Band {
  const char* name;
  std::vector<double> z;  // normal deviates; bulk: probabilities
};

const std::vector<Band>& bands() {
  static const std::vector<Band> b = {
      {"bulk", {0.01, 0.05, 0.15, 0.3, 0.45, 0.5}},
      {"8sd", {6.0, 7.0, 8.0, 9.0, 10.0}},
      {"20sd", {15.0, 18.0, 20.0, 22.0, 25.0}},
      {"40sd", {30.0, 35.0, 40.0, 45.0, 50.0}},
  };
  return b;
}

// Points of a band, both sides, duplicates and points outside the support
// (infinite or NaN quantiles) dropped.
std::vector<double> points(const Band& band, const Quantile& q, bool bulk) {
  std::vector<double> v;
  for (const double z : band.z) {
    const double p = bulk ? z : std::max(pnorm(-z, 0, 1, 1, 0), 1e-300);
    for (const bool lower : {true, false}) {
      const double x = q(p, lower);
      if (std::isfinite(x) && std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
    }
  }
  return v;
}

void run(benchmark::State& st, const std::vector<double>& pts, const Fn& f) {
  for (auto _ : st) {
    for (const double x : pts) benchmark::DoNotOptimize(f(x));
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(pts.size()));
}

// x moved by n ulps.
double ulps_away(double x, int n) {
  for (int i = 0; i < std::abs(n); ++i) x = std::nextafter(x, n > 0 ? HUGE_VAL : -HUGE_VAL);
  return x;
}

// Within 1e-13 of the reference value, or of what 4 ulps of x change in it
// (where the function is that sensitive to its argument).
bool accurate(const std::vector<double>& pts, const Fn& ref, const Fn& peer) {
  for (const double x : pts) {
    const double t = ref(x);
    const double p = peer(x);
    if (!std::isfinite(p)) return false;
    const double slack = 0.5 * std::fabs(ref(ulps_away(x, 4)) - ref(ulps_away(x, -4)));
    const double off = std::fabs(p - t);
    if (off > 1e-13 * std::fabs(t) && off > slack && off > 1e-300) return false;
  }
  return true;
}

// The reference is tabulon's value unless `ref` is given.
void add(const std::string& name, const Quantile& q, const Fn& ours, const Fn& r, const Fn& g,
         const Fn& ref = Fn()) {
  for (const Band& band : bands()) {
    const bool bulk = std::string(band.name) == "bulk";
    const auto pts = points(band, q, bulk);
    if (pts.empty()) continue;
    const std::pair<const char*, Fn> libs[] = {{"tabulon", ours}, {"rmath", r}, {"gsl", g}};
    for (const auto& [lib, f] : libs) {
      if (!f) continue;
      std::string full = name + "/" + band.name + "/" + lib;
      if (ref ? !accurate(pts, ref, f) : std::string(lib) != "tabulon" && !accurate(pts, ours, f)) {
        full += "/inexact";
      }
      benchmark::RegisterBenchmark(full.c_str(), [pts, f = f](benchmark::State& st) {
        run(st, pts, f);
      })->Unit(benchmark::kNanosecond);
    }
  }
}

#ifdef TABULON_BENCH_GSL
#define GS(body) Fn([=](double x) { return body; })
#else
#define GS(body) Fn()
#endif
#define FN(body) Fn([=](double x) { return body; })
#define QN(body) Quantile([=](double p, bool lower) { return body; })

void beta_rows(double a, double b) {
  const std::string n = "beta/" + std::to_string(a) + "," + std::to_string(b);
  const auto d = td::beta::betaDistr(a, b);
  const Quantile q = QN(qbeta(p, a, b, lower ? 1 : 0, 0));
  add(n + "/cumulative", q, FN(d.cumulative(x)), FN(pbeta(x, a, b, 1, 0)),
      GS(gsl_cdf_beta_P(x, a, b)));
  // Below x = ½ the record's complement is 1 − I, which loses a far upper
  // tail: R's value, right there, is the reference.
  add(n + "/complCumulative", q, FN(d.complCumulative(x)), FN(pbeta(x, a, b, 0, 0)),
      GS(gsl_cdf_beta_Q(x, a, b)), FN(pbeta(x, a, b, 0, 0)));
}

void f_rows(double a, double b) {
  const std::string n = "F/" + std::to_string(a) + "," + std::to_string(b);
  const auto d = td::f_distribution::fDistributionReal(a, b);
  const Quantile q = QN(qf(p, a, b, lower ? 1 : 0, 0));
  add(n + "/cumulative", q, FN(d.cumulative(x)), FN(pf(x, a, b, 1, 0)),
      GS(gsl_cdf_fdist_P(x, a, b)));
  add(n + "/complCumulative", q, FN(d.complCumulative(x)), FN(pf(x, a, b, 0, 0)),
      GS(gsl_cdf_fdist_Q(x, a, b)));
}

void t_rows(double v) {
  const std::string n = "t/" + std::to_string(v);
  const auto d = td::student_t::studentT(v);
  const Quantile q = QN(qt(p, v, lower ? 1 : 0, 0));
  add(n + "/cumulative", q, FN(d.cumulative(x)), FN(pt(x, v, 1, 0)), GS(gsl_cdf_tdist_P(x, v)));
  add(n + "/complCumulative", q, FN(d.complCumulative(x)), FN(pt(x, v, 0, 0)),
      GS(gsl_cdf_tdist_Q(x, v)));
}

void binomial_rows(std::int64_t size, double prob) {
  const std::string n = "binomial/" + std::to_string(size) + "," + std::to_string(prob);
  const auto d = td::binomial::binomial(size, prob);
  const auto s = static_cast<double>(size);
  const auto u = static_cast<unsigned>(size);
  const Quantile q = QN(qbinom(p, s, prob, lower ? 1 : 0, 0));
  add(n + "/cumulative", q, FN(d.cumulative(x)), FN(pbinom(x, s, prob, 1, 0)),
      GS(gsl_cdf_binomial_P(static_cast<unsigned>(x), prob, u)));
  add(n + "/complCumulative", q, FN(d.complCumulative(x)), FN(pbinom(x, s, prob, 0, 0)),
      GS(gsl_cdf_binomial_Q(static_cast<unsigned>(x), prob, u)));
}

void negative_binomial_rows(double r, double prob) {
  const std::string n = "negativeBinomial/" + std::to_string(r) + "," + std::to_string(prob);
  const auto d = td::negative_binomial::negativeBinomial(r, prob);
  const Quantile q = QN(qnbinom(p, r, prob, lower ? 1 : 0, 0));
  add(n + "/cumulative", q, FN(d.cumulative(x)), FN(pnbinom(x, r, prob, 1, 0)),
      GS(gsl_cdf_negative_binomial_P(static_cast<unsigned>(x), prob, r)));
  add(n + "/complCumulative", q, FN(d.complCumulative(x)), FN(pnbinom(x, r, prob, 0, 0)),
      GS(gsl_cdf_negative_binomial_Q(static_cast<unsigned>(x), prob, r)));
}

const bool registered = [] {
#ifdef TABULON_BENCH_GSL
  gsl_set_error_handler_off();
#endif
  // Closed forms and small, odd shapes.
  beta_rows(0.5, 0.5);
  beta_rows(0.5, 0.7);
  f_rows(1, 1);
  f_rows(2.5, 7.3);
  for (const double v : {1.0, 1.5, 3.0, 5.0, 30.0}) t_rows(v);
  negative_binomial_rows(0.5, 0.5);
  // Moderate and large shapes, out to the far tails.
  beta_rows(50, 60);
  beta_rows(500, 600);
  beta_rows(2000, 2500);
  beta_rows(5, 3e4);
  beta_rows(41, 1e5);
  beta_rows(0.5, 1e5);
  beta_rows(5, 1e8);
  f_rows(800, 1000);
  binomial_rows(5000, 0.3);
  negative_binomial_rows(50, 0.3);
  negative_binomial_rows(1000, 0.5);
  return true;
}();
#endif

}  // namespace
