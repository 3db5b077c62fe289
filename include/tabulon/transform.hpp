#pragma once

// The radix-2 fast Fourier transform of power-of-two lengths, its inverse, and
// the cosine transforms DCT-II (`dct`) and DCT-III (`idct`) built on them.
//
// Results are fixed to the last bit by the order of operations, which the
// diffusion density estimate relies on: a bit-reversal permutation, then
// butterflies whose twiddle angle is a running sum of one rounded step per
// flight, with that angle's cos and sin, every twiddle multiplied out (also
// (1, 0)), no fused multiply-add. The butterflies work on plain doubles:
// std::complex multiplication treats NaN and infinite parts differently.
//
// Twiddles are computed once in the process and kept, shared by all threads.
// Those of the stages of every length up to 2^23 take 16 bytes per flight,
// 16·(n − 1) bytes once lengths up to n have run: about one array of n
// complex values (16 KB for n = 2^10, 16 MB for 2^20, 128 MB at most, for
// 2^23 and beyond). The weights of the cosine transforms are kept for the
// lengths used most recently, within 32 MB. Longer lengths compute the rest
// for each call: beyond 2^20 a cosine transform holds its weights (16·n
// bytes) while it runs, and beyond 2^23 a transform holds the twiddles of its
// stages past 2^22 (16·(n − 2^23) bytes). Besides these, a call holds its
// result and, for the cosine transforms, a working array of n complex values.
// Arrays of 4 MB and more are mapped all at once, on huge pages where the
// system grants them (Linux).
//
// Lengths must be powers of two (1 included). An empty input fails with the
// integer logarithm's error "Tabulon.Transform.log2: nonpositive input, got 0"
// rather than with the operation's own message.

#include <complex>      // std::complex
#include <concepts>     // std::convertible_to
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <type_traits>  // std::remove_cv_t
#include <vector>       // std::vector

#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/export.hpp"         // TABULON_API

namespace tabulon::transform {

/// @addtogroup transforms
/// @{

/// A read-only contiguous sequence of complex doubles.
using ComplexSequence = std::span<const std::complex<double>>;

/// Any other random-access storage of complex numbers that the transforms
/// also accept; results are the same as for a `ComplexSequence` of the values.
template <class R>
concept ComplexRange =
    std::ranges::random_access_range<R> && std::ranges::sized_range<R> &&
    std::convertible_to<std::ranges::range_reference_t<R>, std::complex<double>> &&
    !std::convertible_to<R, ComplexSequence>;

/// X_k = Σ_j x_j·exp(−2πi·jk/n), unscaled. Throws `Error` "Tabulon.Transform.fft:
/// bad vector length" when n is not a power of two.
TABULON_API std::vector<std::complex<double>> fft(ComplexSequence xs);

/// x_j = (1/n)·Σ_k X_k·exp(+2πi·jk/n): the conjugate of `fft` of the conjugates,
/// each part then divided by n. Throws `Error` "Tabulon.Transform.ifft: bad
/// vector length" when n is not a power of two. `ifft`(`fft` x) is x up to
/// rounding, not exactly.
TABULON_API std::vector<std::complex<double>> ifft(ComplexSequence xs);

/// The DCT-II with a factor 2 and no normalisation:
/// X_k = 2·Σ_j x_j·cos(πk(2j + 1)/(2n)). A single value x gives 2x without a
/// length test. Throws `Error` "Tabulon.Transform.dct: bad vector length" when
/// n is not a power of two.
TABULON_API std::vector<double> dct(Sample xs);

/// `dct` of the real parts; the imaginary parts play no part.
TABULON_API std::vector<double> dct_(ComplexSequence xs);

/// The unnormalised DCT-III: y_m = x_0 + 2·Σ_{k≥1} x_k·cos(πk(2m + 1)/(2n)), so
/// that `idct`(`dct` x) = 2n·x up to rounding. Throws `Error`
/// "Tabulon.Transform.dct: bad vector length" (the forward transform's
/// message) when n is not a power of two.
TABULON_API std::vector<double> idct(Sample xs);

/// `idct` of the real parts; the imaginary parts are never read.
TABULON_API std::vector<double> idct_(ComplexSequence xs);

namespace detail {

template <class R, class F>
decltype(auto) with_complex(R&& r, F&& f) {
  std::vector<std::complex<double>> copy;
  copy.reserve(std::ranges::size(r));
  for (auto&& z : r) copy.push_back(static_cast<std::complex<double>>(z));
  return f(ComplexSequence(copy));
}

}  // namespace detail

/// `fft` of any other storage of complex numbers.
template <ComplexRange R>
std::vector<std::complex<double>> fft(R&& xs) {
  return detail::with_complex(xs, [](ComplexSequence s) { return fft(s); });
}

/// `ifft` of any other storage of complex numbers.
template <ComplexRange R>
std::vector<std::complex<double>> ifft(R&& xs) {
  return detail::with_complex(xs, [](ComplexSequence s) { return ifft(s); });
}

/// `dct` of any other storage of numbers.
template <SampleRange R>
std::vector<double> dct(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return dct(s); });
}

/// `dct_` of any other storage of complex numbers.
template <ComplexRange R>
std::vector<double> dct_(R&& xs) {
  return detail::with_complex(xs, [](ComplexSequence s) { return dct_(s); });
}

/// `idct` of any other storage of numbers.
template <SampleRange R>
std::vector<double> idct(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return idct(s); });
}

/// `idct_` of any other storage of complex numbers.
template <ComplexRange R>
std::vector<double> idct_(R&& xs) {
  return detail::with_complex(xs, [](ComplexSequence s) { return idct_(s); });
}

/// @}

}  // namespace tabulon::transform
