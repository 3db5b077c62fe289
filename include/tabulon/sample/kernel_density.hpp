#pragma once

// Kernel density estimate by diffusion on a mesh of a power-of-two number of
// points. The sample is binned on the mesh, the bin probabilities go through
// `transform::dct`, coefficient k is damped by exp(−½k²π²t*), and
// `transform::idct`, scaled, gives the density at the mesh points: the
// cosine-domain form of smoothing the bins with a Gaussian kernel. The
// smoothing parameter t* is the root on [0, 0.1], found by Ridders' method to
// 1e-14, of a fixed-point equation built from a chain of estimates of orders 7
// down to 2; without a root it is 0.28·N^−0.4 (N values).
//
// Results are fixed operation by operation (glibc's exp and pow included).

#include <cstdint>  // std::int64_t
#include <utility>  // std::pair
#include <vector>   // std::vector

#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/export.hpp"         // TABULON_API

namespace tabulon::sample::kernel_density {

/// @addtogroup transforms
/// @{

/// `kde_` over the sample's range widened by a tenth of it on each side (by
/// 0.1 when the sample has one value or all its values are equal), with its
/// first two errors and then its error for a NaN or infinite value. The mesh
/// encloses the sample, so there is no index error: a sample whose mesh does
/// not fit doubles throws `Error` instead, "Tabulon.KernelDensity.kde: sample
/// range too wide, the mesh overflows: values from … to …" when a bound or
/// twice their span overflows (values near ±1.8e308), and
/// "Tabulon.KernelDensity.kde: sample range too narrow, the bin width
/// underflows: mesh from … to … in n bins" when the bins are too narrow for the
/// extreme values to land in them (a range of a few subnormals, or a range
/// lost in rounding beside large values, as for a single value 1e300) or
/// the densities, up to n/(upper − lower), would overflow.
TABULON_API std::pair<std::vector<double>, std::vector<double>> kde(std::int64_t m, Sample xs);

/// (mesh, density) on n = `function::nextHighestPowerOfTwo`(m) points from
/// lower to upper, spaced (upper − lower)/(n − 1); the bins are n cells of
/// width ((upper − lower)/n)·(1 + 2^−52) from lower, as
/// `histogram::histogram_` counts them. Throws `Error`, before any work and in
/// this order: "Tabulon.KernelDensity.kde: empty sample"; "Tabulon.KernelDensity.kde:
/// invalid number of points" for m ≤ 1 or m > 2^62 (no power of two of that
/// size fits 64 bits); "Tabulon.KernelDensity.kde: bounds must be finite, got
/// … and …" for a NaN or infinite bound; "Tabulon.KernelDensity.kde: bounds
/// too far apart, twice their span overflows: got … and …" (the densities
/// divide by it); "Tabulon.KernelDensity.kde: bounds must differ, got … and
/// …" for lower == upper; "Tabulon.KernelDensity.kde: bounds too close, the
/// bin width underflows: got … and … for n bins" when the bins (of subnormal
/// width, rounded) would not hold upper or the densities, up to
/// n/|upper − lower|, would overflow (bounds within about n·2^-1024 of each
/// other); "Tabulon.KernelDensity.kde: sample
/// values must be finite, got … at index …" for the first NaN or infinite
/// value, which has no bin. Throws std::out_of_range for a finite value
/// outside the bins. lower > upper is accepted: the bins then run downward.
TABULON_API std::pair<std::vector<double>, std::vector<double>> kde_(std::int64_t m, double lower,
                                                                     double upper, Sample xs);

/// `kde` of any other storage of numbers.
template <SampleRange R>
std::pair<std::vector<double>, std::vector<double>> kde(std::int64_t m, R&& xs) {
  return tabulon::detail::with_sample(xs, [m](Sample s) { return kde(m, s); });
}

/// `kde_` of any other storage of numbers.
template <SampleRange R>
std::pair<std::vector<double>, std::vector<double>> kde_(std::int64_t m, double lower, double upper,
                                                         R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample s) { return kde_(m, lower, upper, s); });
}

/// @}

}  // namespace tabulon::sample::kernel_density
