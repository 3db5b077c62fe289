#include "tabulon/test/mann_whitney_u.hpp"

#include <algorithm>  // std::clamp, std::max, std::min
#include <cmath>      // std::fabs, std::log, std::sqrt
#include <cstddef>    // std::size_t
#include <cstdint>    // std::int64_t
#include <map>        // std::map
#include <memory>     // std::shared_ptr, std::make_shared
#include <mutex>      // std::mutex, std::lock_guard
#include <stdexcept>  // std::length_error, std::out_of_range
#include <utility>    // std::move, std::pair
#include <vector>     // std::vector

#include "detail/special.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/distribution/normal.hpp"

namespace tabulon::test::mann_whitney_u {

namespace {

using tabulon::types::mkPValue;
using tabulon::types::PValue;
using types::PositionTest;
using types::TestResult;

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

  Counts counts() { return m_K - m_j0 < m_R ? along_groups() : along_others(); }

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
          cell.resize(n, tabulon::detail::special::choose(j + r - 1, j));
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
          const double whole = tabulon::detail::special::choose(j + r - 1, j - 1);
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
        const double left_whole =
            n > left.size() ? tabulon::detail::special::choose(j + r - 1, j) : 0.0;
        const auto shift = static_cast<std::size_t>(r);
        const double pred_whole =
            n > shift + held ? tabulon::detail::special::choose(j + r - 1, j - 1) : 0.0;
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

// The most additions a new prefix may take (half a minute or so): beyond,
// the sizes are refused rather than worked on without end. The table's
// earlier form held every cell it added, some 8 bytes each, so no prefix it
// could form within 64 GB is refused.
constexpr double most_additions = 0x1p35;

// At least the additions that forming a prefix up to cap takes: the live
// cells (j, r) number min(K, cap/r + 1) at each r ≤ R, each at most cap + 1
// counts long.
double additions(std::int64_t K, std::int64_t R, std::int64_t cap) {
  const auto r = static_cast<double>(std::clamp<std::int64_t>(cap, 1, R));
  const auto c = static_cast<double>(cap);
  return std::min(static_cast<double>(K) * r, c * (std::log(r) + 1.0) + r) * (c + 1.0);
}

// The counts u = 0 … min(cap, k(N − k)) of entry (N, k) at least: the kept
// prefix when it reaches that far, otherwise a new one (offered to the
// table), at least 64 counts and twice the kept prefix long, so that an
// entry read further and further is formed a logarithmic number of times.
// Raises `std::length_error` with `too_large` when the new prefix would take
// more than most_additions. The callers have checked that k(N − k) fits.
Entry entry_with(std::int64_t N, std::int64_t k, std::int64_t cap, const char* too_large) {
  CountTable& t = count_table();
  const std::pair key{N, k};
  const std::int64_t rest = N - k;
  const std::int64_t top = k * rest;
  std::int64_t kept = 0;
  {
    const std::lock_guard<std::mutex> lock(t.mutex);
    if (const auto it = t.entries.find(key); it != t.entries.end()) {
      if (it->second->size() > static_cast<std::size_t>(std::min(cap, top))) return it->second;
      kept = static_cast<std::int64_t>(it->second->size()) - 1;
    }
  }
  cap = std::min(top, std::max({cap, std::int64_t{64}, kept > top / 2 ? top : 2 * kept}));
  if (additions(k, rest, cap) > most_additions) throw std::length_error(too_large);
  // Formed outside the lock: a thread that races for the same entry forms
  // the same counts.
  Entry made = std::make_shared<const Counts>(Grid(k, rest, cap).counts());
  const std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.entries.find(key);
  const std::size_t before = it == t.entries.end() ? 0 : it->second->size();
  if (before >= made->size()) return it->second;
  const bool exact_path = k <= 20 && rest <= 20;
  if (!exact_path && t.held - before + made->size() > kept_counts) return made;
  if (it == t.entries.end()) {
    t.entries.emplace(key, made);
  } else {
    it->second = made;
  }
  if (!exact_path) t.held = t.held - before + made->size();
  return made;
}

// The entry (N, k) as the table holds it, or nothing.
Entry kept_entry(std::int64_t N, std::int64_t k) {
  CountTable& t = count_table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  const auto it = t.entries.find({N, k});
  return it == t.entries.end() ? nullptr : it->second;
}

// The standard deviation of U under the null hypothesis, √(m·n(m + n + 1)/12).
double sigma_of(double m, double n) { return std::sqrt(m * n * (m + n + 1.0) / 12.0); }

// The first prefix to form for the critical value of (m, n) at p: σ/2 + 64
// past the normal approximation of u*, which covers u* + 1 at once for all
// sizes up to 40 at the levels tried (1e-9 to 0.99).
std::int64_t first_prefix(std::int64_t m, std::int64_t n, double p) {
  const auto dm = static_cast<double>(m);
  const auto dn = static_cast<double>(n);
  const double sigma = sigma_of(dm, dn);
  const double z = distribution::normal::standard().quantile(p);
  const double guess = dm * dn / 2.0 + z * sigma + sigma / 2.0 + 64.0;
  return std::min(m * n, std::max<std::int64_t>(64, tabulon::detail::floor_to_int64(guess)));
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
  const char* const too_large = "Tabulon.Test.MannWhitneyU.alookup: sizes too large";
  std::int64_t top = 0;
  if (__builtin_mul_overflow(k, N - k, &top)) {
    throw std::length_error(too_large);
  }
  if (u > top) return tabulon::detail::special::choose(N, k);
  return (*entry_with(N, k, u, too_large))[static_cast<std::size_t>(u)];
}

std::optional<std::int64_t> mannWhitneyUCriticalValue(std::pair<std::int64_t, std::int64_t> sizes,
                                                      PValue<double> p) {
  const auto [m, n] = sizes;
  if (m < 1 || n < 1) return std::nullopt;
  std::int64_t N = 0;
  std::int64_t mn = 0;
  const char* const too_large =
      "Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes too large";
  if (__builtin_add_overflow(m, n, &N) || __builtin_mul_overflow(m, n, &mn)) {
    throw std::length_error(too_large);
  }
  const double t = tabulon::detail::special::choose(N, n) * p.pValue();
  // A NaN t (C(N, n) overflowed and p = 0) is never reached by a count.
  if (!(t > 1.0)) return std::nullopt;
  const std::int64_t k = std::min(m, n);
  // k(N − k) = m·n: the scan ends where the entry does. The prefixes scanned
  // change the time taken, never the answer.
  Entry e = kept_entry(N, k);
  for (std::int64_t cap = 0;;) {
    if (e) {
      for (std::size_t u = 1; u < e->size(); ++u) {
        if ((*e)[u] >= t) return static_cast<std::int64_t>(u) - 1;
      }
      const auto scanned = static_cast<std::int64_t>(e->size()) - 1;
      if (scanned == mn) return std::nullopt;
      cap = scanned > mn / 2 ? mn : 2 * scanned;
    } else {
      cap = first_prefix(m, n, p.pValue());
    }
    e = entry_with(N, k, cap, too_large);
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
