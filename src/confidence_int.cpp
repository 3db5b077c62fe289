/*
 * Computes intervals for binomial success fractions and Poisson counts. The exact forms take beta
 * or chi-squared quantiles with alpha / 2 in each tail and pass on asymmetric distances from the
 * estimate. The normal forms pass on the estimate with a single standard error and take no
 * confidence level. The public functions check their counts before any arithmetic.
 */
#include "tabulon/confidence_int.hpp"

#include <cmath>    // std::sqrt
#include <cstdint>  // std::int64_t, std::uint64_t
#include <utility>  // std::pair

#include "tabulon/distribution/beta.hpp"
#include "tabulon/distribution/chi_squared.hpp"
#include "tabulon/error.hpp"

namespace tabulon::confidence_int {

using types::CL;
using types::ConfInt;
using types::Estimate;
using types::NormalErr;

namespace {

double beta_quantile(double a, double b, double p) {
  return distribution::beta::betaDistr(a, b).quantile(p);
}

double chi_squared_quantile(std::int64_t ndf, double p) {
  return distribution::chi_squared::chiSquared(ndf).quantile(p);
}

// 2n + d in 64-bit two's complement: a count too large wraps to a
// non-positive number of degrees of freedom, which the chi-squared
// distribution then refuses, without signed overflow.
std::int64_t twice_plus(std::int64_t n, std::uint64_t d) {
  return static_cast<std::int64_t>(2 * static_cast<std::uint64_t>(n) + d);
}

// Zero trials are refused along with negative counts, which keeps the later divisions by n
// defined. Both k = 0 and k = n pass.
void check_trials(const char* negative, const char* more, std::int64_t n, std::int64_t k) {
  if (n <= 0 || k < 0) raise(negative);
  if (k > n) raise(more);
}

}  // namespace

Estimate<ConfInt> binomialCI(CL<double> cl, std::int64_t n, std::int64_t k) {
  check_trials("Tabulon.ConfidenceInt.binomialCI: negative number of events",
               "Tabulon.ConfidenceInt.binomialCI: more successes than trials", n, k);
  const double alpha = cl.significanceLevel();
  const double p = static_cast<double>(k) / static_cast<double>(n);
  const double kd = static_cast<double>(k);
  // n − k in integers: in doubles it could round to 0 for counts above 2^53.
  const double failures = static_cast<double>(n - k);
  // The lower limit is 0 here, and its quantile would need a beta parameter of 0. With n = 10 and
  // alpha = 0.05, hi is 1 − 0.025^(1/10), about 0.31.
  if (k == 0) {
    const double hi = beta_quantile(kd + 1, failures, 1 - alpha / 2);
    // The pair holds distances below and above p, not the limits themselves.
    return types::estimateFromErr(p, std::pair{p - 0, hi - p}, cl);
  }
  const double lo = beta_quantile(kd, failures + 1, alpha / 2);
  // The mirror case: failures is 0, which cannot be a beta parameter, so this returns before the
  // upper quantile is requested and uses 1 as the limit.
  if (k == n) return types::estimateFromErr(p, std::pair{p - lo, 1 - p}, cl);
  const double hi = beta_quantile(kd + 1, failures, 1 - alpha / 2);
  return types::estimateFromErr(p, std::pair{p - lo, hi - p}, cl);
}

Estimate<NormalErr> naiveBinomialCI(std::int64_t n, std::int64_t k) {
  check_trials("Tabulon.ConfidenceInt.naiveBinomialCI: negative number of events",
               "Tabulon.ConfidenceInt.naiveBinomialCI: more successes than trials", n, k);
  const double p = static_cast<double>(k) / static_cast<double>(n);
  // For n = 100 and k = 20 the error is sqrt(0.2 · 0.8 / 100) = 0.04. It collapses to 0 when k is
  // 0 or n.
  return types::estimateNormErr(p, std::sqrt(p * (1 - p) / static_cast<double>(n)));
}

Estimate<ConfInt> poissonCI(CL<double> cl, std::int64_t n) {
  if (n < 0) raise("Tabulon.ConfidenceInt.poissonCI: negative number of trials");
  const double alpha = cl.significanceLevel();
  // Half a chi-squared quantile is a Poisson limit: 2n + 2 degrees of freedom for the upper, 2n
  // for the lower. For n = 0 and alpha = 0.05, u is about 7.38 and the upper limit 3.69.
  const double u = chi_squared_quantile(twice_plus(n, 2), 1 - alpha / 2);
  // Returns before the lower quantile, which would have zero degrees of freedom.
  if (n == 0) return types::estimateFromErr(0.0, std::pair{0.0, u * 0.5}, cl);
  const double l = chi_squared_quantile(twice_plus(n, 0), alpha / 2);
  const double x = static_cast<double>(n);
  return types::estimateFromErr(x, std::pair{x - l * 0.5, u * 0.5 - x}, cl);
}

Estimate<NormalErr> poissonNormalCI(std::int64_t n) {
  if (n < 0) raise("Tabulon.ConfidenceInt.poissonNormalCI negative number of trials");
  const double x = static_cast<double>(n);
  // A Poisson variance equals its mean, so a count of 25 gets error 5, and a count of 0 gets error
  // 0.
  return types::estimateNormErr(x, std::sqrt(x));
}

}  // namespace tabulon::confidence_int
