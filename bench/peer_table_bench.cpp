// The distributions beside R's standalone math library and GSL, row by row:
// every family, shapes across the decades and on both sides of the
// switches between methods, every operation, and bands of p from the bulk
// out to tails of 1e-30. A row is one (family, shape, operation, band), and
// each library that offers the operation gets a benchmark of its own,
//   tab/beta(50,60)/cdf/lo10, R/beta(50,60)/cdf/lo10, GSL/beta(50,60)/cdf/lo10,
// so that scripts/bench-table pairs them.
//
// Bands, of the lower tail P(X ≤ x) (lo*) or the upper one P(X > x) (up*):
//   bulk [0.2, 0.8]; lo3, up3 [1e-3, 1e-1]; lo10, up10 [1e-10, 1e-3];
//   lo30, up30 [1e-30, 1e-10].
// A continuous row's points are our quantiles of probabilities drawn
// log-uniformly in its band (the quantile takes the probabilities, the
// complemented one their complements; neither where the complement rounds
// to 1); a discrete row's are the integers whose tail lies in the band.
//
// Before the first timing of a row, outside it, every library's values at
// its points are computed and compared with ours. The counters say, for a
// peer, at how many points it is off ours by more than 1e-13 relative or
// is not finite ("off": such a peer does not count at the row) and, for
// ours, at how many points ours is off every peer that gives a finite value
// ("fault"; "agree" counts those where two peers agree with each other). A
// row's worst such point goes to standard error. R's t beyond ν = 4e5 is its
// normal approximation and never counts ("excluded").
//
// Environment: TABULON_TABLE_ROWS (an ECMAScript regular expression: only
// the rows whose name, such as beta(50,60)/cdf/lo10, it matches are
// registered), TABULON_TABLE_POINTS (points a row, 1e4),
// TABULON_TABLE_REP_MS (the least time of one repetition, 3 ms). Time per
// point is real_time / the counter "points".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tabulon/distribution/beta.hpp"
#include "tabulon/distribution/binomial.hpp"
#include "tabulon/distribution/cauchy_lorentz.hpp"
#include "tabulon/distribution/chi_squared.hpp"
#include "tabulon/distribution/discrete_uniform.hpp"
#include "tabulon/distribution/exponential.hpp"
#include "tabulon/distribution/f_distribution.hpp"
#include "tabulon/distribution/gamma.hpp"
#include "tabulon/distribution/geometric.hpp"
#include "tabulon/distribution/hypergeometric.hpp"
#include "tabulon/distribution/laplace.hpp"
#include "tabulon/distribution/lognormal.hpp"
#include "tabulon/distribution/negative_binomial.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/distribution/poisson.hpp"
#include "tabulon/distribution/student_t.hpp"
#include "tabulon/distribution/uniform.hpp"
#include "tabulon/distribution/weibull.hpp"

#ifdef TABULON_BENCH_RMATH
#define MATHLIB_STANDALONE
#include <Rmath.h>
#endif
#ifdef TABULON_BENCH_GSL
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_randist.h>
#endif

