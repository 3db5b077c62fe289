#include "tabulon/sample.hpp"

#include <cmath>   // std::sqrt, std::log, std::exp, std::pow
#include <string>  // std::string

#include "tabulon/function.hpp"         // function::minMax
#include "tabulon/sample/internal.hpp"  // internal::sum, internal::robustSumVar

namespace tabulon::sample {

namespace {

using Pairs = std::span<const std::pair<double, double>>;

double count(std::size_t n) noexcept { return static_cast<double>(n); }

// x^n by n − 1 successive multiplications, n ≥ 1; the order fixes the bits.
// Once a multiplication leaves the product's magnitude as it was (at 0,
// ±∞, |x| = 1, or a subnormal that x no longer moves), further ones can
// only flip its sign, so the loop ends there. Where |x| > 1 and n is beyond
// the steps that surely overflow — each rounding keeps at least
// |x|·(1 − 2^−53) of the growth — the product is ±∞ without running them.
double ipow(double x, std::int64_t n) noexcept {
  const bool flips = std::signbit(x);
  if (std::fabs(x) > 1.0 && std::isfinite(x)) {
    constexpr double ln_max = 709.782712893384;  // ln DBL_MAX
    const double growth = std::log1p(std::fabs(x) - 1.0) + std::log1p(-0x1p-53);
    if (growth > 0.0 && static_cast<double>(n) > ln_max / growth * (1.0 + 1e-9) + 2.0) {
      return flips && n % 2 == 1 ? -HUGE_VAL : HUGE_VAL;
    }
  }
  double p = x;
  for (std::int64_t i = 1; i < n; ++i) {
    if (std::isnan(p)) return p;
    const double next = x * p;
    if (std::fabs(next) == std::fabs(p)) return flips && (n - i) % 2 == 1 ? -p : p;
    p = next;
  }
  return p;
}

// The sum of squared deviations S of the two-pass family, with its mean.
struct MeanSquares {
  double mean;
  double squares;  // 0 below two elements
};

MeanSquares mean_squares(Sample xs) noexcept {
  const double m = mean(xs);
  if (xs.size() < 2) return {m, 0.0};
  return {m, internal::robustSumVar(m, xs)};
}

// Welford's one-pass state: count, running mean, M2.
struct Welford {
  std::int64_t k = 0;
  double m = 0.0;
  double m2 = 0.0;
};

Welford welford(Sample xs) noexcept {
  Welford w;
  for (const double x : xs) {
    ++w.k;
    const double d = x - w.m;
    w.m = w.m + d / static_cast<double>(w.k);
    w.m2 = w.m2 + d * (x - w.m);
  }
  return w;
}

// The paired measures, over any access to the i-th pair, so that a span of
// pairs and two parallel samples run the same loops.
template <class At>
double coordinate_mean(std::size_t n, At at) noexcept {
  detail::KBNSum s;
  for (std::size_t i = 0; i < n; ++i) s.add(at(i));
  return s.total() / count(n);
}

template <class X, class Y>
double cross_sum(std::size_t n, X x, double mx, Y y, double my) noexcept {
  detail::KBNSum s;
  for (std::size_t i = 0; i < n; ++i) s.add((x(i) - mx) * (y(i) - my));
  return s.total();
}

template <class X, class Y>
double covariance_of(std::size_t n, X x, Y y) noexcept {
  if (n == 0) return 0.0;
  const double mx = coordinate_mean(n, x);
  const double my = coordinate_mean(n, y);
  return cross_sum(n, x, mx, y, my) / count(n);
}

template <class X, class Y>
double correlation_of(std::size_t n, X x, Y y) noexcept {
  if (n == 0) return 0.0;
  const double mx = coordinate_mean(n, x);
  const double my = coordinate_mean(n, y);
  const double cov = cross_sum(n, x, mx, y, my) / count(n);
  const double vx = cross_sum(n, x, mx, x, mx) / count(n);
  const double vy = cross_sum(n, y, my, y, my) / count(n);
  return cov / std::sqrt(vx * vy);
}

}  // namespace

double mean(Sample xs) noexcept { return internal::sum(xs) / count(xs.size()); }

double welfordMean(Sample xs) noexcept {
  double m = 0.0;
  double i = 0.0;
  for (const double x : xs) {
    i += 1.0;  // exact up to 2^53 elements
    m = m + (x - m) / i;
  }
  return m;
}

double meanWeighted(WeightedValues xws) noexcept {
  double m = 0.0;
  double total = 0.0;
  for (const auto& [x, w] : xws) {
    const double next = total + w;
    // A total weight back at exactly 0 restarts the mean.
    m = next == 0.0 ? 0.0 : m + (w * (x - m)) / next;
    total = next;
  }
  return m;
}

double harmonicMean(Sample xs) noexcept {
  double s = 0.0;
  for (const double x : xs) s = s + 1.0 / x;
  return count(xs.size()) / s;
}

double geometricMean(Sample xs) noexcept {
  detail::KBNSum s;
  for (const double x : xs) s.add(std::log(x));
  return std::exp(s.total() / count(xs.size()));
}

double range(Sample xs) noexcept {
  const auto [lo, hi] = function::minMax(xs);
  return hi - lo;
}

double variance(Sample xs) noexcept {
  if (xs.size() < 2) return 0.0;
  return mean_squares(xs).squares / count(xs.size());
}

double varianceUnbiased(Sample xs) noexcept {
  if (xs.size() < 2) return 0.0;
  return mean_squares(xs).squares / count(xs.size() - 1);
}

double stdDev(Sample xs) noexcept { return std::sqrt(varianceUnbiased(xs)); }

double stdErrMean(Sample xs) noexcept {
  return std::sqrt(varianceUnbiased(xs)) / std::sqrt(count(xs.size()));
}

std::pair<double, double> meanVariance(Sample xs) noexcept {
  const auto [m, s] = mean_squares(xs);
  return {m, xs.size() < 2 ? 0.0 : s / count(xs.size())};
}

std::pair<double, double> meanVarianceUnb(Sample xs) noexcept {
  const auto [m, s] = mean_squares(xs);
  return {m, xs.size() < 2 ? 0.0 : s / count(xs.size() - 1)};
}

double fastVariance(Sample xs) noexcept {
  const Welford w = welford(xs);
  return w.k > 1 ? w.m2 / static_cast<double>(w.k) : 0.0;
}

double fastVarianceUnbiased(Sample xs) noexcept {
  const Welford w = welford(xs);
  return w.k > 1 ? w.m2 / static_cast<double>(w.k - 1) : 0.0;
}

double fastStdDev(Sample xs) noexcept {
  const Welford w = welford(xs);
  return w.k > 1 ? std::sqrt(w.m2 / static_cast<double>(w.k)) : 0.0;
}

double varianceWeighted(WeightedValues xws) noexcept {
  if (xws.size() < 2) return 0.0;
  const double m = meanWeighted(xws);
  // Plain sums that start from the first pair's terms.
  double s = 0.0;
  double total = 0.0;
  for (std::size_t i = 0; i < xws.size(); ++i) {
    const auto [x, w] = xws[i];
    const double d = x - m;
    const double term = (w * d) * d;
    s = i == 0 ? term : s + term;
    total = i == 0 ? w : total + w;
  }
  return s / total;
}

double centralMoment(std::int64_t k, Sample xs) {
  if (k < 0) {
    static const std::string message = "Tabulon.Sample.centralMoment: negative input";
    raise(message);
  }
  if (k == 0) return 1.0;
  if (k == 1) return 0.0;
  if (xs.empty()) return 0.0 / 0.0;
  const double m = mean(xs);
  detail::KBNSum s;
  for (const double x : xs) s.add(ipow(x - m, k));
  return s.total() / count(xs.size());
}

std::pair<double, double> centralMoments(std::int64_t a, std::int64_t b, Sample xs) {
  if (a < 2 || b < 2) {
    const double ca = centralMoment(a, xs);
    return {ca, centralMoment(b, xs)};
  }
  if (xs.empty()) return {0.0 / 0.0, 0.0 / 0.0};
  const double m = mean(xs);
  // Plain sums that start from the first element's terms.
  double sa = 0.0;
  double sb = 0.0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double d = xs[i] - m;
    const double ta = ipow(d, a);
    const double tb = ipow(d, b);
    sa = i == 0 ? ta : sa + ta;
    sb = i == 0 ? tb : sb + tb;
  }
  return {sa / count(xs.size()), sb / count(xs.size())};
}

