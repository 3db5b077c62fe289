/*
 * Uniform distribution over the whole numbers from m_rangeFrom to m_rangeTo, both included. Nearly
 * everything derives from count(), the number of points. Differences and sums of the ends are
 * formed in 128 bits and only then converted to double, because they can exceed 64 bits.
 */
#include "tabulon/distribution/discrete_uniform.hpp"

#include <cmath>   // std::floor, std::isnan, std::log, std::sqrt
#include <limits>  // std::numeric_limits
#include <string>  // std::to_string

#include "tabulon/detail/convert.hpp"
#include "tabulon/error.hpp"

namespace tabulon::distribution::discrete_uniform {
namespace {

// The full int64 range holds 2^64 points, more than any 64-bit integer can represent.
__extension__ typedef __int128 i128;

constexpr double inf = std::numeric_limits<double>::infinity();

}  // namespace

DiscreteUniform discreteUniformAB(std::int64_t a, std::int64_t b) noexcept {
  // Ends may come in either order: (5, 2) gives the range 2 to 5.
  return a <= b ? U(a, b) : U(b, a);
}

DiscreteUniform discreteUniform(std::int64_t n) {
  if (n < 1) {
    raise("Tabulon.Distribution.DiscreteUniform.discreteUniform: range must be > 0. Got " +
          std::to_string(n));
  }
  return U(1, n);
}

// b + (1 − a); negative for a record with a > b.
double DiscreteUniform::count() const noexcept {
  return static_cast<double>(static_cast<i128>(m_rangeTo) + (1 - static_cast<i128>(m_rangeFrom)));
}

double DiscreteUniform::probability(std::int64_t k) const {
  // Points outside the range return before the division by the count.
  if (k < m_rangeFrom || k > m_rangeTo) return 0.0;
  return 1.0 / count();
}

double DiscreteUniform::logProbability(std::int64_t k) const {
  if (k < m_rangeFrom || k > m_rangeTo) return -inf;
  return std::log(1.0 / count());
}

double DiscreteUniform::cumulative(double x) const {
  if (x < static_cast<double>(m_rangeFrom)) return 0.0;
  if (x > static_cast<double>(m_rangeTo)) return 1.0;
  // NaN passes both comparisons above, so it must be returned before the conversion to an integer.
  if (std::isnan(x)) return x;
  const std::int64_t k = tabulon::detail::floor_to_int64(x);
  // Number of points up to k. For the range 2 to 5 and x = 3.7, k is 3 and this is 2, giving 2/4 =
  // 0.5.
  const i128 below = static_cast<i128>(k) + (1 - static_cast<i128>(m_rangeFrom));
  return static_cast<double>(below) / count();
}

double DiscreteUniform::complCumulative(double x) const {
  if (x < static_cast<double>(m_rangeFrom)) return 1.0;
  if (x > static_cast<double>(m_rangeTo)) return 0.0;
  if (std::isnan(x)) return x;
  const std::int64_t k = tabulon::detail::floor_to_int64(x);
  const i128 below = static_cast<i128>(k) + (1 - static_cast<i128>(m_rangeFrom));
  return 1.0 - static_cast<double>(below) / count();
}

double DiscreteUniform::mean() const noexcept {
  // The 128-bit sum keeps two large ends of equal sign from overflowing.
  return static_cast<double>(static_cast<i128>(m_rangeFrom) + m_rangeTo) / 2.0;
}

double DiscreteUniform::variance() const noexcept {
  const double m = count();
  // For 2 to 5, m is 4 and the variance 15/12 = 1.25.
  return (m * m - 1.0) / 12.0;
}

double DiscreteUniform::stdDev() const noexcept {
  const double m = count();
  return std::sqrt((m * m - 1.0) / 12.0);
}

double DiscreteUniform::entropy() const { return std::log(count()); }

}  // namespace tabulon::distribution::discrete_uniform
