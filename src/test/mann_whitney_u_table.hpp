#pragma once

// The count table's sums of doubles, F(N, k, u) as the recursion of the
// table forms them, and the tables that keep prefixes of counts between
// calls.

#include <cstddef>  // std::size_t
#include <cstdint>  // std::int64_t
#include <limits>   // std::numeric_limits
#include <map>      // std::map
#include <memory>   // std::shared_ptr
#include <mutex>    // std::mutex, std::lock_guard
#include <utility>  // std::pair
#include <vector>   // std::vector

#include "test/mann_whitney_u_exact.hpp"

namespace tabulon::test::mann_whitney_u::table {

/// Prefixes of entries (N, k), each the longest formed so far: a longer
/// prefix replaces a shorter one, whose values it repeats; a reader keeps
/// the prefix it was handed, so none sees an entry change or half built, and
/// a failed insertion leaves the table as it was. The entries that `always`
/// names are always kept; all others together hold at most `bound` values,
/// and a prefix that would pass that serves its call only.
template <class T>
class Kept {
 public:
  using Prefix = std::shared_ptr<const std::vector<T>>;

  Kept(std::size_t bound, bool (*always)(std::int64_t N, std::int64_t k))
      : m_bound(bound), m_always(always) {}

  /// The entry (N, k) as the table holds it, or nothing.
  Prefix find(std::int64_t N, std::int64_t k) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find({N, k});
    return it == m_entries.end() ? nullptr : it->second;
  }

  /// Offers a prefix of the entry (N, k); returns the longer of it and the
  /// prefix kept.
  Prefix offer(std::int64_t N, std::int64_t k, Prefix made) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find({N, k});
    const std::size_t before = it == m_entries.end() ? 0 : it->second->size();
    if (before >= made->size()) return it->second;
    const bool always = m_always(N, k);
    if (!always && m_held - before + made->size() > m_bound) return made;
    if (it == m_entries.end()) {
      m_entries.emplace(std::pair{N, k}, made);
    } else {
      it->second = made;
    }
    if (!always) m_held = m_held - before + made->size();
    return made;
  }

 private:
  std::size_t m_bound;
  bool (*m_always)(std::int64_t, std::int64_t);
  std::mutex m_mutex;
  std::map<std::pair<std::int64_t, std::int64_t>, Prefix> m_entries;
  std::size_t m_held = 0;  // values of the entries not always kept
};

/// A prefix of F(N, k, ·): the counts for u = 0 … size − 1.
using Counts = std::vector<double>;
using Entry = Kept<double>::Prefix;

/// The shared count table: the entries of the exact path (k and N − k at
/// most 20; 44,500 counts at most) always, all others together at most
/// 2^20 counts.
Kept<double>& count_table();

/// The length of a new prefix of an entry whose kept prefix reaches `held`
/// (−1 for none) and from which u = cap is wanted: at least 64 counts and
/// twice the kept prefix, so that an entry read further and further is
/// formed a logarithmic number of times.
std::int64_t grown(std::int64_t cap, std::int64_t held, std::int64_t top);

/// The counts u = 0 … min(cap, k(N − k)) of entry (N, k) at least, as the
/// table's sums of doubles form them: the kept prefix when it reaches that
/// far, otherwise a new one from the grid of cells (no longer than `most`,
/// when that is at least cap), offered to the table. The callers have
/// checked that k(N − k) fits.
Entry summed_prefix(std::int64_t N, std::int64_t k, std::int64_t cap,
                    std::int64_t most = std::numeric_limits<std::int64_t>::max());

/// The most additions that a critical value spends on the table's sums of
/// doubles where the exact counts leave it undecided (half a minute or so).
/// Within it lie all the sums that the table formed for critical values
/// before it had exact counts (it refused sizes that needed more).
constexpr double most_additions = 0x1p35;

/// At least the additions that forming a prefix up to cap takes.
double additions(std::int64_t K, std::int64_t R, std::int64_t cap);

/// The exact counts below 2^53 as the doubles they are.
Entry below_2_53(const exact::Exact& exact);

/// The counts of entry (N, k) below 2^53, as far as u at least where they
/// reach it: the kept prefix when it holds u, otherwise new exact counts,
/// offered to the table. Formed over a growing range (at least 64 counts and
/// twice the kept prefix) until the counts pass 2^53 or reach u, so that
/// their memory follows what they hold.
Entry exact_prefix(std::int64_t N, std::int64_t k, std::int64_t u);

}  // namespace tabulon::test::mann_whitney_u::table
