#include "detail/special.hpp"

// The beta ratio where a shape is below tiny_beta_shape, to first order in
// that shape; the inverse solves the same form (special_inverse.cpp).

#include <array>    // std::array
#include <cmath>    // std::exp, std::fabs, std::log, std::log1p, std::pow
#include <cstddef>  // std::size_t
#include <limits>   // std::numeric_limits

#include <boost/math/special_functions/expint.hpp>

#include "detail/boost_policy.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special {

namespace {

// 1/(1 − e^−t) − 1/t = Σ β_n·t^n: β_0 = ½, β_n = B_(n+1)/(n + 1)! for n ≥ 1.
constexpr std::array<double, 16> bernoulli_terms = {
    0.5, 1.0 / 12.0,          0.0, -1.0 / 720.0,
    0.0, 1.0 / 30240.0,       0.0, -1.0 / 1209600.0,
    0.0, 1.0 / 47900160.0,    0.0, -691.0 / 1307674368000.0,
    0.0, 1.0 / 74724249600.0, 0.0, -3617.0 / 10670622842880000.0};

}  // namespace

// By z: a power series up to 0.9, then one in zc (small r) or Watson's
// lemma (large r).
double internal::pole_integral(double r, double z, double zc, double log_z) {
  if (z <= 0.9) {
    // Σ_k z^(r+1+k)/(r + 1 + k).
    double sum = 0.0;
    double power = 1.0;
    for (int k = 0; k < 1000; ++k) {
      const double term = power / (r + 1.0 + k);
      sum += term;
      if (term <= 1e-17 * sum) break;
      power *= z;
    }
    // pow keeps the digits that ln z·(r + 1) would lose, where z is exact.
    return (zc > 0.5 ? std::pow(z, r + 1.0) : std::exp((r + 1.0) * log_z)) * sum;
  }
  if (r <= 30.0) {
    // −ln zc − H_r + Σ_(n≥1) (−1)^(n+1)·C(r, n)·zc^n/n, H_r the harmonic
    // number ψ(r + 1) − ψ(1); the terms' sum is below (1 + zc)^r.
    double sum = 0.0;
    double c = -1.0;  // (−1)^(n+1)·C(r, n)·zc^n
    for (int n = 1; n < 200; ++n) {
      c *= -(r - (n - 1)) / n * zc;
      const double term = c / n;
      sum += term;
      if (std::fabs(term) <= 1e-17 * std::fabs(sum)) break;
    }
    return -std::log(zc) - (digamma(r + 1.0) - digamma(1.0)) + sum;
  }
  // With u = e^−t, m = r + 1 and w = −ln z the integral is
  // ∫_w^∞ e^(−mt)/(1 − e^−t) dt = E1(mw) + e^(−mw)·Σ_j φ^(j)(w)/m^(j+1)
  // (Watson's lemma; φ(t) = 1/(1 − e^−t) − 1/t is analytic for |t| < 2π,
  // so the terms shrink as j!/(2πm)^j; here w ≤ 0.11 and m > 31).
  const double m = r + 1.0;
  const double w = -log_z;
  double sum = 0.0;
  double scale = 1.0;
  for (std::size_t j = 0; j < 13; ++j) {
    // φ^(j)(w) = Σ_(n≥j) β_n·n!/(n − j)!·w^(n−j).
    double derivative = 0.0;
    double power = 1.0;
    for (std::size_t n = j; n < bernoulli_terms.size(); ++n) {
      double falling = 1.0;  // n!/(n − j)!
      for (std::size_t i = 0; i < j; ++i) falling *= static_cast<double>(n - i);
      derivative += bernoulli_terms[n] * falling * power;
      power *= w;
    }
    scale /= m;
    sum += derivative * scale;
  }
  return boost::math::expint(1, m * w, BoostPolicy()) + std::exp(-m * w) * sum;
}

// With s the smaller shape, r the larger, c = ab/(a + b) and
// V_r(v) = ∫_0^v u^(r−1)/(1 − u) du = v^r/r + pole_integral(r, v, …),
//   a ≤ b:  1 − I_x(a, b) = c·V_b(1 − x),
//   a > b:  I_x(a, b) = c·V_a(x),
// the tail of the mass that the small shape puts at one end; the other
// side is 1 minus it and at least about ½, so nothing cancels. The terms
// left out are below 1e-17 of the tail: 1/B(a, b) = c·(1 + O(s·ψ(r + 1)))
// and t^(s−1) = t^(−1)·(1 + O(s·ln t)), with |ln t| ≤ 745 over the doubles.
// Boost.Math's ratio misses the mass at an end once a shape is near 1e-300
// (0 for I_½(1e-20, 1e-300), where it is 1e-280).
double internal::incomplete_beta_tiny(double a, double b, double x, bool upper) {
  const bool mirrored = a > b;
  const double s = mirrored ? b : a;
  const double r = mirrored ? a : b;
  // v and 1 − v: whichever is below ½ is exact, and the other is exact
  // where it is used.
  const double v = mirrored ? x : 1.0 - x;
  const double vc = mirrored ? 1.0 - x : x;
  const double log_v = vc > 0.5 ? std::log(v) : std::log1p(-vc);
  const double power = vc > 0.5 ? std::pow(v, r) : std::exp(r * log_v);
  const double integral = power + r * pole_integral(r, v, vc, log_v);
  // Where s/(s + r) is subnormal (it can round to 0), s comes last, so
  // that the tail is rounded once; r ≥ 2e-16 there, so the quotient is
  // finite.
  const double ratio = s / (s + r);
  const double tail =
      ratio >= std::numeric_limits<double>::min() ? ratio * integral : s * (integral / (s + r));
  return upper == mirrored ? 1.0 - tail : tail;
}

}  // namespace tabulon::detail::special
