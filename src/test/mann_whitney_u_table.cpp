#include "test/mann_whitney_u_table.hpp"

#include <algorithm>  // std::clamp, std::max, std::min
#include <cmath>      // std::log
#include <memory>     // std::make_shared
#include <utility>    // std::move

#include "detail/special.hpp"

namespace tabulon::test::mann_whitney_u::table {

namespace {

namespace special = tabulon::detail::special;
using exact::Exact;
using exact::within_memory;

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

}  // namespace

Kept<double>& count_table() {
  static Kept<double> table(std::size_t{1} << 20,
                            [](std::int64_t N, std::int64_t k) { return k <= 20 && N - k <= 20; });
  return table;
}

std::int64_t grown(std::int64_t cap, std::int64_t held, std::int64_t top) {
  return std::min(top, std::max({cap, std::int64_t{64}, held > top / 2 ? top : 2 * held}));
}

Entry summed_prefix(std::int64_t N, std::int64_t k, std::int64_t cap, std::int64_t most) {
  const std::int64_t top = k * (N - k);
  const Entry kept = count_table().find(N, k);
  if (kept && kept->size() > static_cast<std::size_t>(std::min(cap, top))) return kept;
  const std::int64_t held = kept ? static_cast<std::int64_t>(kept->size()) - 1 : -1;
  const std::int64_t length = std::clamp(grown(cap, held, top), cap, std::max(cap, most));
  // Formed outside the lock: a thread that races for the same entry forms
  // the same counts.
  return count_table().offer(N, k, std::make_shared<const Counts>(Grid(k, N - k, length).counts()));
}

// The live cells (j, r) number min(K, cap/r + 1) at each r ≤ R, each at
// most cap + 1 counts long.
double additions(std::int64_t K, std::int64_t R, std::int64_t cap) {
  const auto r = static_cast<double>(std::clamp<std::int64_t>(cap, 1, R));
  const auto c = static_cast<double>(cap);
  return std::min(static_cast<double>(K) * r, c * (std::log(r) + 1.0) + r) * (c + 1.0);
}

Entry below_2_53(const Exact& exact) {
  const std::int64_t end = exact.exact_end();
  Counts c(static_cast<std::size_t>(end));
  for (std::int64_t u = 0; u < end; ++u) {
    c[static_cast<std::size_t>(u)] = static_cast<double>(exact.count(u)[0]);
  }
  return std::make_shared<const Counts>(std::move(c));
}

Entry exact_prefix(std::int64_t N, std::int64_t k, std::int64_t u) {
  const std::int64_t top = k * (N - k);
  const Entry kept = count_table().find(N, k);
  if (kept && kept->size() > static_cast<std::size_t>(u)) return kept;
  const std::int64_t held = kept ? static_cast<std::int64_t>(kept->size()) - 1 : -1;
  for (std::int64_t cap = grown(0, held, top);; cap = grown(cap, cap, top)) {
    const Exact exact(k, N - k, cap, 1);
    if (exact.exact_end() <= cap || cap >= u) return count_table().offer(N, k, below_2_53(exact));
  }
}

}  // namespace tabulon::test::mann_whitney_u::table
