#include "test/mann_whitney_u_exact.hpp"

#include <unistd.h>  // sysconf

#include <algorithm>  // std::any_of, std::max, std::min, std::ranges::partition_point
#include <bit>        // std::countl_zero
#include <cmath>      // std::ceil, std::fabs, std::frexp, std::ldexp, std::log1p, std::sqrt
#include <cstdio>     // std::snprintf
#include <cstring>    // std::memcpy
#include <limits>     // std::numeric_limits
#include <numbers>    // std::numbers::ln2, std::numbers::pi
#include <ranges>     // std::views::iota
#include <string>     // std::string

#include "detail/special.hpp"

namespace tabulon::test::mann_whitney_u::exact {

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr mp_limb_t exact_word_below = mp_limb_t{1} << 53;

// An integer freed when its scope ends, also by an exception.
class Integer {
 public:
  Integer() { mpz_init(m_z); }
  ~Integer() { mpz_clear(m_z); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  operator mpz_ptr() { return m_z; }

 private:
  mpz_t m_z;
};

}  // namespace

void within_memory(double bytes) {
  static const double memory = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size)
                                 : std::numeric_limits<double>::infinity();
  }();
  if (bytes > memory) throw BeyondMemory(bytes, "Tabulon.Test.MannWhitneyU");
}

double exact_bytes(std::int64_t k, std::int64_t rest, std::int64_t cap, std::size_t width) {
  const bool ring = std::max(k, rest) + std::min(k, rest) + 1 <= cap / 4;
  return 8.0 * static_cast<double>(width) * (static_cast<double>(cap) + 2.0) * (ring ? 1.25 : 1.0) +
         (ring ? 4.0 * static_cast<double>(cap) : 0.0);
}

BeyondMemory::BeyondMemory(double bytes, const std::string& where) : m_bytes(bytes) {
  char gb[32];
  std::snprintf(gb, sizeof gb, "%.3g", bytes / 1e9);
  m_what = where + ": the counts need " + gb + " GB, more than the machine's memory";
}

Level level_of(double t) {
  int e = 0;
  const double f = std::frexp(t, &e);
  return {f, e};
}

Level scaled_level(std::int64_t N, std::int64_t n, double p) {
  const auto c = tabulon::detail::special::chooseScaled(N, n);
  const Level cl = level_of(c.c);
  const Level pl = level_of(p);
  const Level t = level_of(cl.f * pl.f);
  return {t.f, t.e + cl.e + pl.e + c.scale};
}

bool above_one(Level t) { return t.e > 1 || (t.e == 1 && t.f > 0.5); }

Lead lead_of(std::span<const mp_limb_t> e) {
  std::size_t n = e.size();
  while (n > 0 && e[n - 1] == 0) --n;
  if (n == 0) return {0, 0};
  const mp_limb_t hi = e[n - 1];
  const int lead = std::countl_zero(hi);
  const mp_limb_t lo = n >= 2 ? e[n - 2] : 0;
  const std::int64_t bits = 64 * static_cast<std::int64_t>(n) - lead;
  if (bits <= 64) return {hi, bits};
  return {lead == 0 ? hi : (hi << lead) | (lo >> (64 - lead)), bits};
}

