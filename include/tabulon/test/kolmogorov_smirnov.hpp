#pragma once

// Kolmogorov–Smirnov statistics, the distribution of the one-sample
// statistic, and the tests built on them.
//
// The one-sample statistic D is the largest distance between a sample's
// empirical distribution function and a given cumulative function F, taken
// at each sorted value from both sides of its step; the two-sample statistic
// the largest distance between two empirical distribution functions, found
// in one merge pass in which a run of equal values moves as a whole.
// The exact distribution of D follows Marsaglia, Tsang and Wang (2003):
// the n-th power of a (2k − 1)-square matrix, kept beside a decimal exponent
// so that no element overflows or underflows; every step of it is fixed, and
// its products are those of `matrix::multiply`, so the last bits are the
// same on every platform.
//
// A sample that holds a NaN has no statistic: both statistics return NaN
// for it (before F is called), and the tests then raise the p-value error.

#include <cmath>        // std::isnan
#include <concepts>     // std::convertible_to
#include <cstdint>      // std::int64_t
#include <functional>   // std::invoke
#include <memory>       // std::addressof
#include <optional>     // std::optional
#include <type_traits>  // std::is_invocable_r_v, std::remove_reference_t
#include <utility>      // std::move

#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/distribution.hpp"   // distribution::Distribution, distribution::cumulative
#include "tabulon/export.hpp"         // TABULON_API
#include "tabulon/matrix.hpp"         // tabulon::Matrix
#include "tabulon/test/types.hpp"     // types::Test, types::Unit

namespace tabulon::test::kolmogorov_smirnov {

/// @addtogroup tests
/// @{

/// A cumulative distribution function as the statistics take it: any
/// callable from double to double.
template <class F>
concept CdfFunction = std::is_invocable_r_v<double, F&, double>;

/// Either a `Sample` or any other storage of numbers that samples accept.
template <class R>
concept SampleLike = SampleRange<R> || std::convertible_to<R, Sample>;

namespace detail {

// A borrowed reference to a caller's F, so that the statistics are compiled
// once rather than in every caller.
struct CdfRef {
  const void* f;
  double (*call)(const void*, double);
};

// f must outlive the reference; F may be a plain function type.
template <class F>
CdfRef cdf_ref(const F& f) {
  return {static_cast<const void*>(std::addressof(f)), [](const void* p, double x) -> double {
            return static_cast<double>(std::invoke(*static_cast<const F*>(p), x));
          }};
}

TABULON_API double one_sample_d(CdfRef f, Sample xs);
TABULON_API std::optional<types::Test<types::Unit>> one_sample_test(CdfRef f, Sample xs);

}  // namespace detail

// ---------------------------------------------------------------------------
// Statistics

/// The one-sample statistic D of the sample against F: with xs the sorted
/// copy and s_i = i/n, the largest over i of max(|F(xs[i]) − s_i|,
/// |F(xs[i]) − s_(i+1)|), where max(a, b) is b when a ≤ b and a otherwise
/// (a NaN from F at the smallest value makes D NaN; at a larger one it is
/// passed over). F is called once per value, smallest first. An empty sample
/// gives 0 without calling F; a sample holding a NaN gives NaN without
/// calling F. Raises nothing of its own.
template <CdfFunction F>
double kolmogorovSmirnovCdfD(const F& f, Sample xs) {
  const auto call = [&f](double x) -> double { return std::invoke(f, x); };
  return detail::one_sample_d(detail::cdf_ref(call), xs);
}

/// `kolmogorovSmirnovCdfD` on any other storage of the sample.
template <CdfFunction F, SampleRange R>
double kolmogorovSmirnovCdfD(const F& f, R&& xs) {
  return tabulon::detail::with_sample(xs, [&f](Sample s) { return kolmogorovSmirnovCdfD(f, s); });
}

/// The one-sample statistic D against the distribution's `cumulative`:
/// exactly `kolmogorovSmirnovCdfD` with x ↦ cumulative(d, x).
template <distribution::Distribution D, SampleLike R>
double kolmogorovSmirnovD(const D& d, R&& xs) {
  return kolmogorovSmirnovCdfD([&d](double x) { return distribution::cumulative(d, x); },
                               std::forward<R>(xs));
}

/// The two-sample statistic: the largest |i1/n1 − i2/n2| met in one merge
/// pass over the sorted copies, where each step moves the position of the
/// smaller value (of both, when equal) past its whole run of equal values.
/// In [0, 1]; the same bits with the samples exchanged. 0 when either sample
/// is empty; NaN when either holds a NaN. Raises nothing.
TABULON_API double kolmogorovSmirnov2D(Sample xs1, Sample xs2);

/// `kolmogorovSmirnov2D` on any other storage of the samples.
template <SampleLike R1, SampleLike R2>
  requires(!(std::convertible_to<R1, Sample> && std::convertible_to<R2, Sample>))
double kolmogorovSmirnov2D(R1&& xs1, R2&& xs2) {
  return tabulon::detail::with_sample(xs1, [&xs2](Sample a) {
    return tabulon::detail::with_sample(xs2, [a](Sample b) { return kolmogorovSmirnov2D(a, b); });
  });
}

// ---------------------------------------------------------------------------
// Distribution of the one-sample statistic

/// P(D_n < d) for a sample of n values from a continuous distribution. With
/// s = n·d², the closed form 1 − 2·exp(−c·s), c = 0.331/√n + 2.000071 +
/// 1.409/n, when s > 7.24 or (s > 3.76 and n > 99); otherwise the exact
/// value from the matrix power, whose final factor n!/nⁿ comes from
/// `ksFinalScaling` (from Stirling's formula beyond n = 10^7). A negative d on the exact path gives 0 (the
/// value at d = 0); a NaN d gives NaN. Raises `Error` for n ≤ 0. A matrix
/// too large to hold fails with std::bad_alloc or std::length_error.
TABULON_API double kolmogorovSmirnovProbability(std::int64_t n, double d);

/// A matrix with a separate decimal exponent: it stands for
/// scaledMatrix · 10^scaleExponent.
class TABULON_API KSMatrix {
 public:
  /// The record of the two fields, unchecked.
  KSMatrix(std::int64_t scaleExponent, Matrix scaledMatrix)
      : m_scaleExponent(scaleExponent), m_scaledMatrix(std::move(scaledMatrix)) {}

