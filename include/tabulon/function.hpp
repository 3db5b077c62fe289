#pragma once

// Helpers on sequences: sorted and partially sorted copies, index sequences,
// the one-pass minimum and maximum, the next power of two, and counted loops.

#include <algorithm>    // std::sort, std::partial_sort, std::min
#include <cassert>      // assert
#include <compare>      // std::weak_order, std::weak_ordering
#include <concepts>     // std::convertible_to, std::same_as, std::invocable
#include <cstddef>      // std::size_t, std::ptrdiff_t
#include <cstdint>      // std::int64_t, std::uint64_t
#include <functional>   // std::invoke
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <type_traits>  // std::remove_cvref_t, std::invoke_result_t
#include <utility>      // std::pair
#include <vector>       // std::vector

#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/export.hpp"         // TABULON_API

namespace tabulon::function {

/// @addtogroup sequences
/// @{

/// A sequence that the generic sorts copy: random access with a known size.
template <class R>
concept SortableRange = std::ranges::random_access_range<R> && std::ranges::sized_range<R>;

/// An element type with a three-way comparison that never answers
/// "unordered" (floating types qualify through their weak order).
template <class T>
concept WeaklyOrdered = requires(const T& a, const T& b) {
  { std::weak_order(a, b) } -> std::convertible_to<std::weak_ordering>;
};

/// @}

}  // namespace tabulon::function

namespace tabulon::detail {

template <class R>
using range_element_t = std::remove_cvref_t<std::ranges::range_value_t<R>>;

template <class R>
std::vector<range_element_t<R>> copy_to_vector(R&& xs) {
  std::vector<range_element_t<R>> v;
  v.reserve(std::ranges::size(xs));
  for (auto&& x : xs) v.push_back(x);
  return v;
}

// `<` of a weak order: a strict weak order even for floating types, where
// plain `<` is not once NaN appears.
struct WeakLess {
  template <class T>
  bool operator()(const T& a, const T& b) const {
    return std::weak_order(a, b) < 0;
  }
};

}  // namespace tabulon::detail

namespace tabulon::function {

/// @addtogroup sequences
/// @{

/// Ascending sorted copy; NaNs go last. The input is not modified.
TABULON_API std::vector<double> sort(Sample xs);

/// `sort` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::vector<double> sort(R&& xs) {
  return detail::with_sample(xs, [](Sample s) { return sort(s); });
}

/// Ascending sorted copy by the element type's own weak order (doubles: as
/// `sort`). The sort is not stable.
template <SortableRange R>
  requires WeaklyOrdered<detail::range_element_t<R>>
std::vector<detail::range_element_t<R>> gsort(R&& xs) {
  if constexpr (std::same_as<detail::range_element_t<R>, double>) {
    return detail::with_sample(xs, [](Sample s) { return sort(s); });
  } else {
    auto v = detail::copy_to_vector(xs);
    std::sort(v.begin(), v.end(), detail::WeakLess{});
    return v;
  }
}

/// Ascending sorted copy by `cmp`, a three-way comparison whose result
/// converts to std::weak_ordering: a comparison that may answer "unordered"
/// (std::partial_ordering) is rejected, as no sort may run on it.
template <class Cmp, SortableRange R>
  requires std::convertible_to<std::invoke_result_t<Cmp&, const detail::range_element_t<R>&,
                                                    const detail::range_element_t<R>&>,
                               std::weak_ordering>
std::vector<detail::range_element_t<R>> sortBy(Cmp cmp, R&& xs) {
  auto v = detail::copy_to_vector(xs);
  using T = detail::range_element_t<R>;
  std::sort(v.begin(), v.end(), [&cmp](const T& a, const T& b) {
    return std::weak_ordering(std::invoke(cmp, a, b)) < 0;
  });
  return v;
}

/// Copy whose first min(k, n) elements are the min(k, n) smallest, ascending
/// (NaNs count as largest); the rest in no specified order. k < 0 counts as 0.
TABULON_API std::vector<double> partialSort(std::int64_t k, Sample xs);

