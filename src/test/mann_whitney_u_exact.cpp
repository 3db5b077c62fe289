#include "test/mann_whitney_u_exact.hpp"

#include <unistd.h>  // sysconf

#include <algorithm>  // std::any_of, std::max, std::min, std::ranges::partition_point
#include <bit>        // std::countl_zero
#include <cmath>      // std::ceil, std::frexp, std::isinf, std::ldexp
#include <limits>     // std::numeric_limits
#include <new>        // std::bad_alloc
#include <ranges>     // std::views::iota

#include "detail/special.hpp"

namespace tabulon::test::mann_whitney_u::exact {

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr mp_limb_t exact_word_below = mp_limb_t{1} << 53;

}  // namespace

void within_memory(double bytes) {
  static const double memory = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size)
                                 : std::numeric_limits<double>::infinity();
  }();
  if (bytes > memory) throw std::bad_alloc();
}

// The running sums of the coefficients of the Gaussian binomial
// Π_{i=1…k} (1 − q^(N−k+i))/(1 − q^i), each factor applied in place, the
// division first (walking up: a[s] += a[s − i]) and the product after
// (walking down: a[s] −= a[s − (N − k + i)]). Every value held at s on the
// way counts a share of what F(N, k, s) counts, so it lies in
// [0, F(N, k, s)]: a sum that carries out of the top word at s shows
// F(N, k, s) ≥ 2^(64·width), and every value below s is exact. Nothing
// below such an s is ever subtracted from, so no difference borrows.
Exact::Exact(std::int64_t k, std::int64_t rest, std::int64_t cap, std::size_t width)
    : m_width(width), m_end(cap + 1) {
  const std::int64_t parts = std::min(k, rest);
  const std::int64_t side = std::max(k, rest);
  within_memory(8.0 * static_cast<double>(width) * (static_cast<double>(cap) + 1.0));
  m_words.assign(static_cast<std::size_t>(m_end) * width, 0);
  m_words[0] = 1;
  for (std::int64_t i = 1; i <= parts && i < m_end; ++i) {
    for (std::int64_t s = i; s < m_end; ++s) {
      if (add(s, s - i)) m_end = s;
    }
    for (std::int64_t s = m_end - 1; s >= side + i; --s) subtract(s, s - side - i);
  }
  for (std::int64_t s = 1; s < m_end; ++s) {
    if (add(s, s - 1)) m_end = s;
  }
}

std::int64_t Exact::exact_end() const {
  const auto beyond = [this](std::int64_t u) {
    const auto c = count(u);
    return c[0] >= exact_word_below ||
           std::any_of(c.begin() + 1, c.end(), [](mp_limb_t w) { return w != 0; });
  };
  return *std::ranges::partition_point(std::views::iota(std::int64_t{0}, m_end),
                                       [&](std::int64_t u) { return !beyond(u); });
}

// a[s] += a[from]; true when it carries out of the top word.
bool Exact::add(std::int64_t s, std::int64_t from) {
  if (m_width == 1) return __builtin_add_overflow(*at(s), *at(from), at(s));
  return mpn_add_n(at(s), at(s), at(from), static_cast<mp_size_t>(m_width)) != 0;
}

// a[s] −= a[from].
void Exact::subtract(std::int64_t s, std::int64_t from) {
  if (m_width == 1) {
    *at(s) -= *at(from);
  } else {
    mpn_sub_n(at(s), at(s), at(from), static_cast<mp_size_t>(m_width));
  }
}

// Partitions of 0 … u into at most two parts of at most R each, by
// inclusion and exclusion from the unbounded ones, whose running sum up to
// v = 2a + b (b = 0, 1) is (a + 1)(a + b + 1).
i128 pair_exact(std::int64_t R, std::int64_t u) {
  const auto upto = [](i128 v) { return v < 0 ? i128{0} : (v / 2 + 1) * (v / 2 + v % 2 + 1); };
  const i128 x = u;
  return upto(x) - upto(x - R - 1) - upto(x - R - 2) + upto(x - 2 * i128{R} - 3);
}

// Cell (2, r) at u is cell (2, r − 1) at u plus cell (1, r) at u − r, for r
// down to the first cell whose largest U, 2r, reaches u; below it the cell
// is read past its end, as C(r + 1, 2). So the count is a chain of
// additions, from that value on, of u − r + 1 for r = first … min(R, u).
PairChain::PairChain(std::int64_t R, std::int64_t u) {
  const std::int64_t first = std::max<std::int64_t>(1, (u + 1) / 2);
  start =
      first == 1 ? static_cast<double>(u) + 1.0 : tabulon::detail::special::choose(first + 1, 2);
  r = std::max<std::int64_t>(first, 2);
  additions = std::max<std::int64_t>(0, std::min(R, u) - r + 1);
}

double pair_summed(std::int64_t R, std::int64_t u) {
  const PairChain c(R, u);
  double s = c.start;
  for (std::int64_t r = c.r; r < c.r + c.additions; ++r) s += static_cast<double>(u - r) + 1.0;
  return s;
}

