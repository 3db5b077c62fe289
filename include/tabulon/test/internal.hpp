#pragma once

// Ranking with averaged ties, shared by every rank-based test and by the
// Spearman correlation, so that all of them give the same ranks for the same
// data: a run of k equal elements at the 1-based positions b … b + k − 1
// gets (b + b + (k − 1))·0.5 for each member.
//
// A value that is not equal to itself (a NaN under numeric equality) cannot
// start a run. Ranking refuses it: `rank` raises
// "Tabulon.Test.Internal.rank: value not equal to itself" when it meets one,
// and so does every ranking built on it, `rankUnsorted` included.

#include <algorithm>    // std::sort, std::reverse
#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <type_traits>  // std::remove_cvref_t
#include <utility>      // std::pair
#include <vector>       // std::vector

#include "tabulon/detail/invoke.hpp"
#include "tabulon/error.hpp"
#include "tabulon/export.hpp"

namespace tabulon::test::internal {

/// @addtogroup tests
/// @{

/// Raised by `rank` (and so by every ranking) for a value not equal to
/// itself.
inline constexpr std::string_view errNotEqualToItself =
    "Tabulon.Test.Internal.rank: value not equal to itself";

/// The state of `rank` between two emitted ranks.
template <class T>
class Rank {
 public:
  /// The four fields in order.
  constexpr Rank(std::int64_t rankCnt, double rankVal, double rankNum,
                 std::span<const T> rankVec) noexcept
      : m_rankCnt(rankCnt), m_rankVal(rankVal), m_rankNum(rankNum), m_rankVec(rankVec) {}

  /// How many more copies of `rankVal` are still to be emitted.
  constexpr std::int64_t rankCnt() const noexcept { return m_rankCnt; }
  /// The averaged rank being emitted; meaningful while `rankCnt` > 0.
  constexpr double rankVal() const noexcept { return m_rankVal; }
  /// The 1-based rank number that the next run starts at.
  constexpr double rankNum() const noexcept { return m_rankNum; }
  /// The part of the input not yet grouped into runs (a view, no copy).
  constexpr std::span<const T> rankVec() const noexcept { return m_rankVec; }

