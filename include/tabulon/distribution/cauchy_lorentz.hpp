#pragma once

// The Cauchy–Lorentz distribution with median m and scale s > 0, density
// 1/(π s (1 + ((x − m)/s)²)).
//
// Its tails are too heavy for a mean or a variance, so the record offers no
// moments and no fit to a sample. Both tails of the cumulative function are
// computed from the small side (atan of the reciprocal), so far tails keep
// their relative precision instead of cancelling against 1.

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/math.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::cauchy_lorentz {

/// @addtogroup distributions
/// @{

class CauchyDistribution;

namespace detail {
// The constructor's check as a result; the readers of all three forms use it.
TABULON_API std::expected<CauchyDistribution, std::string> cauchy_distribution_err(double m,
                                                                                   double s);
}  // namespace detail

/// Median 0, scale 1.
TABULON_API const CauchyDistribution& standardCauchy() noexcept;

/// The Cauchy–Lorentz distribution: median m (any double, NaN and
/// infinities included), scale s > 0 (+∞ included).
class TABULON_API CauchyDistribution {
 public:
  /// m, the median and the location of the density's peak.
  double cauchyDistribMedian() const noexcept { return m_cauchyDistribMedian; }
  /// s: the density is half its peak at m ± s.
  double cauchyDistribScale() const noexcept { return m_cauchyDistribScale; }

  /// Field by field; a NaN median makes a record unequal to itself.
  bool operator==(const CauchyDistribution&) const = default;

  // The closed forms are inline: a call costs a few nanoseconds, of which
  // a call into the library would be a good part.

  /// P(X ≤ x); the lower tail (x − m < −s) as atan(−1/y)/π.
  double cumulative(double x) const noexcept {
    const double y = (x - m_cauchyDistribMedian) / m_cauchyDistribScale;
    if (y < -1.0) return tabulon::detail::math::atan(-1.0 / y) / pi;
    return 0.5 + tabulon::detail::math::atan(y) / pi;
  }
  /// P(X > x); the upper tail (x − m > s) as atan(1/y)/π.
  double complCumulative(double x) const noexcept {
    const double y = (x - m_cauchyDistribMedian) / m_cauchyDistribScale;
    if (y > 1.0) return tabulon::detail::math::atan(1.0 / y) / pi;
    return 0.5 - tabulon::detail::math::atan(y) / pi;
  }
  /// (1/π)/(s·(y² + 1)), y = (x − m)/s.
  double density(double x) const noexcept {
    const double y = (x - m_cauchyDistribMedian) / m_cauchyDistribScale;
    return inv_pi / (m_cauchyDistribScale * (y * y + 1.0));
  }
  /// ln of the density; −∞ where the density underflows.
  double logDensity(double x) const noexcept;
  /// −∞ at 0, +∞ at 1, m at 0.5; raises for p outside [0, 1] or NaN.
  double quantile(double p) const;
  /// +∞ at 0, −∞ at 1, m at 0.5; raises (quantile's message) for p outside
  /// [0, 1] or NaN.
  double complQuantile(double p) const;
  /// ln s + ln 4π, in nats.
  double entropy() const noexcept;

  /// quantile(u) at one uniform u of [0, 1] (one 64-bit word): −∞ and +∞
  /// are possible, at u = 0 and u = 1.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return genContinuous(*this, g);
  }

 private:
  // The doubles nearest π and 1/π.
  static constexpr double pi = 3.141592653589793;
  static constexpr double inv_pi = 0.3183098861837907;

  constexpr CauchyDistribution(double m, double s) noexcept
      : m_cauchyDistribMedian(m), m_cauchyDistribScale(s) {}
  friend std::expected<CauchyDistribution, std::string> detail::cauchy_distribution_err(double,
                                                                                        double);
  friend const CauchyDistribution& standardCauchy() noexcept;

  double m_cauchyDistribMedian;
  double m_cauchyDistribScale;
};

/// The record when s > 0 (+∞ passes; any median); otherwise (s ≤ 0 or NaN)
/// raises
/// "Tabulon.Distribution.CauchyLorentz.cauchyDistribution: FWHM must be
/// positive. Got " followed by s.
TABULON_API CauchyDistribution cauchyDistribution(double m, double s);

/// The record when s > 0, otherwise nothing. Never raises.
TABULON_API std::optional<CauchyDistribution> cauchyDistributionE(double m, double s) noexcept;

/// Text "cauchyDistribution m s"; JSON {"cauchyDistribMedian", "cauchyDistribScale"};
/// binary m, s. Every reader applies the constructor's check and message.
constexpr auto tabulon_forms(std::type_identity<CauchyDistribution>) {
  using D = CauchyDistribution;
  return forms::params<D>("cauchyDistribution", detail::cauchy_distribution_err,
                          forms::field("cauchyDistribMedian", &D::cauchyDistribMedian),
                          forms::field("cauchyDistribScale", &D::cauchyDistribScale));
}

/// @}

}  // namespace tabulon::distribution::cauchy_lorentz