// With 2R < 2^53 the terms are whole numbers that step down by 1 exactly.
// The chains go side by side since each must be added in order, and one
// alone leaves the adder idle.
void pair_summed(std::int64_t R, std::int64_t from, std::array<double, pair_lanes>& out) {
  std::array<double, pair_lanes> term{};  // u − r + 1, for the next r
  std::array<std::int64_t, pair_lanes> length{};
  std::int64_t common = std::numeric_limits<std::int64_t>::max();
  for (int l = 0; l < pair_lanes; ++l) {
    const std::int64_t u = std::min(from + l, 2 * R);
    const PairChain c(R, u);
    out[l] = c.start;
    term[l] = static_cast<double>(u - c.r) + 1.0;
    length[l] = c.additions;
    common = std::min(common, length[l]);
  }
  for (std::int64_t i = 0; i < common; ++i) {
    for (int l = 0; l < pair_lanes; ++l) {
      out[l] += term[l];
      term[l] -= 1.0;
    }
  }
  for (int l = 0; l < pair_lanes; ++l) {
    for (std::int64_t i = common; i < length[l]; ++i) {
      out[l] += term[l];
      term[l] -= 1.0;
    }
  }
}

std::array<mp_limb_t, 2> words_of(i128 x) {
  const auto v = static_cast<u128>(x);
  return {static_cast<mp_limb_t>(v), static_cast<mp_limb_t>(v >> 64)};
}

double within(double roundings) {
  const double e = roundings * 0x1p-53;
  return e < 0.25 ? e / (1.0 - e) : std::numeric_limits<double>::infinity();
}

// The table's sums take at most k + min(N − k, u) steps down the grid,
// from leaves that are u + 1 (within 2 roundings) or, read past a cell's
// end, `choose` (within 2·min(k, N − k) + 1).
double margin(std::int64_t k, std::int64_t rest, std::int64_t u) {
  return within(static_cast<double>(k) + static_cast<double>(std::min(rest, u)) +
                2.0 * static_cast<double>(std::min(k, rest)) + 3.0);
}

// Below 2^53 F is E. Beyond, F is at least 2^53 (each of its sums rounds a
// value at least that, or is exact), which reaches every t up to 2^53. For a larger t
// (+∞ where C(N, n) overflowed: F reaches it where its sums overflow, at
// 2^1024·(1 − 2^-54) and beyond) only a count farther than c from t
// decides.
Reach reach(std::span<const mp_limb_t> e, double t, double c) {
  std::size_t n = e.size();
  while (n > 0 && e[n - 1] == 0) --n;
  if (n == 0 || (n == 1 && e[0] < exact_word_below)) {
    return (n == 0 ? 0.0 : static_cast<double>(e[0])) >= t ? Reach::above : Reach::below;
  }
  if (t <= exact_below) return Reach::above;
  if (!(c < 0.25)) return Reach::unsure;
  // E = f·2^bits within 2^-52, f in [1/2, 1]; t = ft·2^et.
  const mp_limb_t hi = e[n - 1];
  const int lead = std::countl_zero(hi);
  const mp_limb_t lo = n >= 2 ? e[n - 2] : 0;
  const mp_limb_t top = lead == 0 ? hi : (hi << lead) | (lo >> (64 - lead));
  const double f = std::ldexp(static_cast<double>(top), -64);
  const std::int64_t bits = 64 * static_cast<std::int64_t>(n) - lead;
  int et = 1024;
  const double ft = std::isinf(t) ? 1.0 - 0x1p-54 : std::frexp(t, &et);
  // x·2^bits ≥ ft·2^et; a difference of two binades or more decides alone.
  const auto at_least = [&](double x) {
    const std::int64_t d = bits - et;
    return d >= 2 || (d > -2 && std::ldexp(x, static_cast<int>(d)) >= ft);
  };
  const double slack = c + 0x1p-50;
  if (at_least(f * (1.0 - slack))) return Reach::above;
  if (!at_least(f * (1.0 + slack))) return Reach::below;
  return Reach::unsure;
}

bool exact_at_least(std::span<const mp_limb_t> e, double t) {
  // t = whole·2^shift, exactly, or ⌈t⌉ below 2^53.
  std::uint64_t whole = (std::uint64_t{1} << 54) - 1;
  int shift = 970;
  if (!std::isinf(t)) {
    int exp = 0;
    const double f = std::frexp(t, &exp);
    shift = std::max(0, exp - 53);
    whole = static_cast<std::uint64_t>(shift == 0 ? std::ceil(t) : std::ldexp(f, 53));
  }
  std::array<mp_limb_t, 18> w{};
  const auto at = static_cast<std::size_t>(shift / 64);
  w[at] = whole << (shift % 64);
  if (shift % 64 != 0) w[at + 1] = whole >> (64 - shift % 64);
  for (std::size_t i = std::max(e.size(), w.size()); i-- > 0;) {
    const mp_limb_t a = i < e.size() ? e[i] : 0;
    const mp_limb_t b = i < w.size() ? w[i] : 0;
    if (a != b) return a > b;
  }
  return true;
}

}  // namespace tabulon::test::mann_whitney_u::exact
