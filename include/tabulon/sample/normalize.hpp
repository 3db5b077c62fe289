#pragma once

// Standardisation of a sample into z-scores.

#include <optional>  // std::optional
#include <vector>    // std::vector

#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/export.hpp"         // TABULON_API

namespace tabulon::sample::normalize {

/// @addtogroup summaries
/// @{

/// The z-scores (x − mean) / sd in order, sd the square root of the unbiased
/// variance. No result below two elements or when sd is exactly 0; a NaN
/// element gives a result of NaNs, not no result.
TABULON_API std::optional<std::vector<double>> standardize(Sample xs);

/// `standardize` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::optional<std::vector<double>> standardize(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return standardize(s); });
}

/// @}

}  // namespace tabulon::sample::normalize
