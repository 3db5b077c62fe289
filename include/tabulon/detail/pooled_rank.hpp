#pragma once

// The ranking step that the rank-based tests share: a pool of (key, tag)
// entries is sorted by key and ranked as `rank` ranks, and each rank is handed
// over with its entry's tag. The sort must be well defined even when a key is
// not equal to itself (a NaN), so such keys are ordered last; the ranking
// then refuses them with the error of `rank`.

#include <algorithm>  // std::sort
#include <cstddef>    // std::size_t
#include <span>       // std::span
#include <utility>    // std::pair
#include <vector>     // std::vector

#include "tabulon/detail/kbn.hpp"
#include "tabulon/test/internal.hpp"

namespace tabulon::detail {

/// Strict weak order for any type ordered by `<` with `==`: elements by `<`,
/// an element not equal to itself after all others (for doubles, the order
/// of `NanLastLess`).
struct SelfUnequalLast {
  template <class T>
  constexpr bool operator()(const T& a, const T& b) const {
    return a < b || (!(b == b) && a == a);
  }
};

/// One entry of a pool: the key it is ranked by, and the tag it carries.
template <class K, class Tag>
struct Tagged {
  K key;    ///< ranked by
  Tag tag;  ///< carried along
};

/// Sorts `pool` by key (not stably), ranks the runs of equal keys as `rank`
/// does, and calls emit(tag, rank) for every entry in sorted order. Raises
/// the error of `rank` for a key not equal to itself.
template <class K, class Tag, class Emit>
void rank_pool(std::vector<Tagged<K, Tag>>& pool, Emit&& emit) {
  using E = Tagged<K, Tag>;
  if (pool.size() > 1) {
    std::sort(pool.begin(), pool.end(),
              [](const E& x, const E& y) { return SelfUnequalLast{}(x.key, y.key); });
  }
  auto same = [](const E& h, const E& x) { return h.key == x.key; };
  test::internal::detail::rank_runs(same, std::span<const E>(pool),
                                    [&](std::size_t b, double r) { emit(pool[b].tag, r); });
}

/// The compensated rank sums of the entries flagged true and of those
/// flagged false, after `rank_pool`. The true ranks are summed in sorted
/// order, the false ones last one first, as `splitByTags` hands them over.
template <class K>
std::pair<double, double> rank_sums_by_flag(std::vector<Tagged<K, bool>>& pool) {
  KBNSum flagged;
  std::vector<double> rest;
  rank_pool(pool, [&](bool flag, double r) {
    if (flag) {
      flagged.add(r);
    } else {
      rest.push_back(r);
    }
  });
  KBNSum others;
  for (auto it = rest.rbegin(); it != rest.rend(); ++it) others.add(*it);
  return {flagged.total(), others.total()};
}

}  // namespace tabulon::detail
