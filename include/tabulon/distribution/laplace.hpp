#pragma once

// The Laplace (double exponential) distribution with location μ and scale
// s ≥ 0, density exp(−|x − μ|/s)/(2s).
//
// A scale of 0 is a legal record (the fit of a one-element sample gives
// one); its densities are NaN, its cumulative function is a step that is
// NaN at μ, and its quantiles in (0, 1) are μ. On either side of μ the
// smaller tail probability is computed directly, never as 1 minus the other.

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/math.hpp"
#include "tabulon/detail/sample.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::laplace {

/// @addtogroup distributions
/// @{

class LaplaceDistribution;

namespace detail {
// The constructor's check as a result; the readers of all three forms use it.
TABULON_API std::expected<LaplaceDistribution, std::string> laplace_err(double mu, double s);
}  // namespace detail

/// The Laplace distribution: location μ (any double, NaN and infinities
/// included), scale s ≥ 0 (0 and +∞ included).
class TABULON_API LaplaceDistribution {
 public:
  /// μ: median, mean and mode.
  double ldLocation() const noexcept { return m_ldLocation; }
  /// s, the scale.
  double ldScale() const noexcept { return m_ldScale; }

  /// Field by field; a NaN location makes a record unequal to itself.
  bool operator==(const LaplaceDistribution&) const = default;

  // The closed forms are inline: a call costs a few nanoseconds, of which
  // a call into the library would be a good part.

  /// P(X ≤ x): 0.5·e^y for x ≤ μ, 1 − 0.5·e^−y above, y = (x − μ)/s.
  double cumulative(double x) const noexcept {
    const double y = (x - m_ldLocation) / m_ldScale;
    if (x <= m_ldLocation) return 0.5 * tabulon::detail::math::exp(y);
    return 1.0 - 0.5 * tabulon::detail::math::exp(-y);
  }
  /// P(X > x): 1 − 0.5·e^y for x ≤ μ, 0.5·e^−y above.
  double complCumulative(double x) const noexcept {
    const double y = (x - m_ldLocation) / m_ldScale;
    if (x <= m_ldLocation) return 1.0 - 0.5 * tabulon::detail::math::exp(y);
    return 0.5 * tabulon::detail::math::exp(-y);
  }
  /// exp(−|x − μ|/s)/(2s).
  double density(double x) const noexcept {
    return tabulon::detail::math::exp(-(tabulon::detail::math::fabs(x - m_ldLocation) / m_ldScale)) /
           (m_ldScale + m_ldScale);
  }
  /// −|x − μ|/s − ln 2 − ln s.
  double logDensity(double x) const noexcept;
  /// −∞ at 0, +∞ at 1, μ at 0.5; raises for p outside [0, 1] or NaN.
  double quantile(double p) const {
    using tabulon::detail::math::log;
    if (p > 0.0 && p < 0.5) return m_ldLocation + m_ldScale * log(p + p);
    if (p > 0.5 && p < 1.0) return m_ldLocation - m_ldScale * log(2.0 - (p + p));
    return quantile_edge(p, false);
  }
  /// +∞ at 0, −∞ at 1, μ at 0.5; raises (quantile's message) for p outside
  /// [0, 1] or NaN.
  double complQuantile(double p) const {
    using tabulon::detail::math::log;
    if (p > 0.0 && p < 0.5) return m_ldLocation - m_ldScale * log(p + p);
    if (p > 0.5 && p < 1.0) return m_ldLocation + m_ldScale * log(2.0 - (p + p));
    return quantile_edge(p, true);
  }

  /// μ.
  double mean() const noexcept { return m_ldLocation; }
  /// 2s², computed as (s + s)·s.
  double variance() const noexcept { return (m_ldScale + m_ldScale) * m_ldScale; }
  /// √((s + s)·s).
  double stdDev() const noexcept;
  /// ln(2s) + 1, in nats.
  double entropy() const noexcept;

  /// quantile(u) at one uniform u of [0, 1] (one 64-bit word): −∞ and +∞
  /// are possible, at u = 0 and u = 1.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return genContinuous(*this, g);
  }

  /// Location: the sample median (continuous quantile estimator with the
  /// median-unbiased parameters); scale: the mean absolute deviation from
  /// it. Nothing for an empty sample. Built without the constructor's
  /// check: an infinite element, or a spread beyond the doubles, gives an
  /// infinite or NaN scale. Raises the quantile estimator's error for a
  /// sample that holds NaN.
  static std::optional<LaplaceDistribution> fromSample(Sample xs);

 private:
  // The quantiles at 0, ½ and 1 (complemented or not), and their range
  // error for any other p.
  double quantile_edge(double p, bool complemented) const;

  constexpr LaplaceDistribution(double mu, double s) noexcept : m_ldLocation(mu), m_ldScale(s) {}
  friend std::expected<LaplaceDistribution, std::string> detail::laplace_err(double, double);

  double m_ldLocation;
  double m_ldScale;
};

/// The record when s ≥ 0 (0 and +∞ pass; any location); otherwise (s < 0 or
/// NaN) raises
/// "Tabulon.Distribution.Laplace.laplace: scale parameter must be positive.
/// Got " followed by s.
TABULON_API LaplaceDistribution laplace(double mu, double s);

/// The record when s ≥ 0, otherwise nothing. Never raises.
TABULON_API std::optional<LaplaceDistribution> laplaceE(double mu, double s) noexcept;

/// Text "laplace μ s"; JSON {"ldLocation", "ldScale"}; binary μ, s. Every
/// reader applies the constructor's check and message.
constexpr auto tabulon_forms(std::type_identity<LaplaceDistribution>) {
  using D = LaplaceDistribution;
  return forms::params<D>("laplace", detail::laplace_err,
                          forms::field("ldLocation", &D::ldLocation),
                          forms::field("ldScale", &D::ldScale));
}

/// @}

}  // namespace tabulon::distribution::laplace
