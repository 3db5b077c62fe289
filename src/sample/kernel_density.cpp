#include "tabulon/sample/kernel_density.hpp"

#include <algorithm>   // std::ranges::partition_point
#include <cmath>       // std::exp, std::fabs, std::isfinite, std::pow, std::sqrt
#include <cstddef>     // std::size_t
#include <functional>  // std::cref
#include <ranges>      // std::views::iota
#include <span>        // std::span
#include <string>      // std::string, std::to_string
#include <vector>      // std::vector

#include "detail/constants.hpp"          // detail::constants::pi, pi_sq, sqrt_2pi
#include "detail/ridders.hpp"            // detail::special::riddersIterations, matchRoot
#include "tabulon/detail/kbn.hpp"        // detail::KBNSum
#include "tabulon/error.hpp"             // tabulon::raise
#include "tabulon/function.hpp"          // function::minMax, nextHighestPowerOfTwo
#include "tabulon/sample/histogram.hpp"  // histogram::histogram_
#include "tabulon/text.hpp"              // text::showDouble
#include "tabulon/transform.hpp"         // transform::dct, idct

namespace tabulon::sample::kernel_density {

namespace {

using tabulon::detail::constants::pi;
using tabulon::detail::constants::pi_sq;
using tabulon::detail::constants::sqrt_2pi;

// Below this argument glibc's exp gives +0 (the true value is under a
// quarter of the smallest subnormal), so the call can be left out.
constexpr double exp_underflow = -746.0;

double damping_exp(double x) { return x < exp_underflow ? 0.0 : std::exp(x); }

// The fixed-point function ξ(t) = t − ((N·2√π)·G(t))^−0.4 of the smoothing
// parameter, G being the end of the chain of estimates of orders 7 to 2 over
// the cosine coefficients a_1 … a_{n−1} of the bin probabilities. Each order
// sums at its own time (t, then the τ of each step of the chain), so no two
// sums share an exponential; what does not depend on the time is computed
// once per estimate: the exponent factors −k²π² and the weights.
class FixedPoint {
 public:
  FixedPoint(std::span<const double> a, double count) : m_a(a), m_count(count) {
    m_exponent.reserve(a.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      const double kk = static_cast<double>(k) * static_cast<double>(k);
      m_exponent.push_back((-kk) * pi_sq);
    }
    m_finite_from = a.size();
    while (m_finite_from > 1 && std::isfinite(square(m_finite_from - 1))) --m_finite_from;
  }

  double operator()(double t) const {
    double h = term_sum(7.0, t);
    for (double s = 6.0; s >= 2.0; s = s - 1.0) {
      double odd = 1.0;
      for (double j = 1.0; j <= (s + s) - 1.0; j = j + 2.0) odd = odd * j;
      const double k = odd / sqrt_2pi;
      const double p = std::pow(0.5, s + 0.5);
      const double c = ((p + 1.0) / 3.0) + ((p + 1.0) / 3.0);
      const double tau = std::pow((((c * k) / m_count) / h), 2.0 / ((s + s) + 3.0));
      h = term_sum(s, tau);
    }
    const double root_pi = std::sqrt(pi);
    return t - std::pow((m_count * (root_pi + root_pi)) * h, -0.4);
  }

 private:
  // (2π^(2q))·Σ_{k≥1} k^(2q)·(a_k/2)²·exp(−k²π²t), compensated in increasing k.
  // Where the exponential underflows to 0 and (a_k/2)² is finite the term is
  // +0 (k^(2q) is finite for every mesh size and order here), and adding +0
  // to a sum of terms that are never negative changes neither of its parts:
  // such terms are skipped, and the sum stops where only they remain.
  double term_sum(double q, double t) const {
    const std::size_t end = terms_end(t);
    std::vector<double>& weights = m_weights[static_cast<std::size_t>(7.0 - q)];
    for (std::size_t j = weights.size(); j < end; ++j) {
      const double jd = static_cast<double>(j);
      weights.push_back(std::pow(jd * jd, q) * square(j));
    }
    detail::KBNSum sum;
    for (std::size_t k = 1; k < end; ++k) {
      const double damping = damping_exp(m_exponent[k] * t);
      if (damping == 0.0 && std::isfinite(square(k))) continue;
      sum.add(weights[k] * damping);
    }
    const double scale = std::pow(pi, q + q);
    return (scale + scale) * sum.total();
  }

