// Cumulative, density (or mass) and quantile of each distribution beside
// R's standalone math library and GSL, where they are installed, at small,
// medium and extreme parameters. Each case runs over the same few points
// (mean ± up to 3 standard deviations; p from 0.001 to 0.999) for every
// library; divide the times to get tabulon ÷ best peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tabulon/distribution/beta.hpp"
#include "tabulon/distribution/binomial.hpp"
#include "tabulon/distribution/chi_squared.hpp"
#include "tabulon/distribution/f_distribution.hpp"
#include "tabulon/distribution/gamma.hpp"
#include "tabulon/distribution/hypergeometric.hpp"
#include "tabulon/distribution/negative_binomial.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/distribution/poisson.hpp"
#include "tabulon/distribution/student_t.hpp"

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

namespace {

namespace td = tabulon::distribution;
using tabulon_bench::Case;
using tabulon_bench::Fn;

// Returns nine points in ascending order, with repeats kept, so a row has the same number of calls
// whatever its parameters. For mean 0.5 and sd 0.707 the first three z values fall below zero and
// all become 0, and the fourth gives about 0.288.
std::vector<double> around(double mean, double sd, bool integer) {
  std::vector<double> v;
  for (double z : {-3.0, -2.0, -1.0, -0.3, 0.0, 0.3, 1.0, 2.0, 3.0}) {
    double x = mean + z * sd;
    // Floor comes before the clamp, so a count is whole and then non-negative: mean 5 and sd 1.936
    // give −0.81 at z = −3, floored to −1 and clamped to 0. Nearby z values can merge, as 0 and
    // 0.3 both give 5 here.
    if (integer) x = std::floor(x);
    // The discrete rows cast x to unsigned for GSL, and converting a negative double that way is
    // undefined, so the lower bound matters there as well as for the supports that begin at 0.
    if (x < 0.0) x = 0.0;
    v.push_back(x);
  }
  return v;
}

// Mean ± 6 sd, more densely near the centre.
std::vector<double> wide(double mean, double sd, bool integer) {
  std::vector<double> v;
  // Thirteen points, with the same floor, clamp and kept repeats as `around`. Changing this list
  // does not change the gammaWide rows, which carry their own copy of it.
  for (double z : {-6.0, -4.5, -3.0, -2.0, -1.0, -0.3, 0.0, 0.3, 1.0, 2.0, 3.0, 4.5, 6.0}) {
    double x = mean + z * sd;
    if (integer) x = std::floor(x);
    if (x < 0.0) x = 0.0;
    v.push_back(x);
  }
  return v;
}

// Shared by the quantile rows. It must stay defined above `registered`, whose initialiser reads it
// through `cases()`: globals in one source file are initialised in order of definition.
const std::vector<double> probabilities = {0.001, 0.05, 0.25, 0.5, 0.75, 0.95, 0.999};

// Builds the full list of rows, one per distribution, parameter set and function. Names come from
// std::to_string, so a double prints six decimals, as in "gamma/0.500000/cumulative"; a benchmark
// filter has to match that form.
std::vector<Case> cases() {
  std::vector<Case> c;
  // The function arguments go in the order tabulon, R, GSL. Points are taken by value, so a
  // caller's `pts` is copied and can serve the next row too, while the copy itself is moved into
  // the case.
  const auto add = [&c](const std::string& name, std::vector<double> pts, Fn t, Fn r, Fn g) {
    c.push_back({name, std::move(pts), std::move(t), std::move(r), std::move(g)});
  };
  const auto& P = probabilities;
  using u = unsigned;

  // In R's cumulative and quantile calls the last two flags are lower tail and log scale, so 1, 0
  // asks for the plain lower tail. Density calls have the log flag alone.
  add("normal/standard/cumulative", around(0, 1, false),
      TB(td::normal::normalDistr(0, 1), d.cumulative(x)), RM(pnorm(x, 0, 1, 1, 0)),
      GS(gsl_cdf_ugaussian_P(x)));
  add("normal/standard/density", around(0, 1, false),
      TB(td::normal::normalDistr(0, 1), d.density(x)), RM(dnorm(x, 0, 1, 0)),
      GS(gsl_ran_ugaussian_pdf(x)));
  add("normal/standard/quantile", P, TB(td::normal::normalDistr(0, 1), d.quantile(x)),
      RM(qnorm(x, 0, 1, 1, 0)), GS(gsl_cdf_ugaussian_Pinv(x)));

  // A gamma of shape k and scale 1 has mean k and variance k, hence the spread √k. With unit scale
  // it makes no difference whether a library takes a scale or a rate.
  for (const double k : {0.5, 50.0, 1e9}) {
    const std::string n = "gamma/" + std::to_string(k);
    const auto pts = around(k, std::sqrt(k), false);
    add(n + "/cumulative", pts, TB(td::gamma::gammaDistr(k, 1), d.cumulative(x)),
        RM(pgamma(x, k, 1, 1, 0)), GS(gsl_cdf_gamma_P(x, k, 1)));
    add(n + "/density", pts, TB(td::gamma::gammaDistr(k, 1), d.density(x)), RM(dgamma(x, k, 1, 0)),
        GS(gsl_ran_gamma_pdf(x, k, 1)));
    add(n + "/quantile", P, TB(td::gamma::gammaDistr(k, 1), d.quantile(x)),
        RM(qgamma(x, k, 1, 1, 0)), GS(gsl_cdf_gamma_Pinv(x, k, 1)));
  }
  // Moderate and large shapes over mean ± 6 sd, where the ratio's paths
  // change from the tails to the centre.
  for (const double k : {30.0, 200.0, 1000.0, 5000.0, 3e4}) {
    std::vector<double> pts;
    for (double z : {-6.0, -4.5, -3.0, -2.0, -1.0, -0.3, 0.0, 0.3, 1.0, 2.0, 3.0, 4.5, 6.0}) {
      // Only k = 30 reaches the clamp: 30 − 6·5.48 is about −2.9 and becomes 0, while k = 200
      // already starts near 115.
      pts.push_back(std::max(k + z * std::sqrt(k), 0.0));
    }
    add("gammaWide/" + std::to_string(k) + "/cumulative", pts,
        TB(td::gamma::gammaDistr(k, 1), d.cumulative(x)), RM(pgamma(x, k, 1, 1, 0)),
        GS(gsl_cdf_gamma_P(x, k, 1)));
  }
  for (const double k : {3.0, 100.0, 1e8}) {
    const std::string n = "chiSquared/" + std::to_string(k);
    // The chi-squared variance is twice its degrees of freedom.
    const auto pts = around(k, std::sqrt(2 * k), false);
    // tabulon's record is built from an integer here while the peers take k as a double. The
    // listed values are whole, so the cast loses nothing; a fractional k would be truncated and
    // the libraries would time different distributions.
    const auto ki = static_cast<std::int64_t>(k);
    add(n + "/cumulative", pts, TB(td::chi_squared::chiSquared(ki), d.cumulative(x)),
        RM(pchisq(x, k, 1, 0)), GS(gsl_cdf_chisq_P(x, k)));
    add(n + "/density", pts, TB(td::chi_squared::chiSquared(ki), d.density(x)), RM(dchisq(x, k, 0)),
        GS(gsl_ran_chisq_pdf(x, k)));
    add(n + "/quantile", P, TB(td::chi_squared::chiSquared(ki), d.quantile(x)),
        RM(qchisq(x, k, 1, 0)), GS(gsl_cdf_chisq_Pinv(x, k)));
  }
  const std::pair<double, double> betas[] = {
      {0.5, 0.7}, {20, 30}, {1500, 1e5}, {1e6, 2e6}, {5, 1e8}};
  for (const auto& [a, b] : betas) {
    const std::string n = "beta/" + std::to_string(a) + "," + std::to_string(b);
    const double m = a / (a + b);
    // Dividing the beta's standard deviation by 1.5 pulls the outermost points in to 2 sd. For
    // (20, 30) the mean is 0.4 and the sd 0.0686, so the points run from about 0.263 to 0.537.
    const auto pts = around(m, std::sqrt(m * (1 - m) / (a + b + 1)) / 1.5, false);
    add(n + "/cumulative", pts, TB(td::beta::betaDistr(a, b), d.cumulative(x)),
        RM(pbeta(x, a, b, 1, 0)), GS(gsl_cdf_beta_P(x, a, b)));
    add(n + "/density", pts, TB(td::beta::betaDistr(a, b), d.density(x)), RM(dbeta(x, a, b, 0)),
        GS(gsl_ran_beta_pdf(x, a, b)));
    add(n + "/quantile", P, TB(td::beta::betaDistr(a, b), d.quantile(x)), RM(qbeta(x, a, b, 1, 0)),
        GS(gsl_cdf_beta_Pinv(x, a, b)));
  }
  for (const double v : {1.5, 30.0, 1e8}) {
    const std::string n = "studentT/" + std::to_string(v);
    // A fixed unit spread serves each v, because the variance of t is infinite at v = 1.5 and
    // could not scale the points.
    const auto pts = around(0, 1, false);
    add(n + "/cumulative", pts, TB(td::student_t::studentT(v), d.cumulative(x)), RM(pt(x, v, 1, 0)),
        GS(gsl_cdf_tdist_P(x, v)));
    add(n + "/density", pts, TB(td::student_t::studentT(v), d.density(x)), RM(dt(x, v, 0)),
        GS(gsl_ran_tdist_pdf(x, v)));
    add(n + "/quantile", P, TB(td::student_t::studentT(v), d.quantile(x)), RM(qt(x, v, 1, 0)),
        GS(gsl_cdf_tdist_Pinv(x, v)));
  }
  const std::pair<double, double> fs[] = {{3, 5}, {30, 50}, {1e6, 1e6}};
  for (const auto& [a, b] : fs) {
    const std::string n = "F/" + std::to_string(a) + "," + std::to_string(b);
    // √(2/a + 2/b) is the large-shape approximation to the sd of F, centred on 1 instead of the
    // exact mean. For (3, 5) it gives 1.033, or 0.689 after the division, so the lowest points
    // clamp to 0.
    const auto pts = around(1.0, std::sqrt(2.0 / a + 2.0 / b) / 1.5, false);
    add(n + "/cumulative", pts, TB(td::f_distribution::fDistributionReal(a, b), d.cumulative(x)),
        RM(pf(x, a, b, 1, 0)), GS(gsl_cdf_fdist_P(x, a, b)));
    add(n + "/density", pts, TB(td::f_distribution::fDistributionReal(a, b), d.density(x)),
        RM(df(x, a, b, 0)), GS(gsl_ran_fdist_pdf(x, a, b)));
    add(n + "/quantile", P, TB(td::f_distribution::fDistributionReal(a, b), d.quantile(x)),
        RM(qf(x, a, b, 1, 0)), GS(gsl_cdf_fdist_Pinv(x, a, b)));
  }
  // Small shapes, where the ratio is a short series or fraction: the F and t
  // cumulatives of the usual tests, and the ratio with a shape of 1/2 in
  // both of the t's forms, I_(ν/(ν+x²))(ν/2, 1/2) and 1 − I_(x²/(ν+x²))(1/2, ν/2).
  {
    std::vector<double> f_points;
    // A geometric grid: 0.2·1.3ⁿ stays below 5.01 up to n = 12, giving thirteen points that end
    // near 4.66.
    for (double x = 0.2; x < 5.01; x *= 1.3) f_points.push_back(x);
    std::vector<double> t_points;
    // Steps of 1.0 are exact in floating point, so the loop does reach 6.0. These points bypass
    // `around`, so the negative ones survive and both tails of t are timed.
    for (double x = -6.0; x <= 6.0; x += 1.0) t_points.push_back(x);
    for (const auto& [a, b] : {std::pair{5.0, 10.0}, {5.0, 20.0}, {50.0, 60.0}}) {
      add("smallShapes/F/" + std::to_string(a) + "," + std::to_string(b) + "/cumulative", f_points,
          TB(td::f_distribution::fDistributionReal(a, b), d.cumulative(x)), RM(pf(x, a, b, 1, 0)),
          GS(gsl_cdf_fdist_P(x, a, b)));
    }
    for (const double v : {5.0, 10.0, 30.0, 1000.0}) {
      const std::string n = "smallShapes/t/" + std::to_string(v);
      add(n + "/cumulative", t_points, TB(td::student_t::studentT(v), d.cumulative(x)),
          RM(pt(x, v, 1, 0)), GS(gsl_cdf_tdist_P(x, v)));
      // This is the two-sided tail P(|T| ≥ |x|), so x and −x give the same argument. With v = 5
      // and x = 2 it is 5/9; at x = 0 it is exactly 1, the end of the support.
      add(n + "/ratioAtHalf", t_points,
          TB(td::beta::betaDistr(v / 2, 0.5), d.cumulative(v / (v + x * x))),
          RM(pbeta(v / (v + x * x), v / 2, 0.5, 1, 0)),
          GS(gsl_cdf_beta_P(v / (v + x * x), v / 2, 0.5)));
      // The same tail probability reached from the other side: for v = 5 and x = 2 the argument is
      // 4/9, which is 1 − 5/9, with the shapes swapped. Each library must therefore be asked for
      // the upper tail: `complCumulative`, R's lower flag 0 and GSL's Q.
      add(n + "/ratioOfHalf", t_points,
          TB(td::beta::betaDistr(0.5, v / 2), d.complCumulative(x * x / (v + x * x))),
          RM(pbeta(x * x / (v + x * x), 0.5, v / 2, 0, 0)),
          GS(gsl_cdf_beta_Q(x * x / (v + x * x), 0.5, v / 2)));
    }
    // 0.07 is the sd of beta(20, 30), about 0.0686, rounded; the points run from 0.26 to 0.54.
    add("smallShapes/beta/20,30/cumulative", around(0.4, 0.07 / 1.5, false),
        TB(td::beta::betaDistr(20, 30), d.cumulative(x)), RM(pbeta(x, 20, 30, 1, 0)),
        GS(gsl_cdf_beta_P(x, 20, 30)));
    const std::pair<std::int64_t, double> binomials[] = {
        {20, 0.1}, {20, 0.5}, {20, 0.9}, {200, 0.45}, {1000, 0.3}};
    for (const auto& [nn, p] : binomials) {
      // The size is needed in three types: int64 for tabulon, double for R and the moments,
      // unsigned for GSL.
      const auto nd = static_cast<double>(nn);
      add("smallShapes/binomial/" + std::to_string(nn) + "," + std::to_string(p) + "/cumulative",
          around(nd * p, std::sqrt(nd * p * (1 - p)), true),
          TB(td::binomial::binomial(nn, p), d.cumulative(x)), RM(pbinom(x, nd, p, 1, 0)),
          GS(gsl_cdf_binomial_P(static_cast<u>(x), p, static_cast<u>(nn))));
    }
  }
  // The ratio's moderate and large shapes over mean ± 6 sd, where its
  // paths change from the tails to the centre.
  const std::pair<double, double> wide_betas[] = {
      {350, 400}, {500, 600}, {2000, 2500}, {1500, 1e5}, {5, 3e4}};
  for (const auto& [a, b] : wide_betas) {
    const std::string n = "betaWide/" + std::to_string(a) + "," + std::to_string(b);
    const double m = a / (a + b);
    // The full sd is used here, without the 1.5 divisor of the plain beta rows, so the points do
    // reach 6 sd. For (5, 3e4) the lowest ones fall below zero and clamp to 0.
    const auto pts = wide(m, std::sqrt(m * (1 - m) / (a + b + 1)), false);
    add(n + "/cumulative", pts, TB(td::beta::betaDistr(a, b), d.cumulative(x)),
        RM(pbeta(x, a, b, 1, 0)), GS(gsl_cdf_beta_P(x, a, b)));
  }
  const std::pair<double, double> wide_fs[] = {{50, 60}, {800, 1000}};
  for (const auto& [a, b] : wide_fs) {
    const std::string n = "FWide/" + std::to_string(a) + "," + std::to_string(b);
    // The exact mean of F, which needs b > 2; the sd below needs b > 4, so any pair added to the
    // list must respect that. For (50, 60) they are about 1.034 and 0.287.
    const double m = b / (b - 2);
    const double sd = m * std::sqrt(2 * (a + b - 2) / (a * (b - 4)));
    add(n + "/cumulative", wide(m, sd, false),
        TB(td::f_distribution::fDistributionReal(a, b), d.cumulative(x)), RM(pf(x, a, b, 1, 0)),
        GS(gsl_cdf_fdist_P(x, a, b)));
  }
  const std::pair<std::int64_t, double> wide_binomials[] = {
      {200, 0.45}, {1000, 0.3}, {1000, 0.01}, {5000, 0.3}};
  for (const auto& [ni, p] : wide_binomials) {
    const auto nn = static_cast<double>(ni);
    const std::string n = "binomialWide/" + std::to_string(ni) + "," + std::to_string(p);
    // With size 1000 and p = 0.01 the mean is 10 and the sd 3.15, so z = −6, −4.5 and −3 all land
    // on 0 and that point is timed three times.
    add(n + "/cumulative", wide(nn * p, std::sqrt(nn * p * (1 - p)), true),
        TB(td::binomial::binomial(ni, p), d.cumulative(x)), RM(pbinom(x, nn, p, 1, 0)),
        GS(gsl_cdf_binomial_P(static_cast<u>(x), p, static_cast<u>(nn))));
  }
  // Discrete: GSL counts in unsigned int, so it sits out the extreme sizes.
  for (const double lam : {2.0, 100.0, 1e12}) {
    const std::string n = "poisson/" + std::to_string(lam);
    const auto pts = around(lam, std::sqrt(lam), true);
    // An unsigned int of 32 bits ends near 4.29e9, and casting a larger double is undefined.
    // Beyond the limit an empty Fn takes GSL's place, so the cast is never reached.
    const bool g = lam < 4e9;
    add(n + "/cumulative", pts, TB(td::poisson::poisson(lam), d.cumulative(x)),
        RM(ppois(x, lam, 1, 0)), g ? GS(gsl_cdf_poisson_P(static_cast<u>(x), lam)) : Fn());
    add(n + "/probability", pts,
        TB(td::poisson::poisson(lam), d.probability(static_cast<std::int64_t>(x))),
        RM(dpois(x, lam, 0)), g ? GS(gsl_ran_poisson_pdf(static_cast<u>(x), lam)) : Fn());
  }
  for (const double nn : {20.0, 1000.0, 1e15}) {
    const std::string n = "binomial/" + std::to_string(nn);
    // nn·3/16 is the variance n·p·(1 − p) at p = 1/4. Even at 1e15 the counts stay below 2^53, so
    // the floored doubles are exact integers and convert to int64 without loss.
    const auto pts = around(nn / 4, std::sqrt(nn * 3 / 16), true);
    const auto ni = static_cast<std::int64_t>(nn);
    const bool g = nn < 4e9;
    add(n + "/cumulative", pts, TB(td::binomial::binomial(ni, 0.25), d.cumulative(x)),
        RM(pbinom(x, nn, 0.25, 1, 0)),
        g ? GS(gsl_cdf_binomial_P(static_cast<u>(x), 0.25, static_cast<u>(nn))) : Fn());
    add(n + "/probability", pts,
        TB(td::binomial::binomial(ni, 0.25), d.probability(static_cast<std::int64_t>(x))),
        RM(dbinom(x, nn, 0.25, 0)),
        g ? GS(gsl_ran_binomial_pdf(static_cast<u>(x), 0.25, static_cast<u>(nn))) : Fn());
  }
  for (const double r : {2.0, 100.0, 1e15}) {
    const std::string n = "negativeBinomial/" + std::to_string(r);
    // With success probability 1/2, the count of failures has mean r and variance 2r.
    const auto pts = around(r, std::sqrt(2 * r), true);
    // The limit leaves room for the points above the mean: just under r = 1e9, three sd add only
    // about 134,000, well inside unsigned.
    const bool g = r < 1e9;
    add(n + "/cumulative", pts,
        TB(td::negative_binomial::negativeBinomial(r, 0.5), d.cumulative(x)),
        RM(pnbinom(x, r, 0.5, 1, 0)),
        g ? GS(gsl_cdf_negative_binomial_P(static_cast<u>(x), 0.5, r)) : Fn());
    add(n + "/probability", pts,
        TB(td::negative_binomial::negativeBinomial(r, 0.5),
           d.probability(static_cast<std::int64_t>(x))),
        RM(dnbinom(x, r, 0.5, 0)),
        g ? GS(gsl_ran_negative_binomial_pdf(static_cast<u>(x), 0.5, r)) : Fn());
  }
  struct H {
    std::int64_t m, l, k;
  };
  // These sizes all fit in unsigned int, so GSL takes part in each row without a guard. A larger
  // population would need one like that of the Poisson rows.
  for (const H h : {H{5, 20, 8}, H{300, 1000, 200}, H{300000, 1000000, 200000}}) {
    const std::string n = "hypergeometric/" + std::to_string(h.l);
    const double mean =
        static_cast<double>(h.k) * static_cast<double>(h.m) / static_cast<double>(h.l);
    // Both operands are cast first because integer division would make 5/20 zero, and with it the
    // spread, leaving one repeated point.
    const double p = static_cast<double>(h.m) / static_cast<double>(h.l);
    // This is the binomial sd, without the factor for drawing without replacement, so it is
    // somewhat wider than the true one: 1.22 against 0.97 for {5, 20, 8}.
    const auto pts = around(mean, std::sqrt(static_cast<double>(h.k) * p * (1 - p)), true);
    const auto m = static_cast<double>(h.m);
    // R and GSL take the two group sizes, m and the remainder, where tabulon takes m and the
    // total: {5, 20, 8} becomes 5, 15, 8 for the peers.
    const auto w = static_cast<double>(h.l - h.m);
    const auto k = static_cast<double>(h.k);
    add(n + "/cumulative", pts,
        TB(td::hypergeometric::hypergeometric(h.m, h.l, h.k), d.cumulative(x)),
        RM(phyper(x, m, w, k, 1, 0)),
        GS(gsl_cdf_hypergeometric_P(static_cast<u>(x), static_cast<u>(m), static_cast<u>(w),
                                    static_cast<u>(k))));
    add(n + "/probability", pts,
        TB(td::hypergeometric::hypergeometric(h.m, h.l, h.k),
           d.probability(static_cast<std::int64_t>(x))),
        RM(dhyper(x, m, w, k, 0)),
        GS(gsl_ran_hypergeometric_pdf(static_cast<u>(x), static_cast<u>(m), static_cast<u>(w),
                                      static_cast<u>(k))));
  }
  return c;
}

// The registration happens as a side effect of initialising this constant, with times reported in
// microseconds. It has to stay below everything `cases()` reads.
const bool registered = tabulon_bench::register_cases(cases(), benchmark::kMicrosecond);

}  // namespace
