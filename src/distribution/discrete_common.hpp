#pragma once

// Pieces that several discrete distributions share: the integer power whose
// order of multiplications fixes the last bits of their masses, the
// thresholded entropy series, an entropy sum that starts at the mode and
// walks outward, and the saddle-point form of a binomial mass (which the
// beta density shares: it is a binomial mass at real arguments).

#include <cmath>    // std::log, std::exp, std::floor, std::fabs, std::fma
#include <cstdint>  // std::int64_t, std::uint64_t

#include "detail/atanh_series.hpp"
#include "detail/constants.hpp"
#include "detail/integer_power.hpp"
#include "detail/special.hpp"
#include "detail/special_internal.hpp"
#include "detail/stirling_table.hpp"
#include "tabulon/detail/kbn.hpp"

namespace tabulon::distribution::detail {

using tabulon::detail::integer_power;

/// −Σ t(k) over k = first … last, where t(k) = P ln P: leading terms that are
/// not below −2^−52 (NaN included) are skipped, then the terms are added
/// while they stay below it. −0.0 when nothing is added.
template <class Term>
double threshold_entropy(std::int64_t first, std::int64_t last, Term term) {
  constexpr double eps = -2.220446049250313e-16;
  if (first > last) return -0.0;
  std::int64_t k = first;
  double t = term(k);
  while (!(t < eps)) {
    if (k == last) return -0.0;
    ++k;
    t = term(k);
  }
  double sum = 0.0;
  for (;;) {
    sum += t;
    if (k == last) break;
    ++k;
    t = term(k);
    if (!(t < eps)) break;
  }
  return -sum;
}

/// −Σ P(k) ln P(k) over [lo, hi] for a unimodal mass, summed from the mode
/// outward so that only the terms where the mass lies are visited.
///
/// `log_mass(k)` is an accurate ln P(k) (a mass near 1 loses its logarithm
/// once rounded); `up(k)` is P(k + 1)/P(k). Between calls of `log_mass`,
/// which re-anchor the walk every 128 steps so that rounding cannot build up,
/// each mass is its neighbour times the ratio. `up_limit` bounds the ratios
/// beyond the current one on the upper side (0 when they only fall). A side
/// ends when its mass underflows or when its remaining terms, bounded
/// geometrically, cannot change the total.
template <class LogMass, class Up>
double entropy_from_mode(std::int64_t lo, std::int64_t hi, std::int64_t mode, LogMass log_mass,
                         Up up, double up_limit) {
  tabulon::detail::KBNSum sum;
  const auto negligible = [&sum](double t, double rho) {
    return rho < 1.0 && 2.0 * t < 0x1p-57 * sum.total() * (1.0 - rho);
  };
  const double lm = log_mass(mode);
  const double pm = std::exp(lm);
  sum.add(-(pm * lm));
  double p = pm;
  for (std::int64_t k = mode; k < hi;) {
    const double ratio = up(k);
    ++k;
    double lp = 0.0;
    if ((k - mode) % 128 == 0) {
      lp = log_mass(k);
      p = std::exp(lp);
    } else {
      p = p * ratio;
      lp = std::log(p);
    }
    if (!(p > 0.0)) break;
    const double t = -(p * lp);
    sum.add(t);
    if (p < 0.1 && negligible(t, ratio > up_limit ? ratio : up_limit)) break;
  }
  p = pm;
  for (std::int64_t k = mode; k > lo;) {
    const double ratio = up(k - 1);
    --k;
    double lp = 0.0;
    if ((mode - k) % 128 == 0) {
      lp = log_mass(k);
      p = std::exp(lp);
    } else {
      p = p / ratio;
      lp = std::log(p);
    }
    if (!(p > 0.0)) break;
    const double t = -(p * lp);
    sum.add(t);
    // Going down, the ratios P(k − 1)/P(k) of a log-concave mass only fall.
    if (p < 0.1 && negligible(t, 1.0 / ratio)) break;
  }
  return sum.total();
}

/// y·ln(y/μ) + μ − y for y, μ > 0, given d = y − μ as well: near μ the
/// result is formed from d alone. From a rounded μ it would be off by
/// |d|·ε, which grows with the spread of the distribution.
inline double deviance(double y, double mu, double d) {
  // Within a factor 2 between y and μ the series d·v + 2y·v·Σ_(j≥1)
  // v^(2j)/(2j + 1), v = d/(y + μ), beyond it the closed form, whose terms
  // then cancel in few digits only.
  const double s = y + mu;
  if (std::fabs(d) < s / 3.0) {
    // Halved where y + μ overflows.
    const double v = !std::isinf(s) ? d / s : (0.5 * d) / (0.5 * y + 0.5 * mu);
    return d * v + (2.0 * y * v) * tabulon::detail::special::internal::atanh_tail_1(v * v);
  }
  // y/μ leaves the doubles where μ is as small as a subnormal n·p.
  const double ratio = y / mu;
  const double log_ratio =
      ratio < 0x1p1000 && ratio > 0x1p-1000 ? std::log(ratio) : std::log(y) - std::log(mu);
  return y * log_ratio - d;
}

/// special::stirlingError of a count c ≥ 0 (as a double, so c's own
/// rounding beyond 2^53 included): below 2^14 its table, beyond it its
/// series in one division, to its rounding. The saddle-point masses of the
/// counting distributions take three or more of them per mass.
inline double stirling_error(std::int64_t c) {
  namespace sfi = tabulon::detail::special::internal;
  if (static_cast<std::uint64_t>(c) < static_cast<std::uint64_t>(sfi::stirling_table_size)) {
    return sfi::stirling_error_whole(c);
  }
  return sfi::stirling_error_fast(static_cast<double>(c));
}

/// The same at a real n ≥ 0: the table at whole n, the series in one
/// division above 15, special::stirlingError between.
inline double stirling_error(double n) {
  if (n >= 0.0 && n < 0x1p14 && n == std::floor(n))
    return stirling_error(static_cast<std::int64_t>(n));
  if (n > 15.0) return tabulon::detail::special::internal::stirling_error_fast(n);
  return tabulon::detail::special::stirlingError(n);
}

/// The Stirling errors of n, x and r = n − x, which `saddle_log` takes.
struct StirlingErrors {
  double n, x, r;
};

/// ln(C(n, x)·p^x·q^(n − x)) for real 0 < x < n in saddle-point form, from
/// the deviance terms of x against n·p and of r = n − x against n·q
/// (special::bd0, or `deviance` of exactly formed deviations): accurate where the
/// sum of the separate logarithms would cancel. `se` holds the Stirling
/// errors of n, x and r.
inline double saddle_log(double x, double n, double r, StirlingErrors se, double dev_x,
                         double dev_r) {
  const double lc = se.n - se.x - se.r - dev_x - dev_r;
  // ln(2π·x·r/n) in one logarithm: r is given, not 1 − x/n, which rounds
  // where r is small.
  const double lf = tabulon::detail::constants::ln_2pi + std::log(x * (r / n));
  return lc - 0.5 * lf;
}

/// ln(C(x + y, x)·p^x·(1 − p)^y) for real counts x, y > 0 and 0 < p < 1 in
/// saddle-point form, or with `share` ln of x/(x + y) times that (the
/// negative binomial mass of x successes and y failures), the factor taken
/// into the one logarithm. The deviation x − (x + y)·p, which decides it, is
/// formed from x + y and its product with p each held exactly in two
/// doubles: from them rounded it would be off by |x − (x + y)·p|·ε.
inline double binomial_saddle_log(double x, double y, double p, bool share = false) {
  const double n = x + y;
  const double t = n - x;
  const double n_lo = (x - (n - t)) + (y - t);
  const double h = n * p;
  const double e = std::fma(n, p, -h);
  const double d = ((x - h) - e) - n_lo * p;
  const double lc = stirling_error(n) - stirling_error(x) - stirling_error(y) - deviance(x, h, d) -
                    deviance(y, n * (1.0 - p), -d);
  // ln(2π·x·y/n), less 2·ln(x/n) with the share.
  const double arg = share ? y * (n / x) : x * (y / n);
  return lc - 0.5 * (tabulon::detail::constants::ln_2pi + std::log(arg));
}

/// The entropy of a lattice distribution of variance v with standardised
/// skewness γ1 (given as γ1²) and excess kurtosis γ2: the normal entropy
/// less the Edgeworth negentropy to second order. The next term is of order
/// 1/v³ against the 1/v of the skewness term.
inline double edgeworth_entropy(double log_variance, double g1sq, double g2) {
  return (tabulon::detail::constants::half_ln_2pi_e + 0.5 * log_variance) - g1sq / 12.0 -
         (g2 * g2 / 48.0 + 7.0 * g1sq * g1sq / 48.0 - g1sq * g2 / 8.0);
}

}  // namespace tabulon::distribution::detail
