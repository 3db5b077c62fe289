#include "detail/special.hpp"

// Factorials and binomial coefficients.

#include <algorithm>  // std::min
#include <cmath>      // std::log, std::log1p
#include <cstdint>    // std::int64_t, std::uint64_t, UINT64_MAX
#include <string>     // std::to_string

#include "detail/special_internal.hpp"

namespace tabulon::detail::special {
namespace {

using internal::inf;
__extension__ typedef unsigned __int128 u128;

}  // namespace

double logFactorial(std::int64_t k) {
  if (k < 0) raise("Tabulon.Special.logFactorial: negative input, got " + std::to_string(k));
  if (k < 2) return 0.0;
  return logGamma(static_cast<double>(k) + 1.0);
}

double choose(std::int64_t n, std::int64_t k) {
  if (k < 0 || k > n) return 0.0;
  const std::int64_t m = std::min(k, n - k);
  // C(n − m + i, i) for i = 1 … m: each partial result is a whole number,
  // exact in integers while it fits 64 bits, then carried on in doubles.
  // It overflows to +∞ before i reaches about 1030, so the loop is short.
  const auto base = static_cast<u128>(n - m);
  u128 r = 1;
  std::int64_t i = 1;
  for (; i <= m; ++i) {
    const u128 next = r * (base + static_cast<u128>(i)) / static_cast<u128>(i);
    if (next > UINT64_MAX) break;
    r = next;
  }
  double c = static_cast<double>(static_cast<std::uint64_t>(r));
  for (; i <= m && c != inf; ++i) {
    c = c * static_cast<double>(n - m + i) / static_cast<double>(i);
  }
  return c;
}

double logChoose(std::int64_t n, std::int64_t k) {
  if (k < 0 || k > n) return -inf;
  const std::int64_t m = std::min(k, n - k);
  if (m == 0) return 0.0;
  if (m < 30) {
    const double c = choose(n, m);
    if (c != inf) return std::log(c);
  }
  return -std::log1p(static_cast<double>(n)) -
         logBeta(static_cast<double>(n - m) + 1.0, static_cast<double>(m) + 1.0);
}

}  // namespace tabulon::detail::special