/// `partialSort` of any other storage kind, by the element type's own weak
/// order (doubles: as above).
template <SortableRange R>
  requires(!std::convertible_to<R, Sample>) && WeaklyOrdered<detail::range_element_t<R>>
std::vector<detail::range_element_t<R>> partialSort(std::int64_t k, R&& xs) {
  if constexpr (std::same_as<detail::range_element_t<R>, double>) {
    return detail::with_sample(xs, [k](Sample s) { return partialSort(k, s); });
  } else {
    auto v = detail::copy_to_vector(xs);
    const auto n = static_cast<std::int64_t>(v.size());
    const auto m = k < 0 ? std::int64_t{0} : std::min(k, n);
    std::partial_sort(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end(),
                      detail::WeakLess{});
    return v;
  }
}

/// 0, 1, …, n − 1 for a sequence of n elements.
template <std::ranges::sized_range R>
std::vector<std::int64_t> indices(R&& xs) {
  const auto n = static_cast<std::int64_t>(std::ranges::size(xs));
  std::vector<std::int64_t> v;
  v.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) v.push_back(i);
  return v;
}

/// The pairs (i, x[i]) in order.
template <std::ranges::sized_range R>
std::vector<std::pair<std::int64_t, detail::range_element_t<R>>> indexed(R&& xs) {
  std::vector<std::pair<std::int64_t, detail::range_element_t<R>>> v;
  v.reserve(std::ranges::size(xs));
  std::int64_t i = 0;
  for (auto&& x : xs) v.emplace_back(i++, x);
  return v;
}

/// (minimum, maximum) in one pass from (+∞, −∞). A NaN replaces the running
/// minimum and is then replaced by the next element; the maximum skips NaNs.
/// So the minimum is the smallest element after the last NaN.
TABULON_API std::pair<double, double> minMax(Sample xs) noexcept;

/// `minMax` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::pair<double, double> minMax(R&& xs) {
  return detail::with_sample(xs, [](Sample s) { return minMax(s); });
}

/// The smallest power of two ≥ n for 1 ≤ n ≤ 2^62; 0 for every n ≤ 0.
/// Above 2^62 the power does not fit and the result wraps to INT64_MIN.
constexpr std::int64_t nextHighestPowerOfTwo(std::int64_t n) noexcept {
  // Unsigned throughout: n − 1 overflows for INT64_MIN in signed arithmetic.
  if (n <= 0) return 0;
  auto a = static_cast<std::uint64_t>(n) - 1;
  a |= a >> 1;
  a |= a >> 2;
  a |= a >> 4;
  a |= a >> 8;
  a |= a >> 16;
  a |= a >> 32;
  return static_cast<std::int64_t>(a + 1);
}

/// x · x.
constexpr double square(double x) noexcept { return x * x; }

/// v[i] = f(v[i]). Unchecked: the caller guarantees 0 ≤ i < size (asserted in
/// debug builds).
template <std::invocable<double> F>
void unsafeModify(std::span<double> v, std::int64_t i, F&& f) {
  assert(i >= 0 && static_cast<std::uint64_t>(i) < v.size() && "unsafeModify: index out of range");
  const auto k = static_cast<std::size_t>(i);
  v[k] = std::invoke(f, v[k]);
}

/// Runs action(i) for i = start, start + 1, …, end − 1 (nothing when start = end).
template <std::invocable<std::int64_t> F>
void for_(std::int64_t start, std::int64_t end, F&& action) {
  for (std::int64_t i = start; i != end; ++i) std::invoke(action, i);
}

/// Runs action(i) for i = start − 1, start − 2, …, end (nothing when start = end).
template <std::invocable<std::int64_t> F>
void rfor(std::int64_t start, std::int64_t end, F&& action) {
  for (std::int64_t i = start; i != end;) {
    --i;
    std::invoke(action, i);
  }
}

/// @}

}  // namespace tabulon::function
