#pragma once

#include <concepts>  // std::convertible_to, std::same_as
#include <ranges>    // std::ranges::random_access_range, ...
#include <span>      // std::span
#include <vector>    // std::vector

namespace tabulon {

/// A read-only contiguous sequence of doubles: the input of every sample
/// operation.
using Sample = std::span<const double>;

/// Any other random-access storage of numbers (references to values, foreign
/// containers, other element types) that sample operations also accept.
template <class R>
concept SampleRange =
    std::ranges::random_access_range<R> && std::ranges::sized_range<R> &&
    std::convertible_to<std::ranges::range_reference_t<R>, double> &&
    !std::convertible_to<R, Sample>;

namespace detail {

/// Calls f with the elements of r as a `Sample`: in place when r holds
/// contiguous doubles, otherwise through one copy. Range overloads of the
/// sample operations forward here so that each algorithm exists once.
template <class R, class F>
decltype(auto) with_sample(R&& r, F&& f) {
  using value = std::remove_cv_t<std::ranges::range_value_t<R>>;
  if constexpr (std::ranges::contiguous_range<R> && std::same_as<value, double>) {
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
