#include "tabulon/test/mann_whitney_u.hpp"

#include <algorithm>  // std::clamp, std::max, std::min, std::ranges::partition_point
#include <array>      // std::array
#include <cmath>      // std::fabs, std::isinf, std::log, std::sqrt
#include <cstddef>    // std::size_t
#include <cstdint>    // std::int64_t
#include <limits>     // std::numeric_limits
#include <map>        // std::map
#include <memory>     // std::shared_ptr, std::make_shared
#include <mutex>      // std::mutex, std::lock_guard
#include <ranges>     // std::views::iota
#include <stdexcept>  // std::length_error, std::out_of_range
#include <string>     // std::to_string
#include <utility>    // std::move, std::pair
#include <vector>     // std::vector

#include "detail/special.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/distribution/normal.hpp"
#include "test/mann_whitney_u_exact.hpp"

namespace tabulon::test::mann_whitney_u {

namespace {

using tabulon::types::mkPValue;
using tabulon::types::PValue;
using types::PositionTest;
using types::TestResult;
namespace special = tabulon::detail::special;
using exact::above_one;
using exact::BeyondMemory;
using exact::Exact;
using exact::exact_at_least;
using exact::i128;
using exact::Lead;
using exact::lead_of;
using exact::Level;
using exact::level_of;
using exact::margin;
using exact::pair_exact;
using exact::pair_lanes;
using exact::pair_summed;
using exact::PairChain;
using exact::Reach;
using exact::reach;
using exact::scaled_level;
using exact::within;
using exact::within_memory;
using exact::words_of;

// A prefix of F(N, k, ·): the counts for u = 0 … size − 1.
using Counts = std::vector<double>;

// The counts of one entry, F(K + R, K, u) for u = 0 … min(cap, K·R), from
// the grid of cells (j, r), 1 ≤ j ≤ K, 1 ≤ r ≤ R, where cell (j, r) is the
// entry (j + r, j): a group of j among j + r positions, r of them others. A
// cell is u + 1 when j = 1 or r = 1; otherwise its count at u is that of
// (j, r − 1) at u (mList), plus that of (j − 1, r) at u − r when u ≥ r
// (predmList: the group holds the highest position, above all r others).
// A cell read past its largest U, j·r, gives C(j + r, j).
//
// Each step up in j shifts the index by at least r, so the answer's counts
// up to cap read cell (j, r) up to cap − (K − j)·r at most: only that
// prefix of a cell is formed, and no cell where it is negative (j < K − cap
// among them). Past r = cap the cells (K, r) no longer change below cap, so
// the sweep stops there. The live cells are held along the shorter side of
// the grid, each overwritten as the sweep moves along the longer side: the
// memory is that of one line of cells. Every count is the same sum of the
// same two doubles as in any other order of the recursion.
class Grid {
 public:
  Grid(std::int64_t K, std::int64_t R, std::int64_t cap)
      : m_K(K),
        m_R(std::clamp<std::int64_t>(cap, 1, R)),
        m_j0(std::max<std::int64_t>(1, K - cap)),
        m_cap(cap) {}

  Counts counts() {
    const bool groups = m_K - m_j0 < m_R;
    // A line of cells, each at most cap + 1 counts long.
    const double line = static_cast<double>(groups ? m_K : m_R) + 1.0;
    within_memory(line * (sizeof(Counts) + 8.0 * (static_cast<double>(m_cap) + 1.0)));
    return groups ? along_groups() : along_others();
  }

 private:
  // One past the last index of cell (j, r) that the answer reads; 0 for none.
  std::size_t length(std::int64_t j, std::int64_t r) const {
    const std::int64_t need = m_cap - (m_K - j) * r;
    return need < 0 ? 0 : static_cast<std::size_t>(std::min(need, j * r)) + 1;
  }

  // A cell with j = 1 or r = 1 (u + 1 at every u), resized to n counts.
  static void fill_edge(Counts& c, std::size_t n) {
    const std::size_t from = std::min(c.size(), n);
    c.resize(n);
    for (std::size_t u = from; u < n; ++u) c[u] = static_cast<double>(u) + 1.0;
  }

