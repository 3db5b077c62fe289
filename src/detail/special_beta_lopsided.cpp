#include "detail/special.hpp"

// One shape small, the other large: with u = −ln(1 − t) the integrand is
// u^(a−1)·((1 − e^−u)/u)^(a−1)·e^(−bu), and the middle factor's power series
// Σ c_k u^k integrates term by term to incomplete gamma ratios:
//   I_x(a, b) = G·Σ_k c_k·(a)_k/b^k·P(a + k, bξ),  ξ = −ln(1 − x),
// G = Γ(a + b)/(Γ(b)·b^a), and likewise 1 − I with Q. The terms shrink
// about as (a²/2b)^k/k!. Neighbouring ratios differ by a Poisson term, so
// one ratio is computed and the rest follow by adding positive terms:
// downwards for P, upwards for Q. Up to a large shape of
// moderate_beta_largest the paired fraction of special_beta_moderate.cpp
// is as exact and two to six times faster, and serves first; beyond it
// this series, where Boost.Math's ratio was off by up to 1e-9 (a = 2 …
// 30, b = 1e8) and slower. Below a = 2 Boost.Math's ratio is right and
// stays, but for its far tails (below 1e-250) and where it fails. Beside
// a shape 1e100 times larger, the series also stands in for Temme's
// expansion (special_beta_large.cpp) out to the largest shapes.

#include <algorithm>  // std::min, std::max
#include <array>      // std::array
#include <cmath>      // std::exp, std::fabs, std::isinf, std::isnan, std::log, std::log1p
#include <cstddef>    // std::size_t

#include "detail/special_internal.hpp"