// The box counts b_i(s), partitions of s into at most i parts of at most
// `side`, for i = 1 … parts, from the Gaussian binomial's factors:
// b_i(1 − q^i) = b_(i−1)(1 − q^(side + i)), so that
// b_i(s) = b_(i−1)(s) − b_(i−1)(s − side − i) + b_i(s − i),
// formed in place for s rising, the values of b_(i−1) it overwrites kept in
// a ring until s − side − i passes them. b_i is symmetric about i·side/2, so
// each pass stops there; b_(i−1) above its own middle is read from the ring
// at its mirror image, and the last pass is mirrored once it is done.
//
// Each b_i(s) lies in [0, b_parts(s)], below both C(side + i, i) and the
// number of partitions of s, p(s) < exp(π·√(2s/3)), and is formed modulo
// 2^(64·w) with w words enough for those bounds: that gives every value
// exactly, whatever the differences on the way, and a value at s reads only
// values below it. The running sums F(s) = F(s − 1) + b_parts(s) come last;
// since b_parts(s) ≤ F(s − 1) (take a partition's smallest part away), every
// b_i(s) is exact while F(s − 1) fits `width` words, and the first F that
// does not carries out of the top word.
Exact::Exact(std::int64_t k, std::int64_t rest, std::int64_t cap, std::size_t width)
    : m_width(width), m_end(cap + 1) {
  const std::int64_t parts = std::min(k, rest);
  const std::int64_t side = std::max(k, rest);
  // The ring and the bounds of the halves pay where the ring is short beside
  // the counts; a group of a few beside many takes its few passes whole.
  const bool ring = side + parts + 1 <= cap / 4;
  within_memory(exact_bytes(k, rest, cap, width));
  m_words.assign(static_cast<std::size_t>(m_end) * m_width, 0);
  m_words[0] = 1;
  if (ring) {
    halves(parts, side, cap);
  } else {
    passes(parts, side, cap);
  }
  const auto words = static_cast<mp_size_t>(m_width);
  for (std::int64_t s = 1; s < m_end; ++s) {
    if (mpn_add_n(at(s), at(s), at(s - 1), words) != 0) m_end = s;
  }
}

void Exact::halves(std::int64_t parts, std::int64_t side, std::int64_t cap) {
  const std::size_t width = m_width;
  const std::int64_t slots = side + parts + 1;
  std::vector<mp_limb_t> old(static_cast<std::size_t>(slots) * width, 0);
  const auto slot = [&](std::int64_t r) {
    return old.data() + static_cast<std::size_t>(r) * width;
  };
  // r + 1 and r − 1 modulo slots.
  const auto up = [slots](std::int64_t& r) { r = r + 1 == slots ? 0 : r + 1; };
  const auto down = [slots](std::int64_t& r) { r = r == 0 ? slots - 1 : r - 1; };
  // The words that p(s) needs, at most `width`.
  std::vector<std::uint32_t> fits(static_cast<std::size_t>(m_end));
  for (std::int64_t s = 0; s < m_end; ++s) {
    const double bits =
        std::numbers::pi * std::sqrt(2.0 * static_cast<double>(s) / 3.0) / std::numbers::ln2 + 2.0;
    fits[static_cast<std::size_t>(s)] =
        static_cast<std::uint32_t>(std::min(static_cast<double>(width), bits / 64.0 + 1.0));
  }
  mpz_t box;  // C(side + i, i)
  mpz_init_set_ui(box, 1);
  // Past i = cap a pass changes no count up to cap.
  const std::int64_t last = std::min(parts, cap);
  for (std::int64_t i = 1; i <= last; ++i) {
    mpz_mul_ui(box, box, static_cast<unsigned long>(side + i));
    mpz_divexact_ui(box, box, static_cast<unsigned long>(i));
    const auto wi = static_cast<mp_size_t>(std::min(width, mpz_size(box)));
    const auto w = [&](std::int64_t x) {
      return std::min<mp_size_t>(wi, fits[static_cast<std::size_t>(x)]);
    };
    const std::int64_t before = (i - 1) * side;  // the top of b_(i−1)
    const std::int64_t half = std::min(cap, i * side / 2);
    const std::int64_t shift = side + i;
    // The slots of s, s − shift and before − s.
    std::int64_t put = 0;
    std::int64_t get = (slots - shift % slots) % slots;
    std::int64_t mirror = before % slots;
    for (std::int64_t s = 0; s <= half; ++s, up(put), up(get), down(mirror)) {
      mp_limb_t* x = at(s);
      const mp_size_t ws = w(s);
      if (s > before / 2 && s <= before) {
        std::memcpy(x, slot(mirror), static_cast<std::size_t>(w(before - s)) * 8);
      }
      std::memcpy(slot(put), x, static_cast<std::size_t>(ws) * 8);
      if (s >= shift) mpn_sub(x, x, ws, slot(get), w(s - shift));
      if (s >= i) mpn_add(x, x, ws, at(s - i), w(s - i));
    }
  }
  mpz_clear(box);
  const std::int64_t top = last * side;
  for (std::int64_t s = last * side / 2 + 1; s <= std::min(cap, top); ++s) {
    std::memcpy(at(s), at(top - s), width * 8);
  }
}