  /// The decimal exponent.
  std::int64_t scaleExponent() const noexcept { return m_scaleExponent; }
  /// The matrix, without its exponent.
  const Matrix& scaledMatrix() const noexcept { return m_scaledMatrix; }

  /// Same exponent, same shape and equal elements.
  friend bool operator==(const KSMatrix& a, const KSMatrix& b) {
    return a.m_scaleExponent == b.m_scaleExponent &&
           a.m_scaledMatrix.rows() == b.m_scaledMatrix.rows() &&
           a.m_scaledMatrix.cols() == b.m_scaledMatrix.cols() &&
           (a.m_scaledMatrix.array() == b.m_scaledMatrix.array()).all();
  }

 private:
  std::int64_t m_scaleExponent;
  Matrix m_scaledMatrix;
};

/// The (2k − 1)-square matrix H of the exact distribution, for h = k − n·d:
/// ones on and below the superdiagonal; h^1 … h^m taken from the first
/// column and from the last row (twice from their shared corner); (2h − 1)^m
/// added back to the corner when 2h > 1; the i-th subdiagonal divided by
/// (i + 1)!. Raises `Error` for k < 1; std::length_error when 2k − 1 rows
/// cannot be held, std::bad_alloc when they cannot be allocated.
TABULON_API Matrix ksInitialMatrix(std::int64_t k, double h);

/// The n-th power of a square `KSMatrix` by repeated squaring from the top
/// bit of n: the square of the power for n quot 2, times the base on the
/// right when n is odd, each product passed through `ksMatrixRescale`.
/// n = 1 gives the input unchanged. Raises `Error` for n < 1.
TABULON_API KSMatrix ksMatrixPower(const KSMatrix& a, std::int64_t n);

/// When the centre element (rows quot 2, columns quot 2) exceeds 1e140, the
/// matrix times 1e-140 with the exponent raised by 140; otherwise (a NaN
/// centre, an empty matrix) the input unchanged.
TABULON_API KSMatrix ksMatrixRescale(KSMatrix a);

/// c · n!/nⁿ · 10^e. For n up to 10^7, formed step by step as
/// c·1/n·2/n·…·n/n, moving a factor 10^140 into the exponent whenever the
/// running value falls below 1e-140, and scaled by the integer power of ten
/// at the end (+∞ above 10^308); the steps stop early, with the same result,
/// once the value can no longer change (0 when a positive value's exponent
/// has fallen to −309). For larger n a positive finite c is taken from
/// Stirling's formula in logarithms, within about 1e-14 of the exact value
/// (1e-12 near n = 2^63), 0 or +∞ beyond the doubles; any other c keeps the
/// steps, which end within a few.
TABULON_API double ksFinalScaling(double c, std::int64_t e, std::int64_t n);

// ---------------------------------------------------------------------------
// Limiting distribution of the scaled two-sample statistic

/// K(z), the limiting distribution function of the scaled two-sample
/// statistic, by two truncated series that meet at 1.18. 0 for z = 0 and
/// for positive z so small that exp(−π²/(8z²)) is 0; NaN for a NaN z.
/// Raises `Error` "kolmogorovSmirnov2D: internal error" for z < 0.
TABULON_API double kolmogorovLimitCdf(double z);

// ---------------------------------------------------------------------------
// Tests

/// Whether the sample comes from the distribution whose cumulative function
/// is F: `testStatistics` is D (`kolmogorovSmirnovCdfD`), `testSignificance`
/// 1 − `kolmogorovSmirnovProbability`(n, D), `testDistribution` `Unit` (the
/// test names none). Nothing for an empty sample, without calling F. Raises
/// the `mkPValue` error when the p-value is not in [0, 1], as for a NaN D
/// (a NaN from F at the smallest value, a NaN in the sample).
template <CdfFunction F>
std::optional<types::Test<types::Unit>> kolmogorovSmirnovTestCdf(const F& f, Sample xs) {
  const auto call = [&f](double x) -> double { return std::invoke(f, x); };
  return detail::one_sample_test(detail::cdf_ref(call), xs);
}

/// `kolmogorovSmirnovTestCdf` on any other storage of the sample.
template <CdfFunction F, SampleRange R>
std::optional<types::Test<types::Unit>> kolmogorovSmirnovTestCdf(const F& f, R&& xs) {
  return tabulon::detail::with_sample(xs,
                                      [&f](Sample s) { return kolmogorovSmirnovTestCdf(f, s); });
}

/// Exactly `kolmogorovSmirnovTestCdf` with x ↦ cumulative(d, x).
template <distribution::Distribution D, SampleLike R>
std::optional<types::Test<types::Unit>> kolmogorovSmirnovTest(const D& d, R&& xs) {
  return kolmogorovSmirnovTestCdf([&d](double x) { return distribution::cumulative(d, x); },
                                  std::forward<R>(xs));
}

/// Whether two samples come from one distribution. With D the two-sample
/// statistic and en = √(n1·n2/(n1 + n2)), the statistic is the scaled
/// z = D·(en + 0.12 + 0.11/en) (not D), and the p-value 1 − K(z) of
/// `kolmogorovLimitCdf`; `testDistribution` is `Unit`. Nothing when either
/// sample is empty. Raises the `mkPValue` error when the p-value is not in
/// [0, 1], as when a sample holds a NaN.
TABULON_API std::optional<types::Test<types::Unit>> kolmogorovSmirnovTest2(Sample xs1, Sample xs2);

/// `kolmogorovSmirnovTest2` on any other storage of the samples.
template <SampleLike R1, SampleLike R2>
  requires(!(std::convertible_to<R1, Sample> && std::convertible_to<R2, Sample>))
std::optional<types::Test<types::Unit>> kolmogorovSmirnovTest2(R1&& xs1, R2&& xs2) {
  return tabulon::detail::with_sample(xs1, [&xs2](Sample a) {
    return tabulon::detail::with_sample(xs2,
                                        [a](Sample b) { return kolmogorovSmirnovTest2(a, b); });
  });
}

/// @}

}  // namespace tabulon::test::kolmogorov_smirnov