  // Cells c[j] = (j, r) for the current r, swept r = 1 … R; a cell turns
  // from (j, r − 1) into (j, r) in place, after (j − 1, r) is done. Taken
  // only where K ≤ cap (otherwise the live rows, K − cap … K, outnumber the
  // columns, at most cap), so every row starts live at r = 1.
  Counts along_groups() {
    std::vector<Counts> c(static_cast<std::size_t>(m_K) + 1);
    // A cell's prefix is longest near r = cap/K, where its two bounds meet.
    const std::int64_t r_peak = std::clamp<std::int64_t>(m_cap / m_K, 1, m_R);
    const std::int64_t r_next = std::min(r_peak + 1, m_R);
    std::int64_t live = 1;
    for (std::int64_t r = 1; r <= m_R; ++r) {
      const std::int64_t lo = std::max<std::int64_t>(1, m_K - m_cap / r);
      for (; live < lo; ++live) Counts().swap(c[static_cast<std::size_t>(live)]);  // read no more
      for (std::int64_t j = lo; j <= m_K; ++j) {
        Counts& cell = c[static_cast<std::size_t>(j)];
        const std::size_t n = length(j, r);
        if (cell.capacity() < n) cell.reserve(std::max({n, length(j, r_peak), length(j, r_next)}));
        if (j == 1 || r == 1) {
          fill_edge(cell, n);
          continue;
        }
        if (n > cell.size()) {
          cell.resize(n, special::choose(j + r - 1, j));
        } else {
          cell.resize(n);
        }
        // For n ≤ r nothing of (j − 1, r) is read, and it may be gone.
        const auto shift = static_cast<std::size_t>(r);
        if (n <= shift) continue;
        const Counts& pred = c[static_cast<std::size_t>(j - 1)];
        const std::size_t end = std::min(n, shift + pred.size());
        for (std::size_t u = shift; u < end; ++u) cell[u] += pred[u - shift];
        if (end < n) {
          const double whole = special::choose(j + r - 1, j - 1);
          for (std::size_t u = end; u < n; ++u) cell[u] += whole;
        }
      }
    }
    return std::move(c[static_cast<std::size_t>(m_K)]);
  }

  // Cells c[r] = (j, r) for the current j, swept j = j0 … K; a cell turns
  // from (j − 1, r) into (j, r) in place, after (j, r − 1) is done.
  Counts along_others() {
    std::vector<Counts> c(static_cast<std::size_t>(m_R) + 1);
    for (std::int64_t j = m_j0; j <= m_K; ++j) {
      const std::int64_t hi = j == m_K ? m_R : std::min(m_R, m_cap / (m_K - j));
      for (std::int64_t r = 1; r <= hi; ++r) {
        Counts& cell = c[static_cast<std::size_t>(r)];
        const std::size_t n = length(j, r);
        // A cell's prefix is longest at j = K.
        if (cell.capacity() < n) cell.reserve(length(m_K, r));
        if (j == 1 || r == 1) {
          fill_edge(cell, n);
          continue;
        }
        const Counts& left = c[static_cast<std::size_t>(r - 1)];
        const std::size_t held = cell.size();  // (j − 1, r), or nothing
        cell.resize(n);
        const double left_whole = n > left.size() ? special::choose(j + r - 1, j) : 0.0;
        const auto shift = static_cast<std::size_t>(r);
        const double pred_whole = n > shift + held ? special::choose(j + r - 1, j - 1) : 0.0;
        // Downwards: count u reads count u − r of the cell's previous
        // value, not yet overwritten.
        for (std::size_t u = n; u-- > 0;) {
          const double m = u < left.size() ? left[u] : left_whole;
          if (u < shift) {
            cell[u] = m;
          } else {
            cell[u] = m + (u - shift < held ? cell[u - shift] : pred_whole);
          }
        }
      }
    }
    return std::move(c[static_cast<std::size_t>(m_R)]);
  }

