#pragma once

// Exact Mann–Whitney counts, and how far the count table's sums of doubles
// can lie from them.
//
// F(N, k, u) is the number of partitions of the numbers 0 … u into at most k
// parts of at most N − k each (a part per group member: the others ranked
// below it). Below 2^53 the table's sums of doubles are these integers
// exactly, so there any exact method forms the table's counts; the one here
// takes min(k, N − k) passes over u = 0 … cap, each within the support of
// its box, where the table's grid of cells takes some
// k·min(N − k, cap)·cap/3 additions.

#include <gmp.h>

#include <array>     // std::array
#include <cstddef>   // std::size_t
#include <cstdint>   // std::int64_t, std::uint64_t
#include <new>       // std::bad_alloc
#include <optional>  // std::optional
#include <span>      // std::span
#include <string>    // std::string
#include <vector>    // std::vector

namespace tabulon::test::mann_whitney_u::exact {

__extension__ typedef __int128 i128;

constexpr double exact_below = 0x1p53;

/// A working set larger than the machine's memory, which could not be had
/// (and which an optimistic allocator might grant, only for the process to
/// be killed when it is used).
class BeyondMemory : public std::bad_alloc {
 public:
  BeyondMemory(double bytes, const std::string& where);
  const char* what() const noexcept override { return m_what.c_str(); }
  double bytes() const { return m_bytes; }

 private:
  double m_bytes;
  std::string m_what;
};

/// Raises BeyondMemory for more bytes than the machine's memory.
void within_memory(double bytes);

/// The bytes that Exact(k, rest, cap, width) takes.
double exact_bytes(std::int64_t k, std::int64_t rest, std::int64_t cap, std::size_t width);

/// t = f·2^e with f in [1/2, 1): a level of counts, which may lie beyond the
/// doubles' range.
struct Level {
  double f;
  std::int64_t e;
};

Level level_of(double t);

/// C(N, n)·p, C formed by the products that `choose` forms and the product
/// rounded once, as doubles would with an exponent without bound; p > 0.
Level scaled_level(std::int64_t N, std::int64_t n, double p);

/// Whether t > 1.
bool above_one(Level t);

/// The leading 64 bits of a count and its bit length: the whole count when
/// that is at most 64.
struct Lead {
  std::uint64_t top;
  std::int64_t bits;
};

Lead lead_of(std::span<const mp_limb_t> e);

/// The counts F(N, k, u), u = 0 … cap, as integers of `width` 64-bit words
/// each (least significant first), for k and rest = N − k of at least 1.
class Exact {
 public:
  Exact(std::int64_t k, std::int64_t rest, std::int64_t cap, std::size_t width);

  std::size_t width() const { return m_width; }

  /// One past the last exact count; F(N, k, end()), when end() ≤ cap, is at
  /// least 2^(64·width).
  std::int64_t end() const { return m_end; }

  std::span<const mp_limb_t> count(std::int64_t u) const {
    return {m_words.data() + static_cast<std::size_t>(u) * m_width, m_width};
  }

  /// The first u with F(N, k, u) ≥ 2^53, or end().
  std::int64_t exact_end() const;

 private:
  mp_limb_t* at(std::int64_t s) { return m_words.data() + static_cast<std::size_t>(s) * m_width; }
  void halves(std::int64_t parts, std::int64_t side, std::int64_t cap);
  void passes(std::int64_t parts, std::int64_t side, std::int64_t cap);

  std::size_t m_width;
  std::int64_t m_end;
  std::vector<mp_limb_t> m_words;
};

/// How far, relatively, t = C(k + rest, k)·p (C by `choose`'s products, t
/// rounded once) and the table's counts near C can lie from the exact
/// values, at most (k ≤ rest).
double top_rounding(std::int64_t k, std::int64_t rest);

/// The largest u below k·rest whose exact count F(k + rest, k, u) lies
/// below the exact C(k + rest, k)·p, for 0 < p < 1 and k ≤ rest; nothing
/// when none does.
/// It is found in the lower tail: C − F(u) = F(k·rest − 1 − u).
std::optional<std::int64_t> below_exact_level(std::int64_t k, std::int64_t rest, double p);

/// F(R + 2, 2, u) exactly.
i128 pair_exact(std::int64_t R, std::int64_t u);

/// The exact count as its two 64-bit words.
std::array<mp_limb_t, 2> words_of(i128 x);

/// The table's F(R + 2, 2, u), 0 ≤ u ≤ 2R, as its sums of doubles form it:
/// a chain of additions that starts at `start` and adds u − r + 1 for r from
/// `r` on, `additions` of them (at most min(u, 2R − u)/2 + 1).
struct PairChain {
  double start;
  std::int64_t r;
  std::int64_t additions;

  PairChain(std::int64_t R, std::int64_t u);
};

double pair_summed(std::int64_t R, std::int64_t u);

/// pair_summed for u = from … from + 15 (those past 2R are not formed),
/// with 2R < 2^53, the chains added side by side.
constexpr int pair_lanes = 16;
void pair_summed(std::int64_t R, std::int64_t from, std::array<double, pair_lanes>& out);

/// How far, relatively, a sum of nonnegative terms lies from its exact value
/// when each term and each partial sum is within `roundings` roundings of
/// its own (at most (1 + 2^-53)^roundings − 1); +∞ where that says nothing.
double within(double roundings);

/// How far, relatively, the table's F(N, k, u) (k ≤ N − k = rest) can lie
/// from the exact count.
double margin(std::int64_t k, std::int64_t rest, std::int64_t u);

enum class Reach { below, above, unsure };

/// Whether the table's count, F, reaches t > 1, from the lead of the exact
/// count E when F lies within relative c of E (c = 0: whether E does).
Reach reach(Lead e, Level t, double c);

/// Whether the exact count E is at least t > 1.
bool exact_at_least(std::span<const mp_limb_t> e, Level t);

}  // namespace tabulon::test::mann_whitney_u::exact
