#pragma once

// Estimates with asymmetric confidence intervals from bootstrapped values of
// a statistic: the percentile interval of one record, and Efron's
// bias-corrected and accelerated (BCa) interval of many, one task each.

#include <algorithm>  // std::sort
#include <concepts>   // std::floating_point
#include <span>       // std::span
#include <utility>    // std::pair
#include <vector>     // std::vector

#include "tabulon/detail/percentile.hpp"  // detail::percentile_bounds
#include "tabulon/detail/sort.hpp"        // detail::NanLastLess
#include "tabulon/export.hpp"             // TABULON_API
#include "tabulon/outcome.hpp"            // tabulon::Outcome
#include "tabulon/resampling.hpp"         // resampling::Bootstrap, resampling::Estimator
#include "tabulon/types.hpp"              // types::CL, types::Estimate, types::ConfInt

namespace tabulon::resampling::bootstrap {

/// The percentile interval of b at confidence cl: with n values and
/// c = n·(α/2), the bounds are the values of a sorted copy at index c
/// rounded half to even and at n − c truncated, unclamped. The input is not
/// changed. Throws std::out_of_range when an index falls outside the values
/// (no values, or α = 0, which puts the upper index at n).
template <class T, template <class...> class V>
types::Estimate<types::ConfInt, T> basicBootstrap(const types::CL<double>& cl,
                                                  const Bootstrap<T, V>& b) {
  std::vector<T> sorted(b.resamples().begin(), b.resamples().end());
  if constexpr (std::floating_point<T>) {
    std::sort(sorted.begin(), sorted.end(), tabulon::detail::NanLastLess{});
  } else {
    std::sort(sorted.begin(), sorted.end());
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

}  // namespace tabulon::resampling::bootstrap
