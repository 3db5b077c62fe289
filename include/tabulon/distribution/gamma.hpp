#pragma once

// The gamma distribution with shape k and scale θ (not a rate).
//
// Besides proper records (k > 0, θ > 0) the improper constructors and the
// readers admit k = 0 and θ = 0; the operations state what they give for
// them. There is no plain entropy (an improper record has none) and no fit
// to a sample.

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/samplers.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::gamma {

/// @addtogroup distributions
/// @{

/// The gamma distribution with shape k ≥ 0 and scale θ ≥ 0.
class TABULON_API GammaDistribution {
 public:
  /// k, the shape.
  double gdShape() const noexcept { return m_gdShape; }
  /// θ, the scale.
  double gdScale() const noexcept { return m_gdScale; }

  /// Field by field (the constants kept beside them follow from k and θ).
  bool operator==(const GammaDistribution& o) const noexcept {
    return m_gdShape == o.m_gdShape && m_gdScale == o.m_gdScale;
  }

  /// 0 for x ≤ 0, else P(k, x/θ); raises for k = 0 at x > 0.
  double cumulative(double x) const;
  /// 1 for x ≤ 0, else 1 − P(k, x/θ); raises for k = 0 at x > 0.
  double complCumulative(double x) const;
  /// NaN for θ = 0; 0 for x ≤ 0 or k = 0; otherwise from the Poisson mass.
  double density(double x) const;
  /// −∞ for x ≤ 0; otherwise the compensated sum of its four terms.
  double logDensity(double x) const;
  /// 0 at 0, +∞ at 1, θ·P⁻¹(k, p) between; raises for p outside [0, 1] or
  /// NaN, and for k = 0 between.
  double quantile(double p) const;
  /// quantile(1 − p): its errors show 1 − p.
  double complQuantile(double p) const;

  /// k·θ.
  double mean() const noexcept { return m_gdShape * m_gdScale; }
  /// (k·θ)·θ.
  double variance() const noexcept { return (m_gdShape * m_gdScale) * m_gdScale; }
  /// √variance.
  double stdDev() const;
  /// The entropy in nats when k > 0 and θ > 0, otherwise nothing.
  std::optional<double> maybeEntropy() const;

  /// Marsaglia and Tsang's sampler with the scale inside it; raises, before
  /// drawing, for k = 0 (message ending in "negative alpha parameter").
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return tabulon::detail::samplers::gamma(m_gdShape, m_gdScale, g);
  }

 private:
  GammaDistribution(double k, double theta);
  friend std::optional<GammaDistribution> improperGammaDistrE(double k, double theta);

  double m_gdShape;
  double m_gdScale;
  // ln Γ(k) and k·ln θ of the log density, formed once.
  double m_logGamma;
  double m_shapeLogScale;
};

/// The record when k > 0 and θ > 0, otherwise nothing. Never raises.
TABULON_API std::optional<GammaDistribution> gammaDistrE(double k, double theta);

/// The record when k > 0 and θ > 0; otherwise raises
/// "Tabulon.Distribution.Gamma.gammaDistr: k=" k "theta=" θ " but must be
/// positive".
TABULON_API GammaDistribution gammaDistr(double k, double theta);

/// The record when k ≥ 0 and θ ≥ 0 (+∞ passes, NaN fails), otherwise
/// nothing. Never raises.
TABULON_API std::optional<GammaDistribution> improperGammaDistrE(double k, double theta);

/// The record when k ≥ 0 and θ ≥ 0; otherwise raises the text of errMsgI.
TABULON_API GammaDistribution improperGammaDistr(double k, double theta);

/// "Tabulon.Distribution.Gamma.gammaDistr: k=" k "theta=" θ " but must be
/// non-negative": the message of the improper constructor and the readers.
TABULON_API std::string errMsgI(double k, double theta);

namespace detail {
/// The check of `improperGammaDistr` with its message, for the readers.
TABULON_API std::expected<GammaDistribution, std::string> improper_gamma_err(double k,
                                                                             double theta);
}  // namespace detail

/// Forms, those of the improper constructor for every record: text
/// "improperGammaDistr k θ"; JSON {"gdShape": k, "gdScale": θ}; binary k, θ.
/// Readers accept k ≥ 0 and θ ≥ 0 and fail with the text of errMsgI.
constexpr auto tabulon_forms(std::type_identity<GammaDistribution>) {
  using D = GammaDistribution;
  return tabulon::forms::params<D>("improperGammaDistr", detail::improper_gamma_err,
                                   tabulon::forms::field("gdShape", &D::gdShape),
                                   tabulon::forms::field("gdScale", &D::gdScale));
}

/// @}

}  // namespace tabulon::distribution::gamma
