#pragma once

#include <concepts>     // std::convertible_to, std::same_as
#include <iterator>     // std::ranges::begin, std::random_access_iterator, ...
#include <span>         // std::span
#include <type_traits>  // std::remove_cvref_t
#include <utility>      // std::declval
#include <vector>       // std::vector

namespace tabulon {

/// A read-only contiguous sequence of doubles: the input of every sample
/// operation.
/// @ingroup summaries
using Sample = std::span<const double>;

/// Any other random-access storage of numbers (references to values, foreign
/// containers, other element types) that sample operations also accept.
///
/// Spelt with the iterator concepts of `<iterator>` rather than the range
/// concepts of `<ranges>`, which would double what a distribution header costs
/// to compile; the meaning is that of a sized random-access range.
/// @ingroup summaries
template <class R>
concept SampleRange =
    requires(R& r) {
      { std::ranges::begin(r) } -> std::random_access_iterator;
      std::ranges::end(r);
      std::ranges::size(r);
    } &&
    std::convertible_to<std::iter_reference_t<decltype(std::ranges::begin(std::declval<R&>()))>,
                        double> &&
    !std::convertible_to<R, Sample>;

namespace detail {

/// Calls f with the elements of r as a `Sample`: in place when r holds
/// contiguous doubles, otherwise through one copy. Range overloads of the
/// sample operations forward here so that each algorithm exists once.
template <class R, class F>
decltype(auto) with_sample(R&& r, F&& f) {
  using iterator = decltype(std::ranges::begin(r));
  using value = std::remove_cv_t<std::iter_value_t<iterator>>;
  if constexpr (std::contiguous_iterator<iterator> && std::same_as<value, double>) {
    return f(Sample(std::ranges::data(r), std::ranges::size(r)));
  } else {
    std::vector<double> copy;
    copy.reserve(std::ranges::size(r));
    for (auto&& x : r) copy.push_back(static_cast<double>(x));
    return f(Sample(copy));
  }
}

}  // namespace detail
}  // namespace tabulon