namespace {

namespace td = tabulon::distribution;
using i64 = std::int64_t;

constexpr double tolerance = 1e-13;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

enum Lib { TAB, RM, GS, NLIB };
constexpr const char* lib_names[NLIB] = {"tab", "R", "GSL"};
enum Op { PDF, CDF, CCDF, Q, CQ, NOP };

struct Band {
  const char* name;
  double lo, hi;
  int side;  // 0 bulk (lower tail), −1 lower tail, +1 upper tail
};
constexpr Band bands[] = {
    {"bulk", 0.2, 0.8, 0},     {"lo3", 1e-3, 1e-1, -1}, {"lo10", 1e-10, 1e-3, -1},
    {"lo30", 1e-30, 1e-10, -1}, {"up3", 1e-3, 1e-1, 1},  {"up10", 1e-10, 1e-3, 1},
    {"up30", 1e-30, 1e-10, 1},
};
constexpr std::size_t nbands = std::size(bands);

// All of a library's calls at a row's points, one indirect call for all.
using Batch = std::function<void(const double*, std::size_t, double*)>;
using Ops = std::array<Batch, NOP>;

template <class F>
Batch batch(F f) {
  return [f](const double* x, std::size_t n, double* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = f(x[i]);
  };
}

#define TB(expr) batch([=](double x) { return (expr); })
#ifdef TABULON_BENCH_RMATH
#define RB(expr) batch([=](double x) { return (expr); })
#else
#define RB(expr) Batch()
#endif
#ifdef TABULON_BENCH_GSL
#define GB(expr) batch([=](double x) { return (expr); })
#else
#define GB(expr) Batch()
#endif

// GSL counts in unsigned int.
constexpr double gsl_count_limit = 4294967295.0;
unsigned u(double x) { return static_cast<unsigned>(x); }

struct Shape {
  std::string name;  // family(parameters)
  bool discrete = false;
  std::array<Ops, NLIB> ops;
  std::array<bool, NLIB> counts = {true, true, true};  // on the cumulatives and quantiles
  // Continuous: the points of a band from our quantiles.
  std::function<double(double)> quantile, compl_quantile;
  // Discrete: P(X ≤ k), P(X > k) (R's where it is there: the bands need
  // the far tails) and the support.
  std::function<double(double)> lower_tail, upper_tail;
  double support_lo = 0, support_hi = 0, mean = 0;
  std::array<std::optional<std::pair<i64, i64>>, nbands> ranges;
};

// 1e8, 3e4, 0.3, 9990, 10010: the parameter as written in a row's name.
std::string show(double v) {
  char buf[64];
  if (v >= 1e4) {
    const int e = static_cast<int>(std::floor(std::log10(v)));
    for (int k = e; k >= e - 1; --k) {
      const double m = v / std::pow(10.0, k);
      if (m == std::floor(m) && m < 100 && std::fmod(m, 10.0) != 0) {
        std::snprintf(buf, sizeof buf, "%de%d", static_cast<int>(m), k);
        return buf;
      }
    }
  }
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string name_of(const char* family, std::initializer_list<double> params) {
  std::string s = std::string(family) + "(";
  bool first = true;
  for (const double p : params) {
    if (!first) s += ",";
    s += show(p);
    first = false;
  }
  return s + ")";
}

template <class D>
Ops ours_continuous(const D& d) {
  return {TB(d.density(x)), TB(d.cumulative(x)), TB(d.complCumulative(x)), TB(d.quantile(x)),
          TB(d.complQuantile(x))};
}

template <class D>
Ops ours_discrete(const D& d) {
  return {TB(d.probability(static_cast<i64>(x))), TB(d.cumulative(x)), TB(d.complCumulative(x)),
          Batch(), Batch()};
}

template <class D>
Shape continuous(std::string name, const D& d, Ops r, Ops g) {
  Shape s;
  s.name = std::move(name);
  s.ops = {ours_continuous(d), std::move(r), std::move(g)};
  s.quantile = [d](double p) { return d.quantile(p); };
  s.compl_quantile = [d](double q) { return d.complQuantile(q); };
  return s;
}

template <class D, class L, class U>
Shape discrete(std::string name, const D& d, Ops r, Ops g, double lo, double hi, double mean,
               L lower, U upper) {
  Shape s;
  s.name = std::move(name);
  s.discrete = true;
  s.ops = {ours_discrete(d), std::move(r), std::move(g)};
  s.lower_tail = lower;
  s.upper_tail = upper;
  s.support_lo = lo;
  s.support_hi = hi;
  s.mean = mean;
  return s;
}

// The tails that place a discrete row's points: R's where it is there.
#ifdef TABULON_BENCH_RMATH
#define TAIL(r_expr, our_expr) [=](double x) { return (r_expr); }
#else
#define TAIL(r_expr, our_expr) [=](double x) { return (our_expr); }
#endif

std::vector<Shape> shapes() {
  std::vector<Shape> v;
  constexpr double huge = 9.0e18;

  // Beta: the decades, and both sides of the ratio's switches (shapes below
  // and above 40 within a factor 100, sums 99 and 101 of the density, 1000
  // and 3000 for the smaller shape, a small shape of 2 and s² = l beside
  // l = 1e5).
  const std::pair<double, double> betas[] = {
      {0.3, 0.3},  {0.5, 0.5},    {0.5, 0.7},  {0.7, 3},    {1.5, 2.5},   {2.5, 7.3},
      {5, 10},     {20, 30},      {39, 41},    {41, 45},    {45, 54},     {46, 55},
      {50, 60},    {350, 400},    {500, 600},  {900, 990},  {1001, 1200}, {2000, 2500},
      {2990, 4000}, {3010, 4000}, {5, 3e4},    {0.5, 1e5},  {1.9, 1e5},   {2.1, 1e5},
      {41, 1e5},   {310, 1e5},    {320, 1e5},  {1500, 1e5}, {5, 1e8},     {1e6, 2e6},
  };
  for (const auto& [a, b] : betas) {
    v.push_back(continuous(name_of("beta", {a, b}), td::beta::betaDistr(a, b),
                           {RB(dbeta(x, a, b, 0)), RB(pbeta(x, a, b, 1, 0)),
                            RB(pbeta(x, a, b, 0, 0)), RB(qbeta(x, a, b, 1, 0)),
                            RB(qbeta(x, a, b, 0, 0))},
                           {GB(gsl_ran_beta_pdf(x, a, b)), GB(gsl_cdf_beta_P(x, a, b)),
                            GB(gsl_cdf_beta_Q(x, a, b)), GB(gsl_cdf_beta_Pinv(x, a, b)),
                            GB(gsl_cdf_beta_Qinv(x, a, b))}));
  }
  // F: its shapes halved are the ratio's; n + m = 99 and 101 for the density.
  const std::pair<double, double> fs[] = {
      {0.5, 0.7}, {1, 1},   {1.5, 2.5},  {2.5, 7.3},  {3, 5},     {5, 10},     {5, 20}, {39, 41},
      {45, 54},   {46, 55}, {50, 60},    {800, 1000}, {1e4, 1e4}, {1e6, 1e6}, {5, 1e8},
  };
  for (const auto& [n, m] : fs) {
    v.push_back(continuous(name_of("f", {n, m}), td::f_distribution::fDistributionReal(n, m),
                           {RB(df(x, n, m, 0)), RB(pf(x, n, m, 1, 0)), RB(pf(x, n, m, 0, 0)),
                            RB(qf(x, n, m, 1, 0)), RB(qf(x, n, m, 0, 0))},
                           {GB(gsl_ran_fdist_pdf(x, n, m)), GB(gsl_cdf_fdist_P(x, n, m)),
                            GB(gsl_cdf_fdist_Q(x, n, m)), GB(gsl_cdf_fdist_Pinv(x, n, m)),
                            GB(gsl_cdf_fdist_Qinv(x, n, m))}));
  }
  // Student's t: ν/2 is the ratio's shape beside ½.
  for (const double n : {0.5, 1.0, 1.5, 2.0, 3.0, 5.0, 10.0, 30.0, 100.0, 1e3, 1e5, 1e6, 1e8}) {
    Shape s = continuous(name_of("t", {n}), td::student_t::studentT(n),
                         {RB(dt(x, n, 0)), RB(pt(x, n, 1, 0)), RB(pt(x, n, 0, 0)),
                          RB(qt(x, n, 1, 0)), RB(qt(x, n, 0, 0))},
                         {GB(gsl_ran_tdist_pdf(x, n)), GB(gsl_cdf_tdist_P(x, n)),
                          GB(gsl_cdf_tdist_Q(x, n)), GB(gsl_cdf_tdist_Pinv(x, n)),
                          GB(gsl_cdf_tdist_Qinv(x, n))});
    s.counts[RM] = n <= 4e5;
    v.push_back(std::move(s));
  }
  // Gamma: both sides of 120 and 1e4, where the ratio changes method.
  for (const double k : {0.3, 0.5, 1.0, 2.5, 10.0, 50.0, 119.0, 121.0, 1000.0, 9990.0, 10010.0,
                         1e5, 1e8, 2e10}) {
    v.push_back(continuous(name_of("gamma", {k}), td::gamma::gammaDistr(k, 1.0),
                           {RB(dgamma(x, k, 1, 0)), RB(pgamma(x, k, 1, 1, 0)),
                            RB(pgamma(x, k, 1, 0, 0)), RB(qgamma(x, k, 1, 1, 0)),
                            RB(qgamma(x, k, 1, 0, 0))},
                           {GB(gsl_ran_gamma_pdf(x, k, 1)), GB(gsl_cdf_gamma_P(x, k, 1)),
                            GB(gsl_cdf_gamma_Q(x, k, 1)), GB(gsl_cdf_gamma_Pinv(x, k, 1)),
                            GB(gsl_cdf_gamma_Qinv(x, k, 1))}));
  }
  for (const double k : {1.0, 2.0, 3.0, 10.0, 100.0, 238.0, 242.0, 1e4, 1e8}) {
    v.push_back(continuous(name_of("chi_squared", {k}),
                           td::chi_squared::chiSquared(static_cast<i64>(k)),
                           {RB(dchisq(x, k, 0)), RB(pchisq(x, k, 1, 0)), RB(pchisq(x, k, 0, 0)),
                            RB(qchisq(x, k, 1, 0)), RB(qchisq(x, k, 0, 0))},
                           {GB(gsl_ran_chisq_pdf(x, k)), GB(gsl_cdf_chisq_P(x, k)),
                            GB(gsl_cdf_chisq_Q(x, k)), GB(gsl_cdf_chisq_Pinv(x, k)),
                            GB(gsl_cdf_chisq_Qinv(x, k))}));
  }
  v.push_back(continuous(
      "normal(0,1)", td::normal::normalDistr(0, 1),
      {RB(dnorm(x, 0, 1, 0)), RB(pnorm(x, 0, 1, 1, 0)), RB(pnorm(x, 0, 1, 0, 0)),
       RB(qnorm(x, 0, 1, 1, 0)), RB(qnorm(x, 0, 1, 0, 0))},
      {GB(gsl_ran_ugaussian_pdf(x)), GB(gsl_cdf_ugaussian_P(x)), GB(gsl_cdf_ugaussian_Q(x)),
       GB(gsl_cdf_ugaussian_Pinv(x)), GB(gsl_cdf_ugaussian_Qinv(x))}));
  v.push_back(continuous(
      "cauchy_lorentz(0,1)", td::cauchy_lorentz::cauchyDistribution(0, 1),
      {RB(dcauchy(x, 0, 1, 0)), RB(pcauchy(x, 0, 1, 1, 0)), RB(pcauchy(x, 0, 1, 0, 0)),
       RB(qcauchy(x, 0, 1, 1, 0)), RB(qcauchy(x, 0, 1, 0, 0))},
      {GB(gsl_ran_cauchy_pdf(x, 1)), GB(gsl_cdf_cauchy_P(x, 1)), GB(gsl_cdf_cauchy_Q(x, 1)),
       GB(gsl_cdf_cauchy_Pinv(x, 1)), GB(gsl_cdf_cauchy_Qinv(x, 1))}));
  // R has no Laplace distribution.
  v.push_back(continuous(
      "laplace(0,1)", td::laplace::laplace(0, 1), {},
      {GB(gsl_ran_laplace_pdf(x, 1)), GB(gsl_cdf_laplace_P(x, 1)), GB(gsl_cdf_laplace_Q(x, 1)),
       GB(gsl_cdf_laplace_Pinv(x, 1)), GB(gsl_cdf_laplace_Qinv(x, 1))}));
  v.push_back(continuous(
      "uniform(0,1)", td::uniform::uniformDistr(0, 1),
      {RB(dunif(x, 0, 1, 0)), RB(punif(x, 0, 1, 1, 0)), RB(punif(x, 0, 1, 0, 0)),
       RB(qunif(x, 0, 1, 1, 0)), RB(qunif(x, 0, 1, 0, 0))},
      {GB(gsl_ran_flat_pdf(x, 0, 1)), GB(gsl_cdf_flat_P(x, 0, 1)), GB(gsl_cdf_flat_Q(x, 0, 1)),
       GB(gsl_cdf_flat_Pinv(x, 0, 1)), GB(gsl_cdf_flat_Qinv(x, 0, 1))}));
  // Rate 2: R and GSL take the mean, ½.
  v.push_back(continuous(
      "exponential(2)", td::exponential::exponential(2),
      {RB(dexp(x, 0.5, 0)), RB(pexp(x, 0.5, 1, 0)), RB(pexp(x, 0.5, 0, 0)),
       RB(qexp(x, 0.5, 1, 0)), RB(qexp(x, 0.5, 0, 0))},
      {GB(gsl_ran_exponential_pdf(x, 0.5)), GB(gsl_cdf_exponential_P(x, 0.5)),
       GB(gsl_cdf_exponential_Q(x, 0.5)), GB(gsl_cdf_exponential_Pinv(x, 0.5)),
       GB(gsl_cdf_exponential_Qinv(x, 0.5))}));
  for (const auto& [mu, sigma] : {std::pair{0.0, 1.0}, {1.0, 0.25}}) {
    v.push_back(continuous(
        name_of("lognormal", {mu, sigma}), td::lognormal::lognormalDistr(mu, sigma),
        {RB(dlnorm(x, mu, sigma, 0)), RB(plnorm(x, mu, sigma, 1, 0)),
         RB(plnorm(x, mu, sigma, 0, 0)), RB(qlnorm(x, mu, sigma, 1, 0)),
         RB(qlnorm(x, mu, sigma, 0, 0))},
        {GB(gsl_ran_lognormal_pdf(x, mu, sigma)), GB(gsl_cdf_lognormal_P(x, mu, sigma)),
         GB(gsl_cdf_lognormal_Q(x, mu, sigma)), GB(gsl_cdf_lognormal_Pinv(x, mu, sigma)),
         GB(gsl_cdf_lognormal_Qinv(x, mu, sigma))}));
  }
  // Weibull(shape, scale); GSL takes the scale first.
  for (const auto& [k, l] : {std::pair{0.5, 1.0}, {1.5, 2.0}, {3.7, 1.0}}) {
    v.push_back(continuous(
        name_of("weibull", {k, l}), td::weibull::weibullDistr(k, l),
        {RB(dweibull(x, k, l, 0)), RB(pweibull(x, k, l, 1, 0)), RB(pweibull(x, k, l, 0, 0)),
         RB(qweibull(x, k, l, 1, 0)), RB(qweibull(x, k, l, 0, 0))},
        {GB(gsl_ran_weibull_pdf(x, l, k)), GB(gsl_cdf_weibull_P(x, l, k)),
         GB(gsl_cdf_weibull_Q(x, l, k)), GB(gsl_cdf_weibull_Pinv(x, l, k)),
         GB(gsl_cdf_weibull_Qinv(x, l, k))}));
  }

  // Binomial: both sides of 100 trials (the mass's saddle point) and of the
  // ratio's switches through its shapes k + 1 and n − k.
  const std::pair<double, double> binomials[] = {
      {20, 0.1},   {20, 0.5},   {99, 0.5},    {101, 0.5}, {119, 0.5}, {121, 0.5},
      {1000, 0.3}, {5000, 0.3}, {1e6, 0.01},  {1e9, 0.5}, {1e15, 0.25},
  };
  for (const auto& [n, p] : binomials) {
    const auto d = td::binomial::binomial(static_cast<i64>(n), p);
    const bool g = n <= gsl_count_limit;
    v.push_back(discrete(
        name_of("binomial", {n, p}), d,
        {RB(dbinom(x, n, p, 0)), RB(pbinom(x, n, p, 1, 0)), RB(pbinom(x, n, p, 0, 0))},
        g ? Ops{GB(gsl_ran_binomial_pdf(u(x), p, u(n))), GB(gsl_cdf_binomial_P(u(x), p, u(n))),
                GB(gsl_cdf_binomial_Q(u(x), p, u(n)))}
          : Ops{},
        0, n, n * p, TAIL(pbinom(x, n, p, 1, 0), d.cumulative(x)),
        TAIL(pbinom(x, n, p, 0, 0), d.complCumulative(x))));
  }
  for (const double l : {0.3, 2.0, 10.0, 100.0, 1e3, 1e4, 1e6, 1e8}) {
    const auto d = td::poisson::poisson(l);
    v.push_back(discrete(
        name_of("poisson", {l}), d,
        {RB(dpois(x, l, 0)), RB(ppois(x, l, 1, 0)), RB(ppois(x, l, 0, 0))},
        {GB(gsl_ran_poisson_pdf(u(x), l)), GB(gsl_cdf_poisson_P(u(x), l)),
         GB(gsl_cdf_poisson_Q(u(x), l))},
        0, huge, l, TAIL(ppois(x, l, 1, 0), d.cumulative(x)),
        TAIL(ppois(x, l, 0, 0), d.complCumulative(x))));
  }
  // Negative binomial (successes r, probability p; failures counted): r + k
  // below and above 100.
  const std::pair<double, double> nbs[] = {{0.5, 0.5}, {2, 0.5},    {10, 0.3},  {30, 0.5},
                                           {60, 0.5},  {1000, 0.5}, {1e6, 0.5}, {1e15, 0.5}};
  for (const auto& [r, p] : nbs) {
    const auto d = td::negative_binomial::negativeBinomial(r, p);
    const bool g = d.mean() < 1e8;
    v.push_back(discrete(
        name_of("negative_binomial", {r, p}), d,
        {RB(dnbinom(x, r, p, 0)), RB(pnbinom(x, r, p, 1, 0)), RB(pnbinom(x, r, p, 0, 0))},
        g ? Ops{GB(gsl_ran_negative_binomial_pdf(u(x), p, r)),
                GB(gsl_cdf_negative_binomial_P(u(x), p, r)),
                GB(gsl_cdf_negative_binomial_Q(u(x), p, r))}
          : Ops{},
        0, huge, d.mean(), TAIL(pnbinom(x, r, p, 1, 0), d.cumulative(x)),
        TAIL(pnbinom(x, r, p, 0, 0), d.complCumulative(x))));
  }
  // Hypergeometric (m marked of l items, k drawn): both sides of 100 and
  // 10^4 items.
  struct H {
    double m, l, k;
  };
  for (const H h : {H{5, 20, 8}, H{30, 99, 40}, H{30, 101, 40}, H{300, 1000, 200},
                    H{3000, 9999, 2000}, H{3000, 10001, 2000}, H{3e5, 1e6, 2e5}}) {
    const auto d = td::hypergeometric::hypergeometric(static_cast<i64>(h.m),
                                                      static_cast<i64>(h.l), static_cast<i64>(h.k));
    const double m = h.m, w = h.l - h.m, k = h.k;
    v.push_back(discrete(
        name_of("hypergeometric", {h.m, h.l, h.k}), d,
        {RB(dhyper(x, m, w, k, 0)), RB(phyper(x, m, w, k, 1, 0)), RB(phyper(x, m, w, k, 0, 0))},
        {GB(gsl_ran_hypergeometric_pdf(u(x), u(m), u(w), u(k))),
         GB(gsl_cdf_hypergeometric_P(u(x), u(m), u(w), u(k))),
         GB(gsl_cdf_hypergeometric_Q(u(x), u(m), u(w), u(k)))},
        std::max(0.0, k - w), std::min(m, k), d.mean(),
        TAIL(phyper(x, m, w, k, 1, 0), d.cumulative(x)),
        TAIL(phyper(x, m, w, k, 0, 0), d.complCumulative(x))));
  }
  // Geometric on the trials 1, 2, …: R counts the failures before the first
  // success.
  for (const double p : {0.01, 0.3, 0.9}) {
    const auto d = td::geometric::geometric(p);
    v.push_back(discrete(
        name_of("geometric", {p}), d,
        {RB(dgeom(x - 1, p, 0)), RB(pgeom(x - 1, p, 1, 0)), RB(pgeom(x - 1, p, 0, 0))},
        {GB(gsl_ran_geometric_pdf(u(x), p)), GB(gsl_cdf_geometric_P(u(x), p)),
         GB(gsl_cdf_geometric_Q(u(x), p))},
        1, huge, 1 / p, TAIL(pgeom(x - 1, p, 1, 0), d.cumulative(x)),
        TAIL(pgeom(x - 1, p, 0, 0), d.complCumulative(x))));
  }
  // Neither peer has it.
  for (const double n : {10.0, 1e6}) {
    const auto d = td::discrete_uniform::discreteUniformAB(1, static_cast<i64>(n));
    v.push_back(discrete(name_of("discrete_uniform", {1, n}), d, {}, {}, 1, n, (1 + n) / 2,
                         [d](double x) { return d.cumulative(x); },
                         [d](double x) { return d.complCumulative(x); }));
  }
  return v;
}

// The least k of [lo, hi] where pred holds, pred false then true; hi + 1 if
// nowhere.
template <class P>
i64 first_where(i64 lo, i64 hi, P pred) {
  i64 a = lo, b = hi + 1;
  while (a < b) {
    const i64 mid = a + (b - a) / 2;
    if (pred(static_cast<double>(mid))) {
      b = mid;
    } else {
      a = mid + 1;
    }
  }
  return a;
}

// The integers whose tail lies in the band, if any.
std::optional<std::pair<i64, i64>> band_range(const Shape& s, const Band& b) {
  const auto lo = static_cast<i64>(s.support_lo);
  auto hi = static_cast<i64>(s.support_hi);
  if (s.support_hi > 1e18) {
    hi = std::max<i64>(16, static_cast<i64>(2 * s.mean) + 64);
    while (s.upper_tail(static_cast<double>(hi)) > 1e-32 && hi < (i64{1} << 60)) hi *= 2;
  }
  i64 first, last;
  if (b.side <= 0) {
    first = first_where(lo, hi, [&](double k) { return s.lower_tail(k) >= b.lo; });
    last = first_where(lo, hi, [&](double k) { return s.lower_tail(k) > b.hi; }) - 1;
  } else {
    first = first_where(lo, hi, [&](double k) { return s.upper_tail(k) <= b.hi; });
    last = first_where(lo, hi, [&](double k) { return s.upper_tail(k) < b.lo; }) - 1;
  }
  if (first > last) return std::nullopt;
  return std::pair{first, last};
}

std::size_t env_size(const char* name, std::size_t fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  return static_cast<std::size_t>(std::strtod(v, nullptr));
}

// Relative difference; equal non-finite values and two values below the
// normal doubles agree, a non-finite value against a finite one does not.
double relative(double a, double b) {
  if (a == b || (std::isnan(a) && std::isnan(b))) return 0.0;
  if (!std::isfinite(a) || !std::isfinite(b)) return std::numeric_limits<double>::infinity();
  const double m = std::max(std::fabs(a), std::fabs(b));
  if (m < std::numeric_limits<double>::min()) return 0.0;
  return std::fabs(a - b) / m;
}

// A counter JSON can carry.
double finite(double v) {
  if (std::isnan(v)) return -1e308;
  if (std::isinf(v)) return v > 0 ? 1e308 : -1e308;
  return v;
}

struct Row {
  std::string name;  // family(parameters)/op/band
  std::size_t shape, band;
  Op op;
};

struct RowState {
  bool ready = false;
  // Shared with the band's points where they are the same.
  std::shared_ptr<const std::vector<double>> args;
  std::array<std::size_t, NLIB> computed{}, timed{}, inner{};
  std::size_t checked = 0;
  std::array<double, NLIB> off{}, maxrel{}, worst{};
  double fault = 0, agree = 0, fault_rel = 0, fault_arg = nan;
  std::array<double, NLIB> fault_values = {nan, nan, nan};
};

struct Table {
  std::vector<Shape> shapes;
  std::vector<Row> rows;
  std::vector<RowState> states;
  // A band's points, shared by the operations of a shape: probabilities
  // (in the band's tail) and the x at each.
  using Vec = std::shared_ptr<const std::vector<double>>;
  std::vector<std::array<std::optional<std::pair<Vec, Vec>>, nbands>> points;
  std::size_t npoints = env_size("TABULON_TABLE_POINTS", 10000);
  double rep_ns = 1e6 * static_cast<double>(env_size("TABULON_TABLE_REP_MS", 3));
};

Table& table() {
  static Table t;
  return t;
}

const std::pair<Table::Vec, Table::Vec>& band_points(std::size_t si, std::size_t bi) {
  Table& t = table();
  auto& slot = t.points[si][bi];
  if (slot) return *slot;
  const Shape& s = t.shapes[si];
  const Band& b = bands[bi];
  std::mt19937_64 gen(0x5eed + 131 * si + bi);
  std::vector<double> ps, xs;
  if (s.discrete) {
    const auto [first, last] = *s.ranges[bi];
    std::uniform_int_distribution<i64> pick(first, last);
    for (std::size_t i = 0; i < t.npoints; ++i) {
      xs.push_back(static_cast<double>(pick(gen)));
    }
  } else {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::size_t i = 0; i < t.npoints; ++i) {
      const double p = b.side == 0 ? b.lo + (b.hi - b.lo) * unit(gen)
                                   : std::pow(10.0, std::log10(b.lo) +
                                                        (std::log10(b.hi) - std::log10(b.lo)) *
                                                            unit(gen));
      const double x = b.side > 0 ? s.compl_quantile(p) : s.quantile(p);
      if (!std::isfinite(x)) continue;
      ps.push_back(p);
      xs.push_back(x);
    }
  }
  slot.emplace(std::make_shared<const std::vector<double>>(std::move(ps)),
               std::make_shared<const std::vector<double>>(std::move(xs)));
  return *slot;
}

RowState& row_state(std::size_t ri) {
  Table& t = table();
  RowState& st = t.states[ri];
  if (st.ready) return st;
  st.ready = true;
  const Row& r = t.rows[ri];
  const Shape& s = t.shapes[r.shape];
  const Band& b = bands[r.band];
  const auto& [ps, xs] = band_points(r.shape, r.band);
  const auto complement = [](const std::vector<double>& v) {
    std::vector<double> c;
    for (const double p : v) c.push_back(1.0 - p);
    return std::make_shared<const std::vector<double>>(std::move(c));
  };
  if (r.op == Q) {
    st.args = b.side > 0 ? complement(*ps) : ps;
  } else if (r.op == CQ) {
    st.args = b.side > 0 ? ps : complement(*ps);
  } else {
    st.args = xs;
  }
  const std::vector<double>& args = *st.args;
  const std::size_t n = args.size();
  std::array<std::vector<double>, NLIB> values;
  std::array<double, NLIB> ns_per_call{};
  constexpr double budget_ns = 1e8;  // computing one library's values
  constexpr std::size_t chunk = 256;
  st.checked = n;
  for (int lib = 0; lib < NLIB; ++lib) {
    const Batch& f = s.ops[lib][r.op];
    if (!f) continue;
    values[lib].resize(n);
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    std::size_t done = 0;
    while (done < n && elapsed < budget_ns) {
      const std::size_t m = std::min(chunk, n - done);
      f(args.data() + done, m, values[lib].data() + done);
      done += m;
      elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                    .count();
    }
    st.computed[lib] = done;
    st.checked = std::min(st.checked, done);
    ns_per_call[lib] = done > 0 ? elapsed / static_cast<double>(done) : 0;
    // A repetition times at most 3 ms of calls at a row's points, and
    // repeats them until it lasts rep_ns.
    const double per = std::max(ns_per_call[lib], 0.5);
    st.timed[lib] = std::min(done, std::max<std::size_t>(256, static_cast<std::size_t>(3e6 / per)));
    st.inner[lib] = std::max<std::size_t>(
        1, static_cast<std::size_t>(t.rep_ns / (per * static_cast<double>(st.timed[lib]))));
  }
  const bool is_quantile_or_cumulative = r.op != PDF;
  const auto counts = [&](int lib) {
    return !values[lib].empty() && (!is_quantile_or_cumulative || s.counts[lib]);
  };
  for (int lib = RM; lib < NLIB; ++lib) {
    if (values[lib].empty()) continue;
    for (std::size_t i = 0; i < st.checked; ++i) {
      const double rel = relative(values[lib][i], values[TAB][i]);
      if (rel > tolerance || !std::isfinite(values[lib][i])) st.off[lib] += 1;
      if (rel > st.maxrel[lib]) {
        st.maxrel[lib] = rel;
        st.worst[lib] = args[i];
      }
    }
  }
  for (std::size_t i = 0; i < st.checked; ++i) {
    int finite_peers = 0;
    double least = std::numeric_limits<double>::infinity();
    for (int lib = RM; lib < NLIB; ++lib) {
      if (!counts(lib) || !std::isfinite(values[lib][i])) continue;
      ++finite_peers;
      least = std::min(least, relative(values[lib][i], values[TAB][i]));
    }
    if (finite_peers == 0 || least <= tolerance) continue;
    st.fault += 1;
    const bool agreeing = finite_peers == 2 && relative(values[RM][i], values[GS][i]) <= tolerance;
    if (agreeing) st.agree += 1;
    if (least > st.fault_rel) {
      st.fault_rel = least;
      st.fault_arg = args[i];
      for (int lib = 0; lib < NLIB; ++lib) {
        st.fault_values[lib] = values[lib].empty() ? nan : values[lib][i];
      }
    }
  }
  if (st.fault > 0) {
    std::fprintf(stderr, "fault\t%s\t%g\t%g\t%.17g\t%.17g\t%.17g\t%.17g\t%.3g\n", r.name.c_str(),
                 st.fault, st.agree, st.fault_arg, st.fault_values[TAB], st.fault_values[RM],
                 st.fault_values[GS], st.fault_rel);
  }
  return st;
}

void run_row(benchmark::State& state, std::size_t ri, int lib) {
  Table& t = table();
  RowState& st = row_state(ri);
  const Row& r = t.rows[ri];
  const Shape& s = t.shapes[r.shape];
  if (st.computed[lib] == 0) {
    state.SkipWithError("no points");
    return;
  }
  const Batch& f = s.ops[lib][r.op];
  const std::size_t n = st.timed[lib], inner = st.inner[lib];
  const double* args = st.args->data();
  std::vector<double> out(n);
  for (auto _ : state) {
    for (std::size_t k = 0; k < inner; ++k) f(args, n, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["points"] = static_cast<double>(n * inner);
  state.counters["checked"] = static_cast<double>(st.checked);
  if (lib == TAB) {
    state.counters["fault"] = st.fault;
    state.counters["agree"] = st.agree;
  } else {
    state.counters["off"] = st.off[lib];
    state.counters["maxrel"] = finite(st.maxrel[lib]);
    state.counters["worst"] = finite(st.worst[lib]);
    state.counters["excluded"] = (r.op != PDF && !s.counts[lib]) ? 1 : 0;
  }
}

const bool registered = [] {
#ifdef TABULON_BENCH_GSL
  gsl_set_error_handler_off();
#endif
  Table& t = table();
  const char* rows_env = std::getenv("TABULON_TABLE_ROWS");
  const std::optional<std::regex> wanted =
      rows_env != nullptr && *rows_env != '\0' ? std::optional<std::regex>(rows_env) : std::nullopt;
  t.shapes = shapes();
  t.points.resize(t.shapes.size());
  for (std::size_t si = 0; si < t.shapes.size(); ++si) {
    Shape& s = t.shapes[si];
    const int nops = s.discrete ? 3 : NOP;
    if (s.discrete) {
      for (std::size_t bi = 0; bi < nbands; ++bi) s.ranges[bi] = band_range(s, bands[bi]);
    }
    for (int op = 0; op < nops; ++op) {
      for (std::size_t bi = 0; bi < nbands; ++bi) {
        const Band& b = bands[bi];
        // Where the complement of the band's probabilities rounds to 1.
        if ((op == Q && b.side > 0 && b.lo < 1e-15) || (op == CQ && b.side < 0 && b.lo < 1e-15)) {
          continue;
        }
        if (s.discrete && !s.ranges[bi]) continue;
        static constexpr const char* op_names[NOP] = {"pdf", "cdf", "ccdf", "q", "cq"};
        const std::string op_name = s.discrete && op == PDF ? "pmf" : op_names[op];
        const std::string row_name = s.name + "/" + op_name + "/" + b.name;
        if (wanted && !std::regex_search(row_name, *wanted)) continue;
        const std::size_t ri = t.rows.size();
        t.rows.push_back({row_name, si, bi, static_cast<Op>(op)});
        t.states.emplace_back();
        for (int lib = 0; lib < NLIB; ++lib) {
          if (!s.ops[lib][op]) continue;
          benchmark::RegisterBenchmark((std::string(lib_names[lib]) + "/" + t.rows[ri].name).c_str(),
                                       [ri, lib](benchmark::State& st) { run_row(st, ri, lib); })
              ->Iterations(1)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
  return true;
}();

}  // namespace
