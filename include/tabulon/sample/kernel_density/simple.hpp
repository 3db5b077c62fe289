#pragma once

// Direct kernel density estimates: the density at each evaluation point is
// the compensated sum over the sample of a kernel centred on each value,
// scaled by 1/(h·n). Two kernels (Gaussian, and Epanechnikov with half-width
// 0.75·h), a rule-of-thumb bandwidth factor for each, evenly spaced points,
// the estimate itself and two ready-made combinations. It shares nothing with
// the diffusion estimate of kernel_density.hpp.
//
// Every formula is evaluated in the order written, constants applied one by
// one (never folded), so results are fixed to the last bit given glibc's exp
// and pow. A kernel or a rule of the caller's may be any callable.

#include <cmath>        // std::sqrt
#include <concepts>     // std::convertible_to, std::regular_invocable
#include <cstdint>      // std::int64_t
#include <string_view>  // std::string_view
#include <type_traits>  // std::type_identity, std::invoke_result_t
#include <utility>      // std::pair, std::move
#include <vector>       // std::vector

#include "tabulon/detail/kbn.hpp"     // detail::KBNSum
#include "tabulon/detail/sample.hpp"  // tabulon::Sample, SampleRange, detail::with_sample
#include "tabulon/export.hpp"         // TABULON_API
#include "tabulon/forms.hpp"          // forms::record
#include "tabulon/sample.hpp"         // sample::varianceUnbiased

namespace tabulon::sample::kernel_density::simple {

/// @addtogroup transforms
/// @{

/// The points at which a direct estimate is evaluated. Any length, any values
/// (NaN and infinities included), in any order; nothing is checked.
///
/// Forms: text "Points {fromPoints = [1.5,-2.0]}" (in parentheses as an
/// argument); JSON {"fromPoints": [...]}; binary the vector alone, an 8-byte
/// count then the doubles.
class Points {
 public:
  /// Wraps the points as given.
  explicit Points(std::vector<double> points) noexcept : m_points(std::move(points)) {}

  /// The points, unchanged.
  const std::vector<double>& fromPoints() const noexcept { return m_points; }

  /// Same length, then equal elements as doubles in index order (a NaN equals
  /// nothing, 0.0 == −0.0).
  friend bool operator==(const Points&, const Points&) = default;