  // One past the last k whose term at time t may be other than a skipped +0.
  // For t > 0 the exponents −k²π²·t fall with k, so the k whose exponent is
  // below the underflow bound form a tail; within the part of it where every
  // (a_k/2)² is finite, all terms are skipped.
  std::size_t terms_end(double t) const {
    if (!(t > 0.0)) return m_a.size();
    const auto ks = std::views::iota(m_finite_from, m_a.size());
    return *std::ranges::partition_point(
        ks, [&](std::size_t k) { return !(m_exponent[k] * t < exp_underflow); });
  }

  double square(std::size_t k) const {
    const double half = m_a[k] * 0.5;
    return half * half;
  }

  std::span<const double> m_a;
  double m_count;
  // −k²π² for k = 0 … n − 1.
  std::vector<double> m_exponent;
  // (a_k/2)² is finite for every k from here on.
  std::size_t m_finite_from;
  // Orders 7 down to 2; element k of each is k's weight k^(2q)·(a_k/2)²,
  // computed once per estimate as far as the search needs it (element 0
  // unused).
  mutable std::vector<double> m_weights[6] = {{0.0}, {0.0}, {0.0}, {0.0}, {0.0}, {0.0}};
};

// The root of ξ on [0, 0.1], or the rule of thumb 0.28·N^−0.4 when the
// search ends without one.
double smoothing(const FixedPoint& xi, double count) {
  auto steps = detail::special::riddersIterations(0.0, 0.1, std::cref(xi));
  for (int i = 0; i < 100; ++i) {
    const auto step = steps.next();
    if (!step) break;
    const auto verdict = detail::special::matchRoot({1e-14}, *step);
    if (!verdict) continue;
    if (verdict->kind == detail::special::Root::Kind::Found) return verdict->x;
    break;
  }
  return 0.28 * std::pow(count, -0.4);
}

// The checks that come before any work, in this order.
std::int64_t mesh_size(std::int64_t m, Sample xs) {
  if (xs.empty()) raise("Tabulon.KernelDensity.kde: empty sample");
  // Above 2^62 the next power of two does not fit a signed 64-bit count.
  if (m <= 1 || m > (std::int64_t{1} << 62)) {
    raise("Tabulon.KernelDensity.kde: invalid number of points");
  }
  return function::nextHighestPowerOfTwo(m);
}

// A NaN or infinite value has no bin: it is refused by name before the
// binning would meet it as a non-finite quotient.
void check_values(Sample xs) {
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(xs[i])) {
      raise("Tabulon.KernelDensity.kde: sample values must be finite, got " +
            text::showDouble(xs[i]) + " at index " + std::to_string(i));
    }
  }
}

// Whether bins of histogram_'s width (rounded as it rounds it) over a span
// r hold the whole span, upper in the last bin, and the densities, at most
// n/|r| (all values in one bin, no smoothing) and a little more in
// rounding, are finite. Subnormal widths round by up to half their size,
// which can leave upper past the last bin.
bool usable_width(std::int64_t n, double r) {
  const double nd = static_cast<double>(n);
  const double w = (r / nd) * 1.0000000000000002;
  return w != 0.0 && r / w < nd && std::isfinite((nd / std::fabs(r)) * (1.0 + 0x1p-20));
}

