#include "tabulon/test/mann_whitney_u.hpp"

#include <algorithm>  // std::max, std::min
#include <cmath>      // std::sqrt, std::fabs
#include <cstddef>    // std::size_t
#include <map>        // std::map
#include <memory>     // std::shared_ptr, std::make_shared
#include <mutex>      // std::mutex, std::lock_guard
#include <stdexcept>  // std::length_error, std::out_of_range

#include "detail/special.hpp"
#include "tabulon/distribution/normal.hpp"

namespace tabulon::test::mann_whitney_u {

namespace {

using tabulon::types::mkPValue;
using tabulon::types::PValue;
using types::PositionTest;
using types::TestResult;

// The count table. An entry (N, k) holds F(N, k, u) for a prefix u = 0, 1, …
// that only grows: a longer prefix replaces a shorter one, whose counts it
// repeats, and is published whole under the mutex, so a reader holding an
// entry never sees it change or half built. Entries are created only where a
// lookup needs them, so rows of large totals stay sparse.
using Entry = std::shared_ptr<const std::vector<double>>;

struct CountTable {
  std::mutex mutex;
  std::map<std::pair<std::int64_t, std::int64_t>, Entry> entries;
};

CountTable& count_table() {
  static CountTable table;
  return table;
}

// k(N − k), the largest U of a group of k among N; the callers have checked
// that it fits.
std::int64_t top_of(std::int64_t N, std::int64_t k) { return k * (N - k); }

// F(N, k, u) from an entry, continued past its end by C(N, k) (only read
// there when the entry is complete).
double count_at(const std::vector<double>& e, std::int64_t u, double whole) {
  return static_cast<std::size_t>(u) < e.size() ? e[static_cast<std::size_t>(u)] : whole;
}

// Makes entry (N, k) hold at least the counts u = 0 … min(cap, k(N − k)), and
// returns it; the mutex is held. Row by row from N = 2, only the entries
// that (N, k) rests on: (N', k') with k' ≤ k and N' − k' ≤ N − k. Every entry
// there is brought to the same cap, which covers what the next row reads.
Entry extend(CountTable& t, std::int64_t N, std::int64_t k, std::int64_t cap) {
  const auto want = [cap](std::int64_t n, std::int64_t j) {
    return static_cast<std::size_t>(std::min(cap, top_of(n, j))) + 1;
  };
  if (const auto it = t.entries.find({N, k});
      it != t.entries.end() && it->second->size() >= want(N, k)) {
    return it->second;
  }
  const std::int64_t rest = N - k;
  for (std::int64_t n = 2; n <= N; ++n) {
    const std::int64_t lo = std::max<std::int64_t>(1, n - rest);
    const std::int64_t hi = std::min(k, n - 1);
    for (std::int64_t j = lo; j <= hi; ++j) {
      Entry& slot = t.entries[{n, j}];
      const std::size_t size = want(n, j);
      if (slot && slot->size() >= size) continue;
      std::vector<double> v(size);
      if (j == 1 || n - j == 1) {
        for (std::size_t u = 0; u < size; ++u) v[u] = static_cast<double>(u) + 1.0;
      } else {
        // The group holds the highest position (predmList, shifted by the
        // n − j others it then ranks above) or it does not (mList).
        const std::vector<double>& m_list = *t.entries.at({n - 1, j});
        const std::vector<double>& predm_list = *t.entries.at({n - 1, j - 1});
        const double m_whole = tabulon::detail::special::choose(n - 1, j);
        const double predm_whole = tabulon::detail::special::choose(n - 1, j - 1);
        const auto shift = static_cast<std::size_t>(n - j);
        for (std::size_t u = 0; u < size; ++u) {
          const auto iu = static_cast<std::int64_t>(u);
          v[u] = u >= shift ? count_at(m_list, iu, m_whole) +
                                  count_at(predm_list, iu - (n - j), predm_whole)
                            : count_at(m_list, iu, m_whole);
        }
      }
      slot = std::make_shared<const std::vector<double>>(std::move(v));
    }
  }
  return t.entries.at({N, k});
}

Entry entry_with(std::int64_t N, std::int64_t k, std::int64_t cap) {
  CountTable& t = count_table();
  const std::lock_guard<std::mutex> lock(t.mutex);
  return extend(t, N, k, cap);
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
  if (u > top) return tabulon::detail::special::choose(N, k);
  return (*entry_with(N, k, u))[static_cast<std::size_t>(u)];
}

std::optional<std::int64_t> mannWhitneyUCriticalValue(std::pair<std::int64_t, std::int64_t> sizes,
                                                      PValue<double> p) {
  const auto [m, n] = sizes;
  if (m < 1 || n < 1) return std::nullopt;
  std::int64_t N = 0;
  std::int64_t mn = 0;
  if (__builtin_add_overflow(m, n, &N) || __builtin_mul_overflow(m, n, &mn)) {
    throw std::length_error("Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes too large");
  }
  const double t = tabulon::detail::special::choose(N, n) * p.pValue();
  // A NaN t (C(N, n) overflowed and p = 0) is never reached by a count.
  if (!(t > 1.0)) return std::nullopt;
  const std::int64_t k = std::min(m, n);
  // k(N − k) = m·n: the scan ends where the entry does.
  for (std::int64_t cap = std::min<std::int64_t>(mn, 64);; cap = cap > mn / 2 ? mn : cap * 2) {
    const Entry e = entry_with(N, k, cap);
    for (std::size_t u = 1; u < e->size(); ++u) {
      if ((*e)[u] >= t) return static_cast<std::int64_t>(u) - 1;
    }
    if (cap == mn) return std::nullopt;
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
    const double sigma = std::sqrt(dm * dn * (dm + dn + 1.0) / 12.0);
    const double z = (dm * dn / 2.0 - ua) / sigma;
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
