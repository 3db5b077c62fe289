#pragma once

// Estimates with asymmetric confidence intervals from bootstrapped values of
// a statistic: the percentile interval of one record, and Efron's
// bias-corrected and accelerated (BCa) interval of many, one task each.

#include <concepts>  // std::same_as
#include <cstddef>   // std::size_t
#include <span>      // std::span
#include <utility>   // std::pair
#include <vector>    // std::vector

#include "tabulon/detail/percentile.hpp"  // detail::percentile_bounds
#include "tabulon/export.hpp"             // TABULON_API
#include "tabulon/outcome.hpp"            // tabulon::Outcome
#include "tabulon/resampling.hpp"         // resampling::Bootstrap, resampling::Estimator
#include "tabulon/types.hpp"              // types::CL, types::Estimate, types::ConfInt

namespace tabulon::resampling::bootstrap {

/// @addtogroup resampling
/// @{

namespace detail {

// The sorts run in the library, so that this header needs no <algorithm>
// (which alone adds some 5,000 lines to every consumer).

/// The arithmetic types whose sort the library compiles.
template <class T>
concept LibrarySorted =
    std::same_as<T, float> || std::same_as<T, double> || std::same_as<T, long double> ||
    std::same_as<T, signed char> || std::same_as<T, unsigned char> || std::same_as<T, char> ||
    std::same_as<T, short> || std::same_as<T, unsigned short> || std::same_as<T, int> ||
    std::same_as<T, unsigned> || std::same_as<T, long> || std::same_as<T, unsigned long> ||
    std::same_as<T, long long> || std::same_as<T, unsigned long long>;

/// Sorts ascending in place with std::sort, floating NaNs after all numbers.
template <LibrarySorted T>
TABULON_API void sort_values(std::span<T> values);

/// Whether element i of `values` is ordered before element j.
using IndexLess = bool (*)(const void* values, std::size_t i, std::size_t j);

/// The indices 0 … n − 1 sorted by `less` with std::sort: the permutation
/// that std::sort of the values themselves applies, equal ones included.
TABULON_API std::vector<std::size_t> sorted_order(std::size_t n, IndexLess less,
                                                  const void* values);

template <class T>
bool index_less(const void* values, std::size_t i, std::size_t j) {
  return static_cast<bool>(static_cast<const T*>(values)[i] < static_cast<const T*>(values)[j]);
}

}  // namespace detail

/// The percentile interval of b at confidence cl: with n values and
/// c = n·(α/2), the bounds are the values of a sorted copy at index c
/// rounded half to even and at n − c truncated, unclamped. The copy is sorted
/// by T's `<` (floating NaNs last); the input is not changed. Throws
/// std::out_of_range when an index falls outside the values (no values, or
/// α = 0, which puts the upper index at n).
template <class T, template <class...> class V>
types::Estimate<types::ConfInt, T> basicBootstrap(const types::CL<double>& cl,
                                                  const Bootstrap<T, V>& b) {
  std::vector<T> sorted(b.resamples().begin(), b.resamples().end());
  if constexpr (detail::LibrarySorted<T>) {
    detail::sort_values(std::span<T>(sorted));
  } else {
    std::vector<T> in_order;
    in_order.reserve(sorted.size());
    for (const std::size_t i :
         detail::sorted_order(sorted.size(), &detail::index_less<T>, sorted.data())) {
      in_order.push_back(sorted[i]);
    }
    sorted = std::move(in_order);
  }
  const auto [lower, upper] = tabulon::detail::percentile_bounds(
      std::span<const T>(sorted), cl.significanceLevel(), tabulon::detail::OutsideIndex::Raise);
  const T& pt = b.fullSample();
  return types::Estimate<types::ConfInt, T>(pt, types::ConfInt<T>(pt - lower, upper - pt, cl));
}

/// Efron's BCa interval of every (estimator, record) pair at confidence cl,
/// x being the sample that was resampled and each record's `resamples`
/// ascending (as the bootstraps leave them; not sorted here). One task per
/// pair on the configured workers; results in the order of the pairs. A
/// task's failure (the jackknife's, the statistic's, or the normal
/// quantile's range error for empty resamples) is rethrown when its element
/// is used. A one-element sample, or resamples all at or all below the
/// point, give a zero-width interval; jackknife values that are all equal
/// give no acceleration.
TABULON_API std::vector<Outcome<types::Estimate<types::ConfInt>>> bootstrapBCA(
    const types::CL<double>& cl, Sample x,
    std::span<const std::pair<Estimator, Bootstrap<double>>> pairs);

/// @}

}  // namespace tabulon::resampling::bootstrap
