#pragma once

// The two-parameter Weibull distribution with shape k and scale λ on x ≥ 0,
// cumulative function 1 − exp(−(x/λ)^k).
//
// Everything is in closed form; the moments use ln Γ. The constructor's
// tests are k ≤ 0 and λ ≤ 0, so a NaN parameter passes them (as does +∞) and
// the operations then give NaN. The fit to a sample goes through an
// approximation from the mean and standard deviation that holds only for
// ratios sd/mean in [0.033, 1.45].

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

namespace tabulon::distribution::weibull {

/// @addtogroup distributions
/// @{

class WeibullDistribution;

/// The record when neither k ≤ 0 nor λ ≤ 0 holds (NaN and +∞ pass),
/// otherwise the message errMsg(k, λ). Never raises.
TABULON_API std::expected<WeibullDistribution, std::string> weibullDistrErr(double k,
                                                                            double lambda);

/// The Weibull distribution: shape k and scale λ, neither ≤ 0 (NaN and +∞
/// included).
class TABULON_API WeibullDistribution {
 public:
  /// k, the shape.
  double wdShape() const noexcept { return m_wdShape; }
  /// λ, the scale.
  double wdLambda() const noexcept { return m_wdLambda; }

  /// Field by field.
  bool operator==(const WeibullDistribution& o) const noexcept {
    return m_wdShape == o.m_wdShape && m_wdLambda == o.m_wdLambda;
  }

  /// 0 for x < 0, else −expm1(−(x/λ)^k).
  double cumulative(double x) const noexcept {
    if (x < 0.0) return 0.0;
    return -tabulon::detail::math::expm1(-tabulon::detail::math::pow(x / m_wdLambda, m_wdShape));
  }
  /// 1 for x < 0, else exp(−(x/λ)^k).
  double complCumulative(double x) const noexcept {
    if (x < 0.0) return 1.0;
    return tabulon::detail::math::exp(-tabulon::detail::math::pow(x / m_wdLambda, m_wdShape));
  }
  /// 0 for x < 0 and at +∞; 1/λ at x = 0 when k = 1.
  double density(double x) const noexcept;
  /// ln k + (k − 1)·ln x − k·ln λ − (x/λ)^k; −∞ for x < 0 and at +∞; the
  /// (k − 1)·ln x term is 0 when k = 1, also at x = 0.
  double logDensity(double x) const noexcept;
  /// 0 at 0, +∞ at 1; raises for p outside [0, 1] or NaN.
  double quantile(double p) const;
  /// +∞ at 0, 0 at 1; raises for q outside [0, 1] or NaN.
  double complQuantile(double q) const;

  /// λ·Γ(1 + 1/k).
  double mean() const noexcept;
  /// λ²·(Γ(1 + 2/k) − Γ(1 + 1/k)²).
  double variance() const noexcept;
  /// √variance.
  double stdDev() const noexcept;
  /// γ·(1 − 1/k) + ln(λ/k) + 1, in nats (γ the Euler–Mascheroni constant).
  double entropy() const noexcept;

  /// quantile(u) at one uniform u of [0, 1] (one 64-bit word).
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return genContinuous(*this, g);
  }

  /// weibullDistrApproxMeanStddevErr of the sample's mean and unbiased
  /// standard deviation; nothing for fewer than two elements, a zero
  /// variance or a ratio outside the approximation's range. Never raises.
  static std::optional<WeibullDistribution> fromSample(Sample xs);

 private:
  WeibullDistribution(double k, double lambda) noexcept;
  friend std::expected<WeibullDistribution, std::string> weibullDistrErr(double, double);

  double m_wdShape;
  double m_wdLambda;
  // ln k and k·ln λ of the log density, formed once.
  double m_logShape;
  double m_shapeLogLambda;
};

/// "Tabulon.Distribution.Weibull.weibullDistr: both shape and lambda must be
/// positive. Got shape " k " and lambda " λ.
TABULON_API std::string errMsg(double k, double lambda);

/// The record when neither k ≤ 0 nor λ ≤ 0; otherwise raises errMsg(k, λ).
TABULON_API WeibullDistribution weibullDistr(double k, double lambda);

/// The record with shape k and scale 1; raises errMsg(k, 1.0) for k ≤ 0.
TABULON_API WeibullDistribution weibullStandard(double k);

/// A record whose mean and standard deviation approximate m and s, by
/// k = (s/m)^−1.086 and λ = m/Γ(1 + 1/k); the message "Tabulon.Distribution.
/// Weibull.weibullDistr: stddev-mean ratio outside approximation accuracy
/// range [0.033, 1.45]. Got stddev " s " and mean " m when s/m lies outside
/// that range (both ends accepted), errMsg when the record fails
/// weibullDistrErr. Never raises.
TABULON_API std::expected<WeibullDistribution, std::string> weibullDistrApproxMeanStddevErr(
    double m, double s);

/// Text "weibullDistr k λ"; JSON {"wdShape", "wdLambda"}; binary k, λ. Every
/// reader applies weibullDistrErr and its message.
constexpr auto tabulon_forms(std::type_identity<WeibullDistribution>) {
  using D = WeibullDistribution;
  return forms::params<D>("weibullDistr", weibullDistrErr, forms::field("wdShape", &D::wdShape),
                          forms::field("wdLambda", &D::wdLambda));
}

/// @}

}  // namespace tabulon::distribution::weibull