// The estimate on n points from lower to upper.
std::pair<std::vector<double>, std::vector<double>> estimate(std::int64_t n, double lower,
                                                             double upper, Sample xs) {
  const auto size = static_cast<std::size_t>(n);
  const double count = static_cast<double>(xs.size());
  const double r = upper - lower;

  // The values and the bin width are finite and the width is not 0: a value
  // outside the bins fails there with the index error, never reaching a
  // conversion.
  std::vector<double> p = histogram::histogram_<double>(n, lower, upper, xs);
  for (double& c : p) c = c / count;
  detail::KBNSum total;
  for (const double q : p) total.add(q);
  const double s = total.total();
  for (double& q : p) q = q / s;

  std::vector<double> a = transform::dct(p);
  const double t = smoothing(FixedPoint(a, count), count);
  for (std::size_t k = 0; k < size; ++k) {
    const double kd = static_cast<double>(k);
    a[k] = a[k] * damping_exp((((kd * kd) * pi_sq) * t) * -0.5);
  }
  std::vector<double> density = transform::idct(a);
  for (double& y : density) y = y / (r + r);

  std::vector<double> mesh;
  mesh.reserve(size);
  const double d = r / static_cast<double>(n - 1);
  for (std::size_t i = 0; i < size; ++i) mesh.push_back(lower + d * static_cast<double>(i));
  return {std::move(mesh), std::move(density)};
}

}  // namespace

std::pair<std::vector<double>, std::vector<double>> kde_(std::int64_t m, double lower, double upper,
                                                         Sample xs) {
  const std::int64_t n = mesh_size(m, xs);
  if (!std::isfinite(lower) || !std::isfinite(upper)) {
    raise("Tabulon.KernelDensity.kde: bounds must be finite, got " + text::showDouble(lower) +
          " and " + text::showDouble(upper));
  }
  // The densities divide by twice the span.
  const double r = upper - lower;
  if (!std::isfinite(r + r)) {
    raise("Tabulon.KernelDensity.kde: bounds too far apart, twice their span overflows: got " +
          text::showDouble(lower) + " and " + text::showDouble(upper));
  }
  // Bins of width 0 would give every value a NaN or infinite bin index.
  if (lower == upper) {
    raise("Tabulon.KernelDensity.kde: bounds must differ, got " + text::showDouble(lower) +
          " and " + text::showDouble(upper));
  }
  if (!usable_width(n, r)) {
    raise("Tabulon.KernelDensity.kde: bounds too close, the bin width underflows: got " +
          text::showDouble(lower) + " and " + text::showDouble(upper) + " for " +
          std::to_string(n) + " bins");
  }
  check_values(xs);
  return estimate(n, lower, upper, xs);
}

std::pair<std::vector<double>, std::vector<double>> kde(std::int64_t m, Sample xs) {
  const auto [lo, hi] = function::minMax(xs);
  const double range = xs.size() < 2 ? 1.0 : lo == hi ? 1.0 : hi - lo;
  const double lower = lo - range / 10.0;
  const double upper = hi + range / 10.0;
  const std::int64_t n = mesh_size(m, xs);
  check_values(xs);
  const double r = upper - lower;
  if (!std::isfinite(lower) || !std::isfinite(upper) || !std::isfinite(r + r)) {
    raise("Tabulon.KernelDensity.kde: sample range too wide, the mesh overflows: values from " +
          text::showDouble(lo) + " to " + text::showDouble(hi));
  }
  // The extremes in the bins as histogram_ places them (so every value
  // between them): where the bin width underflows they are not. The
  // densities, at most n/r, must be finite too.
  const double nd = static_cast<double>(n);
  const double w = (r / nd) * 1.0000000000000002;
  if (!((lo - lower) / w > -1.0 && (hi - lower) / w < nd) ||
      !std::isfinite((nd / std::fabs(r)) * (1.0 + 0x1p-20))) {
    const std::string mesh = "mesh from " + text::showDouble(lower) + " to " +
                             text::showDouble(upper) + " in " + std::to_string(n) + " bins";
    raise("Tabulon.KernelDensity.kde: sample range too narrow, the bin width underflows: " + mesh);
  }
  return estimate(n, lower, upper, xs);
}

}  // namespace tabulon::sample::kernel_density