namespace tabulon::detail::special::internal {
namespace {

// Where the series starts: the small shape from lopsided_small (below it,
// Boost.Math's ratio is right), the large one from lopsided_large.
constexpr double lopsided_small = 2.0;
constexpr double lopsided_large = 1e5;

// I (or 1 − I when `upper`) for b ≥ max(a², lopsided_large), from
// ξ = −ln(1 − x) > 0; NaN where the series does not settle.
double incomplete_beta_lopsided(double a, double b, double xi, bool upper) {
  // ln((1 − e^−u)/u) = −u/2 + Σ B_2n·u^2n/(2n·(2n)!).
  constexpr std::array<double, 13> ell = {0.0,
                                          -0.5,
                                          1.0 / 24.0,
                                          0.0,
                                          -1.0 / 2880.0,
                                          0.0,
                                          1.0 / 181440.0,
                                          0.0,
                                          -1.0 / 9676800.0,
                                          0.0,
                                          1.0 / 479001600.0,
                                          0.0,
                                          -691.0 / 15692092416000.0};
  constexpr int max_terms = 60;
  const double y = b * xi;
  if (std::isinf(y)) return upper ? 0.0 : 1.0;
  // Q(a + k, y) and the Poisson term y^(a+k)·e^−y/Γ(a + k + 1), from k = 0
  // up, when `upper`: above the mean Q grows with k by up to y/(a + k) a
  // step, so the terms that matter are the t_k·Q(a + k, y), not the t_k.
  double upper_ratio = upper ? upper_gamma_ratio("complIncompleteBeta", a, y) : 1.0;
  double upper_term = upper ? poissonTerm(a, y) : 0.0;
  std::array<double, max_terms + 1> c{};  // c_k
  std::array<double, max_terms + 1> t{};  // c_k·(a)_k/b^k
  c[0] = 1.0;
  t[0] = 1.0;
  double sum = upper ? upper_ratio : 0.0;  // Σ t_k·Q(a + k, y) when `upper`
  double pochhammer = 1.0;                 // (a)_k/b^k
  double size = upper_ratio;
  double last_weight = upper_ratio;
  int last = -1;
  // From large_beta_shape on c_k, of order (a/2)^k/k!, overflows before
  // the terms settle: there t_k comes from its own recurrence,
  // t_k = (1/k)·Σ j·h_j·t_(k−j)·(a + k − j)…(a + k − 1)/b^j.
  const bool scaled = a >= large_beta_shape;
  for (int k = 1; k <= max_terms; ++k) {
    if (scaled) {
      double tk = 0.0;
      double rise = 1.0;  // (a + k − j)…(a + k − 1)/b^j
      for (int j = 1; j <= k && j < static_cast<int>(ell.size()); ++j) {
        rise *= (a + (k - j)) / b;
        tk += j * (a - 1.0) * ell[static_cast<std::size_t>(j)] * rise *
              t[static_cast<std::size_t>(k - j)];
      }
      t[static_cast<std::size_t>(k)] = tk / k;
    } else {
      // Coefficients of exp((a − 1)·ln(...)): k·c_k = Σ j·h_j·c_(k−j).
      double ck = 0.0;
      for (int j = 1; j <= k && j < static_cast<int>(ell.size()); ++j) {
        ck += j * (a - 1.0) * ell[static_cast<std::size_t>(j)] * c[static_cast<std::size_t>(k - j)];
      }
      c[static_cast<std::size_t>(k)] = ck / k;
      pochhammer *= (a + (k - 1)) / b;
      t[static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(k)] * pochhammer;
    }
    double weight = std::fabs(t[static_cast<std::size_t>(k)]);
    if (upper) {
      upper_ratio += upper_term;
      upper_term *= y / (a + k);
      sum += t[static_cast<std::size_t>(k)] * upper_ratio;
      weight *= upper_ratio;
    }
    size += weight;
    if (weight <= 1e-17 * size && last_weight <= 1e-17 * size) {
      last = k;
      break;
    }
    last_weight = weight;
  }
  if (last < 0) return nan;
  if (!upper && y <= 0.5 * a) {
    // Far below the mean the higher ratios underflow on the way down. With
    // D_k = y^(a+k)·e^−y/Γ(a + k + 1), P(a + k, y) = D_k·Σ_j y^j/((a+k+1)…(a+k+j)),
    // whose terms shrink by at least 1/2, and D_k/D_0 = y^k/((a+1)…(a+k)).
    double scaled_term = 1.0;  // D_k/D_0
    for (int k = 0; k <= last; ++k) {
      if (k > 0) scaled_term *= y / (a + k);
      double kummer = 1.0;
      double step = 1.0;
      for (int j = 1; j < 200; ++j) {
        step *= y / (a + (k + j));
        kummer += step;
        if (step <= 1e-17 * kummer) break;
      }
      sum += t[static_cast<std::size_t>(k)] * scaled_term * kummer;
    }
    sum *= poissonTerm(a, y);
  } else if (!upper) {
    double ratio = incompleteGamma(a + last, y);   // P(a + k, y) from k = last down
    double term = poissonTerm(a + (last - 1), y);  // y^(a+k)·e^−y/Γ(a + k + 1), k = last − 1
    sum = t[static_cast<std::size_t>(last)] * ratio;
    for (int k = last - 1; k >= 0; --k) {
      ratio += term;
      sum += t[static_cast<std::size_t>(k)] * ratio;
      term *= (a + k) / y;
    }
  }
  // ln G = −bd0(b, a + b) + (a − ½)·ln(1 + a/b) + δ(a + b) − δ(b), the
  // deviance from its series with the difference −a given: a + b rounds,
  // and b − (a + b) would carry that rounding (2e-7 of a at a = 6e8,
  // b = 1.4e18; all of a once a is below half an ulp of b).
  const double log_g = -bd0Series(b, a + b, -a) + (a - 0.5) * std::log1p(a / b) +
                       stirlingError(a + b) - stirlingError(b);
  // Far out in a tail the terms are subnormal, with alternating signs, and
  // their rounding can leave the sum below 0.
  return std::max(0.0, std::exp(log_g) * sum);
}

}  // namespace

// Where the series is used: also below lopsided_small beside a shape
// beyond 1e100, where Boost.Math's ratio takes 0.2 ms and can give NaN,
// and with `any_small` wherever it has failed.
bool lopsided_shapes(double a, double b, bool any_small) {
  const double small = std::min(a, b);
  const double large = std::max(a, b);
  return (any_small || small >= lopsided_small || large > large_beta_ratio) &&
         (small < large_beta_shape || large > large_beta_ratio * small) &&
         large >= lopsided_large && large < inf && small * small <= large;
}

// The density x^(a−1)·(1 − x)^(b−1)/B(a, b) in the same limit, to the
// leading term (relative error about a²/2b, enough for Newton steps): in
// logarithms it would lose everything to cancellation at such shapes.
double lopsided_density(double a, double b, double x) {
  if (a > b) return lopsided_density(b, a, 1.0 - x);
  const double y = -b * std::log1p(-x);
  return b / (1.0 - x) * poissonTerm(a, y) * a / y;
}

// I_x(a, b), or 1 − I_x(a, b) when `upper`, by the series above where it
// applies; NaN elsewhere.
double incomplete_beta_lopsided_at(double a, double b, double x, bool upper, bool any_small) {
  if (!(lopsided_shapes(a, b, any_small) && x > 0.0 && x < 1.0)) return nan;
  return incomplete_beta_gamma_series(a, b, x, upper);
}

double incomplete_beta_gamma_series(double a, double b, double x, bool upper) {
  // The tail that the series gives directly: below the mean P, above it Q;
  // `lower` says which one `v` is.
  const double small = std::min(a, b);
  const double large = std::max(a, b);
  // ξ of the ratio with the small shape first: I_x(a, b) = 1 − I_(1−x)(b, a),
  // and −ln(1 − (1 − x)) = −ln x exactly.
  const double xi = a <= b ? -std::log1p(-x) : -std::log(x);
  bool lower = large * xi < small;
  double v = incomplete_beta_lopsided(small, large, xi, !lower);
  if (std::isnan(v)) return v;
  if (v > 0.9 && small < lopsided_small) {
    // Below the mean is not always the smaller tail: at a small shape most
    // of the mass lies far below it (P(1e-20, 5e-24) = 1 − 5e-19), and 1
    // minus a tail near 1 would lose the other one, or leave [0, 1].
    const double w = incomplete_beta_lopsided(small, large, xi, lower);
    if (!std::isnan(w)) {
      v = w;
      lower = !lower;
    }
  }
  // For a > b the lower tail of the mirrored ratio is the upper one here.
  const bool v_is_upper = (a <= b) != lower;
  return v_is_upper == upper ? v : 1.0 - v;
}

}  // namespace tabulon::detail::special::internal