  std::int64_t m_K;    // the group's size
  std::int64_t m_R;    // the others' size, or cap where that is smaller
  std::int64_t m_j0;   // the smallest group size with a live cell
  std::int64_t m_cap;  // the last count the answer needs
};

// The shared table: for each entry (N, k) asked for, the longest prefix of
// its counts formed so far. A longer prefix replaces a shorter one, whose
// counts it repeats; a reader keeps the prefix it was handed, so none sees an
// entry change or half built, and a failed insertion leaves the table as it
// was. The entries of the exact path (k and N − k at most 20; 44,500 counts
// at most) are always kept; all others together hold at most kept_counts,
// and a prefix that would pass that serves its call only.
using Entry = std::shared_ptr<const Counts>;

constexpr std::size_t kept_counts = std::size_t{1} << 20;

struct CountTable {
  std::mutex mutex;
  std::map<std::pair<std::int64_t, std::int64_t>, Entry> entries;
  std::size_t held = 0;  // counts of the entries outside the exact path
};

CountTable& count_table() {
  static CountTable table;
  return table;
}

// The entry (N, k) as the table holds it, or nothing.
Entry kept_entry(std::int64_t N, std::int64_t k) {
  CountTable& t = count_table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.entries.find({N, k});
  return it == t.entries.end() ? nullptr : it->second;
}

// Offers a prefix of the entry (N, k) to the table; returns the longer of it
// and the prefix kept.
Entry keep(std::int64_t N, std::int64_t k, Entry made) {
  CountTable& t = count_table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.entries.find({N, k});
  const std::size_t before = it == t.entries.end() ? 0 : it->second->size();
  if (before >= made->size()) return it->second;
  const bool exact_path = k <= 20 && N - k <= 20;
  if (!exact_path && t.held - before + made->size() > kept_counts) return made;
  if (it == t.entries.end()) {
    t.entries.emplace(std::pair{N, k}, made);
  } else {
    it->second = made;
  }
  if (!exact_path) t.held = t.held - before + made->size();
  return made;
}

// The length of a new prefix of an entry whose kept prefix reaches `held`
// (−1 for none) and from which u = cap is wanted: at least 64 counts and
// twice the kept prefix, so that an entry read further and further is formed
// a logarithmic number of times.
std::int64_t grown(std::int64_t cap, std::int64_t held, std::int64_t top) {
  return std::min(top, std::max({cap, std::int64_t{64}, held > top / 2 ? top : 2 * held}));
}

// The counts u = 0 … min(cap, k(N − k)) of entry (N, k) at least, as the
// table's sums of doubles form them: the kept prefix when it reaches that
// far, otherwise a new one from the grid of cells (no longer than `most`,
// when that is at least cap), offered to the table. The callers have checked
// that k(N − k) fits.
Entry summed_prefix(std::int64_t N, std::int64_t k, std::int64_t cap,
                    std::int64_t most = std::numeric_limits<std::int64_t>::max()) {
  const std::int64_t top = k * (N - k);
  const Entry kept = kept_entry(N, k);
  if (kept && kept->size() > static_cast<std::size_t>(std::min(cap, top))) return kept;
  const std::int64_t held = kept ? static_cast<std::int64_t>(kept->size()) - 1 : -1;
  const std::int64_t length = std::clamp(grown(cap, held, top), cap, std::max(cap, most));
  // Formed outside the lock: a thread that races for the same entry forms
  // the same counts.
  return keep(N, k, std::make_shared<const Counts>(Grid(k, N - k, length).counts()));
}

// The most additions that a critical value spends on the table's sums of
// doubles where the exact counts leave it undecided (half a minute or so).
// Within it lie all the sums that the table formed for critical values
// before it had exact counts (it refused sizes that needed more).
constexpr double most_additions = 0x1p35;

// At least the additions that forming a prefix up to cap takes: the live
// cells (j, r) number min(K, cap/r + 1) at each r ≤ R, each at most cap + 1
// counts long.
double additions(std::int64_t K, std::int64_t R, std::int64_t cap) {
  const auto r = static_cast<double>(std::clamp<std::int64_t>(cap, 1, R));
  const auto c = static_cast<double>(cap);
  return std::min(static_cast<double>(K) * r, c * (std::log(r) + 1.0) + r) * (c + 1.0);
}

// The exact counts below 2^53 as the doubles they are.
Entry below_2_53(const Exact& exact) {
  const std::int64_t end = exact.exact_end();
  Counts c(static_cast<std::size_t>(end));
  for (std::int64_t u = 0; u < end; ++u) {
    c[static_cast<std::size_t>(u)] = static_cast<double>(exact.count(u)[0]);
  }
  return std::make_shared<const Counts>(std::move(c));
}

// The counts of entry (N, k) below 2^53, as far as u at least where they
// reach it: the kept prefix when it holds u, otherwise new exact counts,
// offered to the table. Formed over a growing range (at least 64 counts and
// twice the kept prefix) until the counts pass 2^53 or reach u, so that
// their memory follows what they hold.
Entry exact_prefix(std::int64_t N, std::int64_t k, std::int64_t u) {
  const std::int64_t top = k * (N - k);
  const Entry kept = kept_entry(N, k);
  if (kept && kept->size() > static_cast<std::size_t>(u)) return kept;
  const std::int64_t held = kept ? static_cast<std::int64_t>(kept->size()) - 1 : -1;
  for (std::int64_t cap = grown(0, held, top);; cap = grown(cap, cap, top)) {
    const Exact exact(k, N - k, cap, 1);
    if (exact.exact_end() <= cap || cap >= u) return keep(N, k, below_2_53(exact));
  }
}

// The first u in [from, to) whose table count F(R + 2, 2, u) reaches t,
// within `budget` additions (less what they spend); nothing when none does
// or they run out first, with `from` moved to the first u not formed.
std::optional<std::int64_t> pair_summed_reaching(std::int64_t R, std::int64_t& from,
                                                 std::int64_t to, double t, double& budget) {
  const bool side_by_side = 2 * R < (std::int64_t{1} << 53);
  const int lanes = side_by_side ? pair_lanes : 1;
  std::array<double, pair_lanes> sums{};
  for (; from < to; from += lanes) {
    double work = 0.0;
    for (int l = 0; l < lanes; ++l) {
      work += static_cast<double>(PairChain(R, std::min(from + l, 2 * R)).additions);
    }
    if (work > budget) return std::nullopt;
    budget -= work;
    if (side_by_side) {
      pair_summed(R, from, sums);
    } else {
      sums[0] = pair_summed(R, from);
    }
    for (int l = 0; l < lanes && from + l < to; ++l) {
      if (sums[static_cast<std::size_t>(l)] >= t) return from + l;
    }
  }
  from = to;
  return std::nullopt;
}

// The first u in [lo, hi) at which the monotone `reached` holds; hi for none.
template <class Pred>
std::int64_t first_of(std::int64_t lo, std::int64_t hi, Pred reached) {
  return *std::ranges::partition_point(std::views::iota(lo, std::max(lo, hi)),
                                       [&](std::int64_t u) { return !reached(u); });
}

// ---- Critical values ----
//
// Each is u − 1 for the first u in 1 … m·n − 1 whose count reaches t, and
// m·n − 1 where none does: F(N, k, m·n) = C(N, k) ≥ t for every p ≤ 1, though
// the table's sums of doubles can leave the last counts below t.

// From the table's counts of entry (N, k), when they reach far enough.
std::optional<std::int64_t> scan(const Counts& e, std::int64_t mn, double t) {
  const auto held = static_cast<std::int64_t>(e.size()) - 1;
  for (std::int64_t u = 1; u <= std::min(held, mn - 1); ++u) {
    if (e[static_cast<std::size_t>(u)] >= t) return u - 1;
  }
  if (held >= mn - 1) return mn - 1;
  return std::nullopt;
}

// From the table's sums of doubles, formed from u = cap on as far as the
// answer needs within most_additions; nothing when the sums up to `formed`
// (set to the last u formed) all stay below t.
std::optional<std::int64_t> summed_critical(std::int64_t N, std::int64_t k, std::int64_t mn,
                                            double t, std::int64_t cap, std::int64_t& formed) {
  const std::int64_t rest = N - k;
  const std::int64_t most =
      first_of(0, mn + 1, [&](std::int64_t c) { return additions(k, rest, c) > most_additions; }) -
      1;
  formed = 0;
  while (cap <= most) {
    const Entry e = summed_prefix(N, k, cap, most);
    if (const auto c = scan(*e, mn, t)) return c;
    formed = static_cast<std::int64_t>(e->size()) - 1;
    if (formed >= most) break;
    cap = std::min(most, formed > mn / 2 ? mn : 2 * formed);
  }
  return std::nullopt;
}

// A group of one: F(N, 1, u) = u + 1, whose first u reaching t is found by
// bisection.
std::int64_t single_critical(std::int64_t mn, double t) {
  return first_of(1, mn, [t](std::int64_t u) { return static_cast<double>(u) + 1.0 >= t; }) - 1;
}

// A group of two beside R others: the exact counts have a closed form, so
// bisection finds the u that they decide. Where they do not (t within the
// margin of a count past 2^53), the table's sums for those u are formed in
// turn, within most_additions; past that, the exact counts decide.
std::int64_t pair_critical(std::int64_t R, double t) {
  const std::int64_t mn = 2 * R;
  const Level level = level_of(t);
  const auto reach_at = [R, level](std::int64_t u, double c) {
    return reach(lead_of(words_of(pair_exact(R, u))), level, c);
  };
  // Up to 2^53 every count decides: a count below it is the table's, one
  // past it reaches t.
  if (t <= exact::exact_below) {
    return first_of(1, mn,
                    [R, t](std::int64_t u) {
                      const i128 e = pair_exact(R, u);
                      return e >= (i128{1} << 53) ||
                             static_cast<double>(static_cast<std::int64_t>(e)) >= t;
                    }) -
           1;
  }
  // The margin grows with u: first bound u, then decide with its margin (a
  // chain of at most min(u, R)/2 + 1 additions of terms within 2 roundings,
  // from C(⌈u/2⌉ + 1, 2) within 3).
  const double wide = within(static_cast<double>(R) / 2.0 + 6.0);
  const std::int64_t bound =
      first_of(1, mn, [&](std::int64_t u) { return reach_at(u, wide) == Reach::above; });
  const double c = within(static_cast<double>(std::min(bound, R)) / 2.0 + 6.0);
  std::int64_t from =
      first_of(1, bound, [&](std::int64_t u) { return reach_at(u, c) != Reach::below; });
  const std::int64_t sure =
      first_of(from, bound, [&](std::int64_t u) { return reach_at(u, c) == Reach::above; });
  double budget = most_additions;
  if (const auto u = pair_summed_reaching(R, from, sure, t, budget)) return *u - 1;
  return first_of(from, sure,
                  [&](std::int64_t u) {
                    return exact_at_least(words_of(pair_exact(R, u)), level);
                  }) -
         1;
}

// The standard deviation of U under the null hypothesis, √(m·n(m + n + 1)/12).
double sigma_of(double m, double n) { return std::sqrt(m * n * (m + n + 1.0) / 12.0); }

// The first range of counts to form for the critical value of (m, n) at
// level q < 1: σ/2 + 64 past the normal approximation of u*, which covers u* + 1
// at once for all sizes up to 40 at the levels tried (1e-9 to 0.99).
std::int64_t first_prefix(std::int64_t m, std::int64_t n, double q) {
  const auto dm = static_cast<double>(m);
  const auto dn = static_cast<double>(n);
  const double sigma = sigma_of(dm, dn);
  const double z = distribution::normal::standard().quantile(q);
  const double guess = dm * dn / 2.0 + z * sigma + sigma / 2.0 + 64.0;
  return std::min(m * n, std::max<std::int64_t>(64, tabulon::detail::floor_to_int64(guess)));
}

// The leads of exact counts, F(N, k, u) for u = 0 … size − 1, kept for
// later calls with the same sizes: a longer prefix replaces a shorter one, a
// reader keeps the prefix it was handed, and all entries together hold at
// most kept_leads (32 MiB); a prefix that would pass that is not kept.
using Leads = std::shared_ptr<const std::vector<Lead>>;

constexpr std::size_t kept_leads = std::size_t{1} << 21;

struct LeadTable {
  std::mutex mutex;
  std::map<std::pair<std::int64_t, std::int64_t>, Leads> entries;
  std::size_t held = 0;
};

LeadTable& lead_table() {
  static LeadTable table;
  return table;
}

Leads kept_leads_of(std::int64_t N, std::int64_t k) {
  LeadTable& t = lead_table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.entries.find({N, k});
  return it == t.entries.end() ? nullptr : it->second;
}

void keep_leads(std::int64_t N, std::int64_t k, const Leads& made) {
  LeadTable& t = lead_table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.entries.find({N, k});
  const std::size_t before = it == t.entries.end() ? 0 : it->second->size();
  if (before >= made->size() || t.held - before + made->size() > kept_leads) return;
  if (it == t.entries.end()) {
    t.entries.emplace(std::pair{N, k}, made);
  } else {
    it->second = made;
  }
  t.held = t.held - before + made->size();
}

Leads leads_of(const Exact& exact) {
  std::vector<Lead> l(static_cast<std::size_t>(exact.end()));
  for (std::int64_t u = 0; u < exact.end(); ++u) l[static_cast<std::size_t>(u)] = lead_of(exact.count(u));
  return std::make_shared<const std::vector<Lead>>(std::move(l));
}

// How far the counts that decide may lie from the exact ones: the table's
// rounding where C(N, n) is a double, nothing beyond.
struct Decider {
  std::int64_t k;
  std::int64_t rest;
  Level t;
  bool table;

