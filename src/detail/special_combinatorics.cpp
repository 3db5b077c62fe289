#include "detail/special.hpp"

// Factorials and binomial coefficients.

#include <algorithm>  // std::min
#include <array>      // std::array
#include <atomic>     // std::atomic
#include <cmath>      // std::ldexp, std::log, std::log1p
#include <cstdint>    // std::int64_t, std::uint64_t, UINT64_MAX
#include <string>     // std::to_string

#include "detail/special_internal.hpp"

namespace tabulon::detail::special {
namespace {

using internal::inf;
__extension__ typedef unsigned __int128 u128;

// The coefficients of the rows below cached_rows, kept as first computed:
// the binomial mass forms one per call below 1000 trials, and its products
// take a step per count of the smaller side. An entry is 0 until formed;
// two threads that form it store the same bits.
constexpr std::int64_t cached_rows = 1024;

constexpr std::array<std::int64_t, cached_rows + 1> row_offsets = [] {
  std::array<std::int64_t, cached_rows + 1> o{};
  for (std::int64_t n = 0; n < cached_rows; ++n) o[n + 1] = o[n] + n / 2 + 1;
  return o;
}();

std::atomic<double> cached_coefficients[row_offsets[cached_rows]];

double choose_uncached(std::int64_t n, std::int64_t k) {
  const ScaledChoose s = chooseScaled(n, k);
  if (s.scale == 0) return s.c;
  // Past 2^1024 this is +∞; the scaled products never overflow on the way,
  // so a C just below it stays finite.
  return s.scale > 2048 ? inf : std::ldexp(s.c, static_cast<int>(s.scale));
}

}  // namespace

double logFactorial(std::int64_t k) {
  if (k < 0) raise("Tabulon.Special.logFactorial: negative input, got " + std::to_string(k));
  if (k < 2) return 0.0;
  return logGamma(static_cast<double>(k) + 1.0);
}

ScaledChoose chooseScaled(std::int64_t n, std::int64_t k) {
  if (k < 0 || k > n) return {0.0, 0};
  const std::int64_t m = std::min(k, n - k);
  // C(n − m + i, i) for i = 1 … m: each partial result is a whole number,
  // exact in integers while it fits 64 bits, then carried on in doubles,
  // scaled by powers of two (which round nothing) to stay in range.
  const auto base = static_cast<u128>(n - m);
  u128 r = 1;
  std::int64_t i = 1;
  for (; i <= m; ++i) {
    // The same whole numbers in 64 bits while the product fits: a 128-bit
    // division costs several times more.
    std::uint64_t prod;
    const auto r64 = static_cast<std::uint64_t>(r);
    if (!__builtin_mul_overflow(r64, static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(i),
                                &prod)) {
      r = prod / static_cast<std::uint64_t>(i);
      continue;
    }
    const u128 next = r * (base + static_cast<u128>(i)) / static_cast<u128>(i);
    if (next > UINT64_MAX) break;
    r = next;
  }
  double c = static_cast<double>(static_cast<std::uint64_t>(r));
  std::int64_t scale = 0;
  for (; i <= m; ++i) {
    c = c * static_cast<double>(n - m + i) / static_cast<double>(i);
    if (c > 0x1p960) {
      c = std::ldexp(c, -512);
      scale += 512;
    }
  }
  return {c, scale};
}

double choose(std::int64_t n, std::int64_t k) {
  if (k < 0 || k > n || n >= cached_rows) return choose_uncached(n, k);
  std::atomic<double>& slot = cached_coefficients[row_offsets[n] + std::min(k, n - k)];
  double c = slot.load(std::memory_order_relaxed);
  if (c == 0.0) {
    c = choose_uncached(n, k);
    slot.store(c, std::memory_order_relaxed);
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