// The same counts by two passes over each box's support, in place: the
// division by 1 − q^i rising, the product by 1 − q^(side + i) falling. The
// counts between them are not box counts and need not fit C(side + i, i),
// so all of a pass is formed modulo one 2^(64·w).
void Exact::passes(std::int64_t parts, std::int64_t side, std::int64_t cap) {
  mpz_t box;  // C(side + i, i)
  mpz_init_set_ui(box, 1);
  for (std::int64_t i = 1; i <= std::min(parts, cap); ++i) {
    mpz_mul_ui(box, box, static_cast<unsigned long>(side + i));
    mpz_divexact_ui(box, box, static_cast<unsigned long>(i));
    const auto w = static_cast<mp_size_t>(std::min(m_width, mpz_size(box)));
    const std::int64_t top = std::min(cap, i * side);
    for (std::int64_t s = i; s <= top; ++s) mpn_add_n(at(s), at(s), at(s - i), w);
    for (std::int64_t s = top; s >= side + i; --s) mpn_sub_n(at(s), at(s), at(s - side - i), w);
  }
  mpz_clear(box);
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

double top_rounding(std::int64_t k, std::int64_t rest) {
  // C(N, k) and t rounded, and for a group of one u + 1 too.
  if (k == 1) return within(3.0);
  // A chain of at most rest/2 + 1 additions from a leaf within 3, as
  // pair_critical bounds it.
  if (k == 2) return within(static_cast<double>(rest) / 2.0 + 9.0);
  // `choose`'s products: the integer rounded, then two roundings a step.
  return margin(k, rest, rest) + within(2.0 * static_cast<double>(k) + 2.0);
}

namespace {

// Refuses, before C is formed, sizes whose tail up to the first count past
// C·(1 − p) needs more than the machine's memory. That count is at most
// C(v + k, k) (the partitions of at most v into at most k parts, as
// multisets of k parts from 0 … v), which bounds v from below; the words
// come from a lower bound of log2(C·(1 − p)).
void refuse_beyond_memory(std::int64_t k, std::int64_t rest, double p) {
  namespace special = tabulon::detail::special;
  const double level = special::logChoose(k + rest, k) + std::log1p(-p);
  const double low = level - (std::fabs(level) * 0x1p-30 + 1.0);
  const std::int64_t mn = k * rest;
  const std::int64_t v = *std::ranges::partition_point(
      std::views::iota(std::int64_t{0}, mn),
      [&](std::int64_t u) { return special::logChoose(u + k, k) < low; });
  const double bits = low / std::numbers::ln2;
  const auto width =
      static_cast<std::size_t>(bits > 0.0 ? static_cast<std::int64_t>(bits) / 64 + 1 : 1);
  within_memory(exact_bytes(k, rest, std::max(v, std::min<std::int64_t>(64, mn - 1)), width));
}

}  // namespace

// With p = M/2^s, F(u) < C·p exactly is C·(2^s − M) < (C − F(u))·2^s =
// F(k·rest − 1 − u)·2^s, so the first v with F(v)·2^s > C·(2^s − M) gives
// u = k·rest − 1 − v. Groups of one and two take their closed forms; larger
// ones form the lower tail up to v over a growing range, in words enough
// for C·(1 − p).
std::optional<std::int64_t> below_exact_level(std::int64_t k, std::int64_t rest, double p) {
  const std::int64_t mn = k * rest;
  int e = 0;
  const double f = std::frexp(p, &e);
  const auto s = static_cast<mp_bitcnt_t>(53 - e);
  const auto M = static_cast<unsigned long>(std::ldexp(f, 53));
  if (k >= 3) refuse_beyond_memory(k, rest, p);
  Integer level;  // C·(2^s − M)
  Integer scaled;
  mpz_bin_uiui(scaled, static_cast<unsigned long>(k + rest), static_cast<unsigned long>(k));
  mpz_set_ui(level, 1);
  mpz_mul_2exp(level, level, s);
  mpz_sub_ui(level, level, M);
  mpz_mul(level, level, scaled);
  const auto above = [&](std::span<const mp_limb_t> c) {
    mpz_t x;
    mpz_roinit_n(x, c.data(), static_cast<mp_size_t>(c.size()));
    mpz_mul_2exp(scaled, x, s);
    return mpz_cmp(scaled, level) > 0;
  };
  const auto first_above = [&](std::int64_t end, auto count) {
    return *std::ranges::partition_point(std::views::iota(std::int64_t{0}, end),
                                         [&](std::int64_t v) { return !above(count(v)); });
  };
  std::int64_t v = mn;
  if (k <= 2) {
    v = first_above(
        mn, [&](std::int64_t u) { return words_of(k == 1 ? i128{u} + 1 : pair_exact(rest, u)); });
  } else {
    const auto bits =
        static_cast<std::int64_t>(mpz_sizeinbase(level, 2)) - static_cast<std::int64_t>(s);
    const auto width = static_cast<std::size_t>(std::max<std::int64_t>(0, bits) / 64 + 1);
    for (std::int64_t cap = std::min<std::int64_t>(64, mn - 1);; cap = std::min(2 * cap, mn - 1)) {
      const Exact exact(k, rest, cap, width);
      // F(end()) ≥ 2^(64·width) > C·(1 − p) where end() ≤ cap.
      const std::int64_t first =
          first_above(exact.end(), [&](std::int64_t u) { return exact.count(u); });
      if (first <= cap) {
        v = first;
        break;
      }
      if (cap >= mn - 1) break;
    }
  }
  if (v >= mn) return std::nullopt;
  return mn - 1 - v;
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
// value at least that, or is exact), which reaches every t up to 2^53. For
// a larger t only a count farther than c from t decides.
Reach reach(Lead e, Level t, double c) {
  if (e.bits <= 53) {
    const auto v = static_cast<double>(e.top);
    return t.e <= 53 && v >= std::ldexp(t.f, static_cast<int>(t.e)) ? Reach::above : Reach::below;
  }
  if (t.e <= 53 || (t.e == 54 && t.f == 0.5)) return Reach::above;  // t ≤ 2^53
  if (!(c < 0.25)) return Reach::unsure;
  // E = f·2^bits within 2^-52, f in [1/2, 1].
  const double f = std::ldexp(static_cast<double>(e.top), e.bits > 64 ? -64 : -e.bits);
  // x·2^bits ≥ t.f·2^t.e; a difference of two binades or more decides alone.
  const auto at_least = [&](double x) {
    const std::int64_t d = e.bits - t.e;
    return d >= 2 || (d > -2 && std::ldexp(x, static_cast<int>(d)) >= t.f);
  };
  const double slack = c + 0x1p-50;
  if (at_least(f * (1.0 - slack))) return Reach::above;
  if (!at_least(f * (1.0 + slack))) return Reach::below;
  return Reach::unsure;
}

bool exact_at_least(std::span<const mp_limb_t> e, Level t) {
  // t = whole·2^shift, exactly, or ⌈t⌉ below 2^53.
  const std::int64_t shift = std::max<std::int64_t>(0, t.e - 53);
  const auto whole = static_cast<std::uint64_t>(
      shift == 0 ? std::ceil(std::ldexp(t.f, static_cast<int>(t.e))) : std::ldexp(t.f, 53));
  const auto at = static_cast<std::size_t>(shift / 64);
  std::vector<mp_limb_t> w(at + 2, 0);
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
