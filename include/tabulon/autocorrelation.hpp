#pragma once

// How a series depends on its own past: the autocovariance at every lag and
// the autocorrelation with approximate 95 % bands.

#include <tuple>   // std::tuple
#include <vector>  // std::vector

#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/export.hpp"         // TABULON_API

namespace tabulon::autocorrelation {

/// @addtogroup correlation
/// @{

/// Autocovariance c_k at lags k = 0 … n − 2: the compensated sum of the
/// products of the centred values (x_i − m)(x_(i+k) − m), divided by n at
/// every lag. Empty below two values.
TABULON_API std::vector<double> autocovariance(Sample xs);

/// As above, for any storage of numbers.
template <SampleRange R>
std::vector<double> autocovariance(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return autocovariance(s); });
}

/// (r, lower, upper) at lags 0 … n − 2: r_k = c_k / c_0, and the bands
/// −1/n ∓ 1.96·√((1 + 2·(r_1² + … + r_(k−1)²)) / n) (Bartlett's variance),
/// with element 0 of both bands 1.0.
/// Throws `tabulon::Error` below two values.
TABULON_API std::tuple<std::vector<double>, std::vector<double>, std::vector<double>>
autocorrelation(Sample xs);

/// As above, for any storage of numbers.
template <SampleRange R>
std::tuple<std::vector<double>, std::vector<double>, std::vector<double>> autocorrelation(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return autocorrelation(s); });
}

/// @}

}  // namespace tabulon::autocorrelation