  Reach operator()(Lead e, std::int64_t u) const {
    return reach(e, t, table ? margin(k, rest, u) : 0.0);
  }
};

// From kept leads, when they decide: the first u whose count is not below t
// (the counts rise with u, and so do their margins) is found by bisection.
std::optional<std::int64_t> lead_scan(const std::vector<Lead>& e, std::int64_t mn,
                                      const Decider& decide) {
  const std::int64_t last = std::min(static_cast<std::int64_t>(e.size()) - 1, mn - 1);
  const std::int64_t u = first_of(1, last + 1, [&](std::int64_t v) {
    return decide(e[static_cast<std::size_t>(v)], v) != Reach::below;
  });
  if (u <= last) {
    if (decide(e[static_cast<std::size_t>(u)], u) == Reach::above) return u - 1;
    return std::nullopt;
  }
  if (last == mn - 1) return mn - 1;
  return std::nullopt;
}

// A group of k ≥ 3: kept counts where they decide, otherwise exact counts
// over a growing range, wide enough to hold t. Where C(N, n) is a double
// (`table`, with t that double), the table's sums of doubles decide from the
// first u that the exact counts leave undecided, as far as most_additions
// affords; beyond that, and where C(N, n) passes the doubles, the exact
// counts decide.
std::int64_t group_critical(std::int64_t m, std::int64_t n, Level level, double t, double p,
                            bool table) {
  const std::int64_t N = m + n;
  const std::int64_t k = std::min(m, n);
  const std::int64_t rest = N - k;
  const std::int64_t mn = m * n;
  const Decider decide{k, rest, level, table};
  if (table) {
    if (const Entry kept = kept_entry(N, k)) {
      if (const auto c = scan(*kept, mn, t)) return *c;
    }
  }
  if (const Leads kept = kept_leads_of(N, k)) {
    if (const auto c = lead_scan(*kept, mn, decide)) return *c;
  }
  const auto width = static_cast<std::size_t>(level.e / 64 + 1);  // 2^(64·width) ≥ 2t
  bool summed_tried = false;
  std::int64_t summed_to = 0;  // the last u whose table sum is known below t
  for (std::int64_t cap = first_prefix(m, n, p);; cap = cap > mn / 2 ? mn : 2 * cap) {
    const Exact exact(k, rest, cap, width);
    keep(N, k, below_2_53(exact));
    if (static_cast<std::size_t>(exact.end()) <= kept_leads) keep_leads(N, k, leads_of(exact));
    for (std::int64_t u = 1; u <= std::min(cap, mn - 1); ++u) {
      Reach r = u < exact.end() ? decide(lead_of(exact.count(u)), u) : Reach::above;
      if (r == Reach::unsure && table && !summed_tried) {
        summed_tried = true;
        if (const auto c = summed_critical(N, k, mn, t, u, summed_to)) return *c;
      }
      if (u <= summed_to) continue;
      // Beyond the sums that most_additions affords, the exact count decides.
      if (r == Reach::unsure) {
        r = exact_at_least(exact.count(u), level) ? Reach::above : Reach::below;
      }
      if (r == Reach::above) return u - 1;
    }
    if (cap >= mn - 1) return mn - 1;
  }
}

}  // namespace

std::pair<double, double> wilcoxonRankSums(Sample a, Sample b) { return detail::rank_sums(a, b); }

std::pair<double, double> mannWhitneyU(Sample a, Sample b) {
  return detail::u_values(a, b, detail::rank_sums(a, b));
}

double alookup(std::int64_t N, std::int64_t k, std::int64_t u) {
  if (N < 2 || k < 1 || k > N - 1 || u < 0) {
    throw std::out_of_range("Tabulon.Test.MannWhitneyU.alookup: no such count");
  }
  std::int64_t top = 0;
  if (__builtin_mul_overflow(k, N - k, &top)) {
    throw std::length_error("Tabulon.Test.MannWhitneyU.alookup: sizes too large");
  }
  if (u > top) return special::choose(N, k);
  if (k == 1 || N - k == 1) return static_cast<double>(u) + 1.0;
  if (k == 2) {
    const i128 exact = pair_exact(N - 2, u);
    return exact < (i128{1} << 53) ? static_cast<double>(exact) : pair_summed(N - 2, u);
  }
  if (const Entry e = exact_prefix(N, k, u); e->size() > static_cast<std::size_t>(u)) {
    return (*e)[static_cast<std::size_t>(u)];
  }
  return (*summed_prefix(N, k, u))[static_cast<std::size_t>(u)];
}

namespace {

std::optional<std::int64_t> critical_value(std::int64_t m, std::int64_t n, std::int64_t N,
                                           std::int64_t mn, double p) {
  // P(U ≤ u) < 1 for every u below m·n.
  if (p == 1.0) return mn - 1;
  const double c = special::choose(N, n);
  if (!std::isinf(c)) {
    const double t = c * p;
    if (!(t > 1.0)) return std::nullopt;
    switch (std::min(m, n)) {
      case 1:
        return single_critical(mn, t);
      case 2:
        return pair_critical(std::max(m, n), t);
      default:
        return group_critical(m, n, level_of(t), t, p, true);
    }
  }
  // C(N, n) past the doubles (or `choose`'s products past them): t formed
  // with an exponent of its own, and the exact counts decide. The group has
  // at least 3 then.
  if (p == 0.0) return std::nullopt;
  const Level t = scaled_level(N, n, p);
  if (!above_one(t)) return std::nullopt;
  return group_critical(m, n, t, std::numeric_limits<double>::infinity(), p, false);
}

}  // namespace

std::optional<std::int64_t> mannWhitneyUCriticalValue(std::pair<std::int64_t, std::int64_t> sizes,
                                                      PValue<double> p) {
  const auto [m, n] = sizes;
  if (m < 1 || n < 1) return std::nullopt;
  std::int64_t N = 0;
  std::int64_t mn = 0;
  if (__builtin_add_overflow(m, n, &N) || __builtin_mul_overflow(m, n, &mn)) {
    throw std::length_error("Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes too large");
  }
  try {
    return critical_value(m, n, N, mn, p.pValue());
  } catch (const BeyondMemory& e) {
    throw BeyondMemory(e.bytes(), "Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes (" +
                                      std::to_string(m) + ", " + std::to_string(n) + ")");
  }
}

std::optional<TestResult> mannWhitneyUSignificant(PositionTest test,
                                                  std::pair<std::int64_t, std::int64_t> sizes,
                                                  PValue<double> p, std::pair<double, double> us) {
  const auto [m, n] = sizes;
  const auto [ua, ub] = us;
  if (m > 20 || n > 20) {
    const auto dm = static_cast<double>(m);
    const auto dn = static_cast<double>(n);
    const double z = (dm * dn / 2.0 - ua) / sigma_of(dm, dn);
    const auto& q = distribution::normal::standard();
    bool significant = false;
    switch (test) {
      case PositionTest::SamplesDiffer:
        significant = std::fabs(z) > std::fabs(q.quantile(p.pValue() / 2.0));
        break;
      case PositionTest::AGreater:
        significant = z < q.quantile(p.pValue());
        break;
      case PositionTest::BGreater:
        significant = -z < q.quantile(p.pValue());
        break;
    }
    return significant ? TestResult::Significant : TestResult::NotSignificant;
  }
  const PValue<double> level = test == PositionTest::SamplesDiffer ? mkPValue(p.pValue() / 2.0) : p;
  const auto c = mannWhitneyUCriticalValue(sizes, level);
  if (!c) return std::nullopt;
  const auto limit = static_cast<double>(*c);
  double u = 0.0;
  switch (test) {
    case PositionTest::SamplesDiffer:
      u = ua <= ub ? ua : ub;
      break;
    case PositionTest::AGreater:
      u = ub;
      break;
    case PositionTest::BGreater:
      u = ua;
      break;
  }
  return u <= limit ? TestResult::Significant : TestResult::NotSignificant;
}

std::optional<TestResult> mannWhitneyUtest(PositionTest test, PValue<double> p, Sample a,
                                           Sample b) {
  return mannWhitneyUSignificant(
      test, {static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size())}, p,
      mannWhitneyU(a, b));
}

}  // namespace tabulon::test::mann_whitney_u
