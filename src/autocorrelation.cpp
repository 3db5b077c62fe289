/*
 * Computes the autocovariances of a sample and, from them, normalised autocorrelations with lower
 * and upper Bartlett bands. The second function builds on the first, so both cover lags 0 to n −
 * 2. A sample of fewer than two values yields an empty vector from the first but an error from the
 * second.
 */
#include "tabulon/autocorrelation.hpp"

#include <cmath>    // std::sqrt
#include <cstddef>  // std::size_t

#include "tabulon/detail/kbn.hpp"  // detail::KBNSum
#include "tabulon/error.hpp"       // tabulon::raise
#include "tabulon/sample.hpp"      // sample::mean

namespace tabulon::autocorrelation {

std::vector<double> autocovariance(Sample xs) {
  const std::size_t n = xs.size();
  if (n < 2) return {};
  const double m = sample::mean(xs);
  std::vector<double> d(n);
  for (std::size_t i = 0; i < n; ++i) d[i] = xs[i] - m;
  const double nd = static_cast<double>(n);
  std::vector<double> c(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    detail::KBNSum s;
    for (std::size_t i = 0; i + k < n; ++i) s.add(d[i] * d[i + k]);
    // The divisor is n at every lag, although lag k sums only n − k products. For 1, 2, 3 the
    // deviations are −1, 0, 1, giving c_0 = 2/3 and c_1 = 0.
    c[k] = s.total() / nd;
  }
  return c;
}

std::tuple<std::vector<double>, std::vector<double>, std::vector<double>> autocorrelation(
    Sample xs) {
  const std::size_t n = xs.size();
  // Must come before c[0] and lower[0] are touched, since the vectors would be empty.
  if (n < 2) raise("Tabulon.Autocorrelation.autocorrelation: sample must hold at least two values");
  const std::vector<double> c = autocovariance(xs);
  const std::size_t lags = c.size();
  std::vector<double> r(lags);
  for (std::size_t k = 0; k < lags; ++k) r[k] = c[k] / c[0];

  const double nd = static_cast<double>(n);
  const double centre = -(1.0 / nd);
  std::vector<double> lower(lags);
  std::vector<double> upper(lags);
  lower[0] = 1.0;
  upper[0] = 1.0;
  // Bartlett's variance at lag k, (r_0² + 2·(r_1² + … + r_(k−1)²)) / n: the
  // lags below k only. r_0² is 1 unless c_0 is 0, when the bands are NaN too.
  const double first = r[0] * r[0];
  double squares = 0.0;
  for (std::size_t k = 1; k < lags; ++k) {
    // With n = 4, lag 1 has squares = 0, so b = 0.5 · 1.96 = 0.98 and the band runs from −1.23 to
    // 0.73.
    const double b = std::sqrt((squares + squares + first) / nd) * 1.96;
    lower[k] = centre - b;
    upper[k] = centre + b;
    squares = squares + r[k] * r[k];
  }
  return {std::move(r), std::move(lower), std::move(upper)};
}

}  // namespace tabulon::autocorrelation
