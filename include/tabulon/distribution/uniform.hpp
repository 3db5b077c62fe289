#pragma once

// The continuous uniform distribution on a closed interval [a, b].
//
// Every way of making a record puts the smaller bound first: reversed bounds
// are swapped, equal or NaN bounds refused; infinite bounds are accepted.

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::uniform {

/// @addtogroup distributions
/// @{

namespace detail {
/// Raises "Tabulon.Distribution.Uniform.<operation>: p must be in [0,1]
/// range. Got: " p.
[[noreturn]] TABULON_API void raise_quantile(const char* operation, double p);
}  // namespace detail

/// The uniform distribution on [a, b], a < b.
class TABULON_API UniformDistribution {
 public:
  /// a, the lower bound.
  double uniformA() const noexcept { return m_uniformA; }
  /// b, the upper bound.
  double uniformB() const noexcept { return m_uniformB; }

  /// Field by field.
  bool operator==(const UniformDistribution&) const = default;

  // The closed forms are inline: a call costs a nanosecond or two, less
  // than a call into the library.

  /// 0 below a, 1 above b, else (x − a)/(b − a); NaN for a NaN x.
  double cumulative(double x) const noexcept {
    if (x < m_uniformA) return 0.0;
    if (x > m_uniformB) return 1.0;
    return (x - m_uniformA) / (m_uniformB - m_uniformA);
  }
  /// 1 below a, 0 above b, else 1 − (x − a)/(b − a).
  double complCumulative(double x) const noexcept {
    if (x < m_uniformA) return 1.0;
    if (x > m_uniformB) return 0.0;
    return 1.0 - (x - m_uniformA) / (m_uniformB - m_uniformA);
  }
  /// 1/(b − a) on [a, b] (both ends inside; so is NaN), else 0.
  double density(double x) const noexcept {
    if (x < m_uniformA || x > m_uniformB) return 0.0;
    return 1.0 / (m_uniformB - m_uniformA);
  }
  /// ln(1/(b − a)) on [a, b], else −∞.
  double logDensity(double x) const noexcept;
  /// a + (b − a)·p; raises for p outside [0, 1] or NaN.
  double quantile(double p) const {
    if (!(p >= 0.0 && p <= 1.0)) detail::raise_quantile("quantile", p);
    return m_uniformA + (m_uniformB - m_uniformA) * p;
  }
  /// b + (a − b)·p; raises for p outside [0, 1] or NaN.
  double complQuantile(double p) const {
    if (!(p >= 0.0 && p <= 1.0)) detail::raise_quantile("complQuantile", p);
    return m_uniformB + (m_uniformA - m_uniformB) * p;
  }

  /// (a + b)·0.5.
  double mean() const noexcept { return (m_uniformA + m_uniformB) * 0.5; }
  /// (b − a)·(b − a)/12.
  double variance() const noexcept;
  /// (b − a)·0.2886751345948129, the double nearest 1/√12.
  double stdDev() const noexcept;
  /// The square of stdDev(), which may differ from variance() in the last
  /// bits.
  std::optional<double> maybeVariance() const noexcept;
  /// ln(b − a), in nats.
  double entropy() const noexcept;

  /// A uniform double of [a, b]: one 64-bit word, none when a bound is
  /// infinite (the result is then a + b).
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return random::uniformDoubleR(m_uniformA, m_uniformB, g);
  }

 private:
  UniformDistribution(double a, double b) noexcept : m_uniformA(a), m_uniformB(b) {}
  friend TABULON_API std::optional<UniformDistribution> uniformDistrE(double a, double b);

  double m_uniformA;
  double m_uniformB;
};

/// The record on [min(a, b), max(a, b)]; raises "Tabulon.Distribution.
/// Uniform.uniform: wrong parameters" when the bounds are equal or either is
/// NaN.
TABULON_API UniformDistribution uniformDistr(double a, double b);

/// As uniformDistr, with nothing in place of the error. Never raises.
TABULON_API std::optional<UniformDistribution> uniformDistrE(double a, double b);

namespace detail {
/// The check of the readers: uniformDistrE, failing with the message of
/// uniformDistr.
TABULON_API std::expected<UniformDistribution, std::string> uniform_err(double a, double b);
}  // namespace detail

/// Text "uniformDistr a b"; JSON {"uniformA", "uniformB"}; binary a, b.
/// Readers swap reversed bounds as the constructors do.
constexpr auto tabulon_forms(std::type_identity<UniformDistribution>) {
  using D = UniformDistribution;
  return forms::params<D>("uniformDistr", detail::uniform_err,
                          forms::field("uniformA", &D::uniformA),
                          forms::field("uniformB", &D::uniformB));
}

/// @}

}  // namespace tabulon::distribution::uniform
