#pragma once

// The generator interface through which every sampler of the library draws,
// the few uniform draws the samplers share, and the multiply-with-carry
// generator `Gen` of resampling. The caller owns the generator; a draw
// advances it and keeps no reference to it.

#include <array>     // std::array
#include <concepts>  // std::same_as
#include <cstddef>   // std::size_t
#include <cstdint>   // std::uint32_t, std::uint64_t, std::int64_t
#include <span>      // std::span

#include "tabulon/detail/math.hpp"

namespace tabulon::random {

/// @addtogroup random
/// @{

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

/// A uniform integer of an inclusive range, its constants worked out once so
/// that many draws from the same range (a resample's indices) share them.
///
/// Division into equal buckets with rejection: the 2^64 words are cut into
/// r = b − a + 1 buckets of (2^64 − 1) div r words each, words beyond the
/// last whole bucket are redrawn (no bound on the redraws), and the bucket
/// index is the result. The arithmetic is unsigned, so b − a + 1 never
/// overflows; the whole 64-bit range takes one word as it is.
class UniformRange {
 public:
  /// The range [min(lo, hi), max(lo, hi)].
  constexpr UniformRange(std::int64_t lo, std::int64_t hi) noexcept
      : m_a(static_cast<std::uint64_t>(lo < hi ? lo : hi)) {
    const std::uint64_t b = static_cast<std::uint64_t>(lo < hi ? hi : lo);
    const std::uint64_t d = b - m_a;
    if (d != UINT64_MAX) {
      m_buckets = UINT64_MAX / (d + 1);
      m_limit = m_buckets * (d + 1);
    }
  }

  /// One draw: one 64-bit word, and one more for every word redrawn.
  template <StatefulGen G>
  std::int64_t operator()(G& g) const {
    if (m_buckets == 0) return static_cast<std::int64_t>(g.uniformWord64());
    std::uint64_t x = g.uniformWord64();
    while (x >= m_limit) x = g.uniformWord64();
    // Two's complement wrap-around: a + index always lies in [a, b].
    return static_cast<std::int64_t>(m_a + x / m_buckets);
  }

 private:
  std::uint64_t m_a;
  std::uint64_t m_buckets = 0;  // 0: the whole 64-bit range
  std::uint64_t m_limit = 0;
};

/// A uniform integer of the inclusive range [min(lo, hi), max(lo, hi)]: one
/// draw of `UniformRange(lo, hi)`.
template <StatefulGen G>
std::int64_t uniformR(std::int64_t lo, std::int64_t hi, G& g) {
  return UniformRange(lo, hi)(g);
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

/// Marsaglia's multiply-with-carry generator with a lag of 256 words, the
/// generator of resampling and of bootstrap regression. Its whole state is
/// 258 unsigned 32-bit words: the lag table (words 0 to 255), the index of the
/// table word used by the latest step (word 256; only its low 8 bits count)
/// and the carry (word 257). Every state is valid, so a saved state can be
/// restored as it is. Copying a generator copies its state; draws advance it
/// in place, without locking: one thread at a time.
class Gen {
 public:
  /// The number of state words.
  static constexpr std::size_t stateSize = 258;
  /// The multiplier of every step (0x5BCF5AB2).
  static constexpr std::uint64_t multiplier = 1540315826;

  /// The generator in the given state (as `words()` gives it).
  explicit constexpr Gen(const std::array<std::uint32_t, stateSize>& words) noexcept
      : m_words(words) {}

  /// One step: the next table word q[i], i = index + 1 mod 256, becomes the
  /// low half of t = multiplier·q[i] + carry plus its high half c (mod 2^32),
  /// one more when that wraps below c, in which case the carry c grows by
  /// one too. Yields the new table word.
  constexpr std::uint32_t uniformWord32() noexcept {
    const std::uint32_t i = (m_words[256] + 1) & 255u;
    const std::uint64_t t = multiplier * m_words[i] + m_words[257];
    std::uint32_t c = static_cast<std::uint32_t>(t >> 32);
    std::uint32_t x = static_cast<std::uint32_t>(t) + c;
    if (x < c) {
      ++x;
      ++c;
    }
    m_words[i] = x;
    m_words[256] = i;
    m_words[257] = c;
    return x;
  }

  /// Two steps; the first step's word is the high half.
  constexpr std::uint64_t uniformWord64() noexcept {
    const std::uint64_t hi = uniformWord32();
    return (hi << 32) | uniformWord32();
  }

  /// The 258 state words: lag table, index, carry.
  constexpr std::span<const std::uint32_t, stateSize> words() const noexcept { return m_words; }

  /// Equal when all 258 words are equal.
  friend constexpr bool operator==(const Gen&, const Gen&) = default;

 private:
  std::array<std::uint32_t, stateSize> m_words;
};

static_assert(StatefulGen<Gen>);

/// A new generator seeded with 256 words: the seed is the lag table, the
/// index is 255 and the carry 362436 (0x587C4), so the first step uses seed
/// word 0. Draws nothing.
constexpr Gen initialize(std::span<const std::uint32_t, 256> seed) noexcept {
  std::array<std::uint32_t, Gen::stateSize> words{};
  for (std::size_t i = 0; i < 256; ++i) words[i] = seed[i];
  words[256] = 255;
  words[257] = 362436;
  return Gen(words);
}

/// @}

}  // namespace tabulon::random