 private:
  std::int64_t m_rankCnt;
  double m_rankVal;
  double m_rankNum;
  std::span<const T> m_rankVec;
};

namespace detail {

[[noreturn]] TABULON_API void raise_not_equal_to_itself();

// Walks the runs of `sorted` as `rank` describes, calling emit(b, r) with the
// rank r of every 0-based position b, in order.
template <class T, class Eq, class Emit>
void rank_runs(Eq& eq, std::span<const T> sorted, Emit&& emit) {
  std::size_t position = 0;
  Rank<T> state(0, -1.0, 1.0, sorted);
  for (;;) {
    for (std::int64_t c = state.rankCnt(); c > 0; --c) emit(position++, state.rankVal());
    const std::span<const T> rest = state.rankVec();
    if (rest.empty()) return;
    const T& head = rest.front();
    std::size_t k = 0;
    while (k < rest.size() && tabulon::detail::invoke(eq, head, rest[k])) ++k;
    const double num = state.rankNum();
    if (k == 0) raise_not_equal_to_itself();
    if (k == 1) {
      emit(position++, num);
      state = Rank<T>(0, 0.0, num + 1.0, rest.subspan(1));
    } else {
      const auto run = static_cast<std::int64_t>(k);
      state = Rank<T>(run, (num + num + static_cast<double>(run - 1)) * 0.5,
                      num + static_cast<double>(run), rest.subspan(k));
    }
  }
}

}  // namespace detail

/// The 1-based ranks of `sorted`, element for element; a run of adjacent
/// elements equal to the run's first one under `eq` (called as eq(first,
/// candidate)) shares the mean of its positions. The order is not checked:
/// equal elements that are not adjacent do not share a rank. Raises
/// `errNotEqualToItself` for an element x with !eq(x, x).
template <class T, class Eq>
std::vector<double> rank(Eq eq, std::span<const T> sorted) {
  std::vector<double> out;
  out.reserve(sorted.size());
  detail::rank_runs(eq, sorted, [&out](std::size_t, double r) { out.push_back(r); });
  return out;
}

/// `rank` of any contiguous sequence (a vector, an array, a span).
template <class Eq, std::ranges::contiguous_range R>
  requires std::ranges::sized_range<R>
std::vector<double> rank(Eq eq, const R& sorted) {
  using T = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  return rank<T>(eq, std::span<const T>(std::ranges::data(sorted), std::ranges::size(sorted)));
}

namespace detail {

// The ranks of xs in input order: sort (value, index) pairs by value, rank
// the runs with the value's equality, and write each rank at its pair's
// index. A value not equal to itself could not be ranked, and would break the
// strict weak order the sort needs (a NaN under `<`), so it is refused before
// sorting.
template <class T>
std::vector<double> rank_unsorted(std::span<const T> xs) {
  const std::size_t n = xs.size();
  if (n == 0) return {};
  using Pair = std::pair<T, std::size_t>;
  std::vector<Pair> pairs;
  pairs.reserve(n);
  bool all_equal_to_themselves = true;
  for (std::size_t i = 0; i < n; ++i) {
    all_equal_to_themselves &= static_cast<bool>(xs[i] == xs[i]);
    pairs.emplace_back(xs[i], i);
  }
  if (!all_equal_to_themselves) raise_not_equal_to_itself();
  std::sort(pairs.begin(), pairs.end(),
            [](const Pair& a, const Pair& b) { return a.first < b.first; });
  std::vector<double> out(n);
  auto same_value = [](const Pair& a, const Pair& b) { return a.first == b.first; };
  rank_runs(same_value, std::span<const Pair>(pairs),
            [&](std::size_t b, double r) { out[pairs[b].second] = r; });
  return out;
}

}  // namespace detail

/// The averaged rank of every element of xs among all of them, at its input
/// position. Needs `<` to be a total order agreeing with `==` on the data;
/// for doubles, −0.0 and +0.0 tie, and a NaN raises `errNotEqualToItself`.
TABULON_API std::vector<double> rankUnsorted(std::span<const double> xs);

/// `rankUnsorted` over any element type ordered by `<` with `==`.
template <class T>
std::vector<double> rankUnsorted(std::span<const T> xs) {
  return detail::rank_unsorted<T>(xs);
}

/// `rankUnsorted` of any random-access sequence (other storage is copied once).
template <std::ranges::random_access_range R>
  requires std::ranges::sized_range<R>
std::vector<double> rankUnsorted(const R& xs) {
  using T = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  if constexpr (std::ranges::contiguous_range<R>) {
    return rankUnsorted(std::span<const T>(std::ranges::data(xs), std::ranges::size(xs)));
  } else {
    const std::vector<T> copy(std::ranges::begin(xs), std::ranges::end(xs));
    return rankUnsorted(std::span<const T>(copy));
  }
}

/// The values flagged true, in input order, and the values flagged false, in
/// reverse input order.
template <class T>
std::pair<std::vector<T>, std::vector<T>> splitByTags(std::span<const std::pair<bool, T>> tagged) {
  std::size_t trues = 0;
  for (const auto& p : tagged) trues += p.first ? 1 : 0;
  std::pair<std::vector<T>, std::vector<T>> out;
  out.first.reserve(trues);
  out.second.reserve(tagged.size() - trues);
  for (const auto& p : tagged) (p.first ? out.first : out.second).push_back(p.second);
  std::reverse(out.second.begin(), out.second.end());
  return out;
}

/// `splitByTags` of any contiguous sequence of (flag, value) pairs.
template <std::ranges::contiguous_range R>
  requires std::ranges::sized_range<R>
auto splitByTags(const R& tagged) {
  using P = std::remove_cvref_t<std::ranges::range_value_t<R>>;
  using T = typename P::second_type;
  return splitByTags<T>(
      std::span<const std::pair<bool, T>>(std::ranges::data(tagged), std::ranges::size(tagged)));
}

/// @}

}  // namespace tabulon::test::internal