double skewness(Sample xs) noexcept {
  const auto [c3, c2] = centralMoments(3, 2, xs);
  return c3 * std::pow(c2, -1.5);
}

double kurtosis(Sample xs) noexcept {
  const auto [c4, c2] = centralMoments(4, 2, xs);
  return c4 / (c2 * c2) - 3.0;
}

double covariance(Pairs xy) noexcept {
  return covariance_of(
      xy.size(), [xy](std::size_t i) { return xy[i].first; },
      [xy](std::size_t i) { return xy[i].second; });
}

double correlation(Pairs xy) noexcept {
  return correlation_of(
      xy.size(), [xy](std::size_t i) { return xy[i].first; },
      [xy](std::size_t i) { return xy[i].second; });
}

double covariance2(Sample xs, Sample ys) {
  if (xs.size() != ys.size()) {
    static const std::string message =
        "Tabulon.Sample.covariance2: both samples must have same length";
    raise(message);
  }
  return covariance_of(
      xs.size(), [xs](std::size_t i) { return xs[i]; }, [ys](std::size_t i) { return ys[i]; });
}

double correlation2(Sample xs, Sample ys) {
  if (xs.size() != ys.size()) {
    static const std::string message =
        "Tabulon.Sample.correlation2: both samples must have same length";
    raise(message);
  }
  return correlation_of(
      xs.size(), [xs](std::size_t i) { return xs[i]; }, [ys](std::size_t i) { return ys[i]; });
}

}  // namespace tabulon::sample
