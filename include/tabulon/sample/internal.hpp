#pragma once

// The compensated (Kahan–Babuška–Neumaier) sum that every sum over a sample in
// the library performs, and the compensated sum of squared deviations.

#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/export.hpp"         // TABULON_API

namespace tabulon::sample::internal {

/// @addtogroup summaries
/// @{

/// Compensated sum of the elements, one term at a time in sequence order; 0
/// for an empty sample. An infinite element or an overflowing running sum
/// gives NaN.
TABULON_API double sum(Sample xs) noexcept;

/// `sum` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double sum(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return sum(s); });
}

/// Compensated sum of (x − m)·(x − m) over the sample; 0 for an empty one.
TABULON_API double robustSumVar(double m, Sample xs) noexcept;

/// `robustSumVar` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double robustSumVar(double m, R&& xs) {
  return tabulon::detail::with_sample(xs, [m](Sample s) { return robustSumVar(m, s); });
}

/// @}

}  // namespace tabulon::sample::internal
