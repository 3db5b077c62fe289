#pragma once

// The generator interface through which every sampler of the library draws,
// and the few uniform draws the samplers share. The caller owns the
// generator; a draw advances it and keeps no reference to it.

#include <concepts>  // std::same_as
#include <cstdint>   // std::uint32_t, std::uint64_t, std::int64_t

#include "tabulon/detail/math.hpp"

namespace tabulon::random {

/// Any generator that yields uniform 32- and 64-bit words.
template <class G>
concept StatefulGen = requires(G& g) {
  { g.uniformWord32() } -> std::same_as<std::uint32_t>;
  { g.uniformWord64() } -> std::same_as<std::uint64_t>;
};

/// w / 2^64 in [0, 1]: w converted to the nearest double first, so every
/// word from 2^64 − 1024 up gives exactly 1.
constexpr double wordToUnitClosed(std::uint64_t w) noexcept {
  return static_cast<double>(w) / 18446744073709551616.0;
}

/// w / 2^64 + 2^−65 in (0, 1]: never 0, so its logarithm is finite.
constexpr double wordToUnitPositive(std::uint64_t w) noexcept {
  return static_cast<double>(w) / 18446744073709551616.0 + 2.710505431213761e-20;
}

/// A uniform integer of the inclusive range [min(lo, hi), max(lo, hi)].
///
/// Division into equal buckets with rejection: the 2^64 words are cut into
/// r = b − a + 1 buckets of (2^64 − 1) div r words each, words beyond the
/// last whole bucket are redrawn, and the bucket index is the result. The
/// arithmetic is unsigned, so b − a + 1 never overflows; the whole 64-bit
/// range takes one word as it is.
template <StatefulGen G>
std::int64_t uniformR(std::int64_t lo, std::int64_t hi, G& g) {
  const std::int64_t a = lo < hi ? lo : hi;
  const std::int64_t b = lo < hi ? hi : lo;
  const std::uint64_t d = static_cast<std::uint64_t>(b) - static_cast<std::uint64_t>(a);
  if (d == UINT64_MAX) return static_cast<std::int64_t>(g.uniformWord64());
  const std::uint64_t r = d + 1;
  const std::uint64_t buckets = UINT64_MAX / r;
  const std::uint64_t limit = buckets * r;
  std::uint64_t x = g.uniformWord64();
  while (x >= limit) x = g.uniformWord64();
  // Two's complement wrap-around: a + index always lies in [a, b].
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + x / buckets);
}

/// A uniform double of [a, b] (b ≥ a is not required). Draws nothing when
/// a = b or a bound is infinite; otherwise one 64-bit word.
template <StatefulGen G>
double uniformDoubleR(double a, double b, G& g) {
  if (a == b) return a;
  if (tabulon::detail::math::isinf(a) || tabulon::detail::math::isinf(b)) return a + b;
  const std::uint64_t w = g.uniformWord64();
  const double d = b - a;
  if (tabulon::detail::math::isfinite(d)) {
    // Each end is reached from its own side, so no rounding leaves [a, b]
    // by more than the rounding of one product.
    const double f = wordToUnitClosed(w & 0x7fffffffffffffffULL);
    return (w >> 63) != 0 ? a + f * d : b - f * d;
  }
  const double f = wordToUnitClosed(w);
  double x = f * a + (1.0 - f) * b;
  const double lo = a < b ? a : b;
  const double hi = a < b ? b : a;
  if (x < lo) x = lo;
  if (x > hi) x = hi;
  return x;
}

}  // namespace tabulon::random
