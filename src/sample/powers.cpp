/*
 * Gathers the power sums s[j] = Σ x^j for j = 0 … k in one pass over the sample, so that the
 * statistics afterwards read the sums and not the values. Element 0 is the count. Variance,
 * skewness and kurtosis all go through centralMoment, so the last two raise unless sums up to
 * order 3 and 4 were gathered.
 */
#include "tabulon/sample/powers.hpp"

#include <cmath>      // std::pow, std::sqrt
#include <stdexcept>  // std::length_error
#include <string>     // std::to_string

#include "detail/integer_power.hpp"
#include "detail/special.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/detail/kbn.hpp"
#include "tabulon/error.hpp"

namespace tabulon::sample::powers {

namespace {

using tabulon::detail::integer_power;

double sum_at(const Powers& p, std::size_t j) { return p.sums().at(j); }

}  // namespace

Powers powers(std::int64_t k, Sample xs) {
  if (k < 2) raise("Tabulon.Sample.powers: too few powers");
  // k + 1 would overflow at the top of the range: compare k itself.
  const std::vector<double> probe;
  if (static_cast<std::uint64_t>(k) >= probe.max_size()) {
    throw std::length_error("length too large: " +
                            std::to_string(static_cast<std::uint64_t>(k) + 1));
  }
  const auto len = static_cast<std::size_t>(k) + 1;
  std::vector<double> s(len, 0.0);
  for (double x : xs) {
    s[0] = s[0] + 1.0;
    double power = x;
    for (std::size_t j = 1; j < len; ++j) {
      s[j] = s[j] + power;
      power = power * x;
    }
  }
  return Powers(std::move(s));
}

std::int64_t order(const Powers& p) noexcept {
  return static_cast<std::int64_t>(p.sums().size()) - 1;
}

std::int64_t count(const Powers& p) {
  // Saturating floor: a count beyond the 64-bit range gives the limit.
  return tabulon::detail::floor_to_int64(sum_at(p, 0));
}

double sum(const Powers& p) { return sum_at(p, 1); }

double mean(const Powers& p) {
  const double n = sum_at(p, 0);
  if (n == 0) return 0.0;
  return sum_at(p, 1) / n;
}

// Expands Σ (x − m)^k by the binomial theorem into Σ C(k, i)·(−m)^(k−i)·s[i]. For the values 1 and
// 3 with k = 2, s is {2, 4, 10} and m = 2: 8 − 16 + 10 = 2, divided by the count gives 1. With no
// values and k > 0 the last division is 0/0, a NaN.
double centralMoment(std::int64_t k, const Powers& p) {
  if (k < 0 || k > order(p)) raise("Tabulon.Sample.Powers.centralMoment: invalid argument");
  if (k == 0) return 1.0;
  const double m = mean(p);
  const std::vector<double>& s = p.sums();
  tabulon::detail::KBNSum total;
  for (std::int64_t i = 0; i <= k; ++i) {
    // The last term has exponent 0, so its weight is set without calling integer_power.
    const double w = i == k ? 1.0 : integer_power(-m, k - i);
    total.add((tabulon::detail::special::choose(k, i) * w) * s[static_cast<std::size_t>(i)]);
  }
  return total.total() / s[0];
}

double variance(const Powers& p) { return centralMoment(2, p); }

double stdDev(const Powers& p) { return std::sqrt(centralMoment(2, p)); }

double varianceUnbiased(const Powers& p) {
  const double n = sum_at(p, 0);
  // Undoes the division by n before dividing by n − 1; a single value never gets here.
  if (n > 1) return (centralMoment(2, p) * n) / (n - 1);
  return 0.0;
}

double skewness(const Powers& p) {
  const double c3 = centralMoment(3, p);
  const double c2 = centralMoment(2, p);
  return c3 * std::pow(c2, -1.5);
}

double kurtosis(const Powers& p) {
  const double c4 = centralMoment(4, p);
  const double c2 = centralMoment(2, p);
  return c4 / (c2 * c2) - 3;
}

}  // namespace tabulon::sample::powers
