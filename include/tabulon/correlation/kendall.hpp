#pragma once

// Kendall's rank correlation tau-b of paired observations, corrected for ties
// in either coordinate, in O(n log n) comparisons: one lexicographic sort, a
// merge sort by y that counts the discordant pairs while it merges, and three
// linear passes that count tied pairs. The pair counts are exact integers.

#include <algorithm>  // std::sort
#include <compare>    // std::three_way_comparable
#include <concepts>   // std::equality_comparable
#include <cstddef>    // std::size_t
#include <limits>     // std::numeric_limits
#include <ranges>     // std::ranges::random_access_range, std::ranges::size
#include <tuple>      // std::get
#include <utility>    // std::pair, std::swap
#include <vector>     // std::vector

#include "tabulon/export.hpp"  // TABULON_API

namespace tabulon::correlation::kendall {

/// @addtogroup correlation
/// @{

/// A coordinate type: a three-way comparison and an equality that agrees with it.
template <class T>
concept Ordered = std::three_way_comparable<T> && std::equality_comparable<T>;

namespace detail {

/// Unsigned count wide enough for every pair count the memory can hold.
__extension__ typedef unsigned __int128 Count;

/// tau-b from the exact counts: (nc − nd) / √((P − tieX)(P − tieY)), the
/// numerator and the product each rounded once to the nearest double.
TABULON_API double tau_b(Count n, Count nd, Count tie_x, Count tie_y, Count tie_xy) noexcept;

/// Pairs of elements tied under eq, on an array whose equal elements stand
/// next to each other: k(k − 1)/2 for every maximal run of k.
template <class T, class Eq>
Count tiedPairs(Eq eq, const std::vector<T>& a) {
  const std::size_t n = a.size();
  Count count = 0;
  Count k = 1;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (eq(a[i], a[i + 1])) {
      ++k;
    } else {
      count += k * (k - 1) / 2;
      k = 1;
    }
  }
  return count + k * (k - 1) / 2;
}

/// Sorts a[l … u] ascending and stable under less, adding its inversions to
/// nd. The two halves share the element at mid; the count stays exact.
template <class T, class Less>
void sortCountingSwaps(Less less, std::vector<T>& a, std::vector<T>& tmp, std::size_t l,
                       std::size_t u, Count& nd) {
  if (u == l) return;
  if (u - l == 1) {
    if (less(a[u], a[l])) {
      std::swap(a[l], a[u]);
      ++nd;
    }
    return;
  }
  const std::size_t mid = l + (u - l) / 2;
  sortCountingSwaps(less, a, tmp, l, mid, nd);
  sortCountingSwaps(less, a, tmp, mid, u, nd);
  const std::size_t m = mid - l;
  for (std::size_t i = 0; i < m; ++i) tmp[i] = a[l + i];
  std::size_t i_low = 0;
  std::size_t i_high = mid;
  std::size_t ins = l;
  while (true) {
    if (less(a[i_high], tmp[i_low])) {
      a[ins++] = a[i_high++];
      nd += m - i_low;
      if (i_high > u) {
        while (i_low < m) a[ins++] = tmp[i_low++];
        return;
      }
    } else {
      a[ins++] = tmp[i_low++];
      if (i_low == m) return;  // the rest of high stands in place already
    }
  }
}

template <class P>
using first_t = std::remove_cvref_t<decltype(std::get<0>(std::declval<P>()))>;
template <class P>
using second_t = std::remove_cvref_t<decltype(std::get<1>(std::declval<P>()))>;

}  // namespace detail

/// Kendall's tau-b of the pairs (x, y), in [−1, 1]; NaN below two pairs, when
/// every x or every y is equal, or when a coordinate holds a value not equal
/// to itself (a NaN). Any storage of pair-like elements; never throws beyond
/// the coordinate types' own operations and allocation.
template <std::ranges::random_access_range R>
  requires Ordered<detail::first_t<std::ranges::range_reference_t<R>>> &&
           Ordered<detail::second_t<std::ranges::range_reference_t<R>>>
double kendall(const R& pairs) {
  using A = detail::first_t<std::ranges::range_reference_t<R>>;
  using B = detail::second_t<std::ranges::range_reference_t<R>>;
  using Pair = std::pair<A, B>;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const std::size_t n = static_cast<std::size_t>(std::ranges::size(pairs));
  if (n <= 1) return nan;

  std::vector<Pair> a;
  a.reserve(n);
  for (auto&& p : pairs) {
    const auto& x = std::get<0>(p);
    const auto& y = std::get<1>(p);
    // Such a value has no place in the order: the sorts would be undefined.
    if (!(x == x) || !(y == y)) return nan;
    a.emplace_back(x, y);
  }
  std::sort(a.begin(), a.end(), [](const Pair& p, const Pair& q) {
    const auto c = p.first <=> q.first;
    return c < 0 || (c == 0 && p.second < q.second);
  });
  const detail::Count tie_x =
      detail::tiedPairs([](const Pair& p, const Pair& q) { return p.first == q.first; }, a);
  const detail::Count tie_xy = detail::tiedPairs(
      [](const Pair& p, const Pair& q) { return p.first == q.first && p.second == q.second; }, a);
  std::vector<Pair> tmp(n);
  detail::Count nd = 0;
  detail::sortCountingSwaps([](const Pair& p, const Pair& q) { return p.second < q.second; }, a,
                            tmp, 0, n - 1, nd);
  const detail::Count tie_y =
      detail::tiedPairs([](const Pair& p, const Pair& q) { return p.second == q.second; }, a);
  return detail::tau_b(n, nd, tie_x, tie_y, tie_xy);
}

/// @}

}  // namespace tabulon::correlation::kendall