 private:
  std::vector<double> m_points;
};

/// The three forms of `Points`, in record syntax.
constexpr auto tabulon_forms(std::type_identity<Points>) {
  return forms::record<Points>(
      "Tabulon.Sample.KernelDensity.Simple", "Points",
      [](std::vector<double> v) { return Points(std::move(v)); },
      forms::field("fromPoints", &Points::fromPoints));
}

/// A kernel: (f, h, p, v) ↦ the contribution of the value v to the density at
/// the point p, with f = 1/(h·n) the scale of the estimate and h the bandwidth.
template <class K>
concept KernelFunction =
    std::regular_invocable<K&, double, double, double, double> &&
    std::convertible_to<std::invoke_result_t<K&, double, double, double, double>, double>;

/// A bandwidth rule: the sample size n, as a double, ↦ the factor by which
/// the standard deviation is multiplied.
template <class B>
concept BandwidthRule = std::regular_invocable<B&, double> &&
                        std::convertible_to<std::invoke_result_t<B&, double>, double>;

/// (80/(n·2/√π))^0.2, the Epanechnikov rule's factor; +∞ at n = 0.
TABULON_API double epanechnikovBW(double n);

/// (4/(3n))^0.2, the Gaussian rule's factor; +∞ at n = 0.
TABULON_API double gaussianBW(double n);

/// f·(1 − u²) with u = (v − p)/(0.75·h) when |u| ≤ 1, otherwise 0 (NaN u
/// included).
TABULON_API double epanechnikovKernel(double f, double h, double p, double v);

/// exp(−u²/2)·f/√(2π) with u = (v − p)/h, the constant applied as
/// ((f·0.5)·(2/√π))·(1/√2). No cut-off.
TABULON_API double gaussianKernel(double f, double h, double p, double v);

/// Throws `Error` "Tabulon.KernelDensity." + name + ": at least two points
/// required".
[[noreturn]] TABULON_API void errorShort(std::string_view name);

/// n points spread evenly from the sample's minimum − r to its maximum + r,
/// each computed directly as a + i·d (a = min − r, d = (max + r − a)/(n − 1)).
/// No points for n ≤ 0; the one point a for n = 1. Raises nothing of its own
/// (an empty sample gives NaN points).
TABULON_API Points choosePoints(std::int64_t n, double r, Sample xs);

/// `simplePDF` with `gaussianBW`, `gaussianKernel` and a margin of 3 bandwidths,
/// the kernel evaluated in the loop; the same values. A NaN or infinite value
/// is not refused: the bandwidth, every point and every density are NaN.
TABULON_API std::pair<Points, std::vector<double>> gaussianPDF(std::int64_t n, Sample xs);

/// `simplePDF` with `epanechnikovBW`, `epanechnikovKernel` and a margin of one
/// bandwidth, the kernel evaluated in the loop; the same values. A NaN or
/// infinite value is not refused: the bandwidth and every point are NaN, every
/// density 0.
TABULON_API std::pair<Points, std::vector<double>> epanechnikovPDF(std::int64_t n, Sample xs);

namespace detail {

template <class K>
std::vector<double> estimate_pdf(K& kernel, double h, Sample xs, const Points& points) {
  if (xs.size() < 2) errorShort("estimatePDF");
  const double f = 1.0 / (h * static_cast<double>(xs.size()));
  std::vector<double> densities;
  densities.reserve(points.fromPoints().size());
  for (const double p : points.fromPoints()) {
    tabulon::detail::KBNSum sum;
    for (const double v : xs) sum.add(kernel(f, h, p, v));
    densities.push_back(sum.total());
  }
  return densities;
}

}  // namespace detail

/// The standard deviation (unbiased variance, 0 below two values) times
/// rule(n). NaN for an empty sample with either rule given here.
template <BandwidthRule B>
double bandwidth(B&& rule, Sample xs) {
  return std::sqrt(sample::varianceUnbiased(xs)) * rule(static_cast<double>(xs.size()));
}

/// The density at each point: the compensated sum over the values v, in
/// order, of kernel(1/(h·n), h, p, v). Throws `Error`
/// "Tabulon.KernelDensity.estimatePDF: at least two points required" for
/// fewer than two values, before reading the points; whatever the kernel
/// throws passes through.
template <KernelFunction K>
std::vector<double> estimatePDF(K&& kernel, double h, Sample xs, const Points& points) {
  return detail::estimate_pdf(kernel, h, xs, points);
}

/// (points, densities): h = `bandwidth`(rule, xs), the points
/// `choosePoints`(n, h·factor, xs), then `estimatePDF` with h (and its error).
template <BandwidthRule B, KernelFunction K>
std::pair<Points, std::vector<double>> simplePDF(B&& rule, K&& kernel, double factor,
                                                 std::int64_t n, Sample xs) {
  const double h = bandwidth(rule, xs);
  Points points = choosePoints(n, h * factor, xs);
  std::vector<double> densities = detail::estimate_pdf(kernel, h, xs, points);
  return {std::move(points), std::move(densities)};
}

/// @name The same over any other storage of numbers
/// @{

/// `bandwidth` of any other storage of numbers.
template <BandwidthRule B, SampleRange R>
double bandwidth(B&& rule, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample s) { return bandwidth(rule, s); });
}

/// `choosePoints` of any other storage of numbers.
template <SampleRange R>
Points choosePoints(std::int64_t n, double r, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample s) { return choosePoints(n, r, s); });
}

/// `estimatePDF` of any other storage of numbers.
template <KernelFunction K, SampleRange R>
std::vector<double> estimatePDF(K&& kernel, double h, R&& xs, const Points& points) {
  return tabulon::detail::with_sample(
      xs, [&](Sample s) { return detail::estimate_pdf(kernel, h, s, points); });
}

/// `simplePDF` of any other storage of numbers.
template <BandwidthRule B, KernelFunction K, SampleRange R>
std::pair<Points, std::vector<double>> simplePDF(B&& rule, K&& kernel, double factor,
                                                 std::int64_t n, R&& xs) {
  return tabulon::detail::with_sample(
      xs, [&](Sample s) { return simplePDF(rule, kernel, factor, n, s); });
}

/// `gaussianPDF` of any other storage of numbers.
template <SampleRange R>
std::pair<Points, std::vector<double>> gaussianPDF(std::int64_t n, R&& xs) {
  return tabulon::detail::with_sample(xs, [n](Sample s) { return gaussianPDF(n, s); });
}

/// `epanechnikovPDF` of any other storage of numbers.
template <SampleRange R>
std::pair<Points, std::vector<double>> epanechnikovPDF(std::int64_t n, R&& xs) {
  return tabulon::detail::with_sample(xs, [n](Sample s) { return epanechnikovPDF(n, s); });
}

/// @}

/// @}

}  // namespace tabulon::sample::kernel_density::simple
