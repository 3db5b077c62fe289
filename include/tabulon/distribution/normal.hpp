#pragma once

// The normal (Gaussian) distribution N(μ, σ²).
//
// The record carries two constants derived from σ, ln(σ·√(2π)) and σ·√2,
// which the densities and the cumulative functions use; every way of making
// a record computes them, so they never disagree with σ. Both tails of the
// cumulative function come from erfc directly, without cancellation.

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/math.hpp"
#include "tabulon/detail/sample.hpp"
#include "tabulon/detail/samplers.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::normal {

/// @addtogroup distributions
/// @{

/// The normal distribution with mean μ (any double) and standard deviation
/// σ > 0 (+∞ included).
class TABULON_API NormalDistribution {
 public:
  /// μ, the mean.
  double mean() const noexcept { return m_mean; }
  /// σ, the standard deviation.
  double stdDev() const noexcept { return m_stdDev; }
  /// ln(σ·√(2π)), the log of the density's normalising denominator.
  double ndPdfDenom() const noexcept { return m_ndPdfDenom; }
  /// σ·√2.
  double ndCdfDenom() const noexcept { return m_ndCdfDenom; }

  /// Field by field, in order; a NaN mean makes a record unequal to itself.
  bool operator==(const NormalDistribution&) const = default;

  /// P(X ≤ x) = erfc((μ − x)/(σ√2))/2.
  double cumulative(double x) const {
    return tabulon::detail::math::erfc((m_mean - x) / m_ndCdfDenom) / 2.0;
  }
  /// P(X > x) = erfc((x − μ)/(σ√2))/2, not 1 − cumulative.
  double complCumulative(double x) const {
    return tabulon::detail::math::erfc((x - m_mean) / m_ndCdfDenom) / 2.0;
  }
  /// The density at x.
  double density(double x) const { return tabulon::detail::math::exp(logDensity(x)); }
  /// ln of the density at x: −(x − μ)²/(2σ²) − ln(σ√(2π)).
  double logDensity(double x) const {
    const double t = x - m_mean;
    const double q = (t * t) / ((m_stdDev + m_stdDev) * m_stdDev);
    return (-q) - m_ndPdfDenom;
  }
  /// −∞ at 0, +∞ at 1, μ at 0.5; raises for p outside [0, 1] or NaN.
  double quantile(double p) const;
  /// +∞ at 0, −∞ at 1, μ at 0.5; raises for p outside [0, 1] or NaN.
  double complQuantile(double p) const;

  /// μ, always defined.
  std::optional<double> maybeMean() const noexcept { return m_mean; }
  /// σ, always defined.
  std::optional<double> maybeStdDev() const noexcept { return m_stdDev; }
  /// σ·σ.
  double variance() const noexcept { return m_stdDev * m_stdDev; }
  /// 0.5·ln(2πe·σ²), in nats.
  double entropy() const;

  /// μ + σ·z, z a standard normal variate of the ziggurat sampler.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return m_mean + m_stdDev * tabulon::detail::samplers::standard_normal(g);
  }

  /// The mean and population standard deviation of the sample: nothing for
  /// fewer than two values or a zero variance; raises the constructor's
  /// error when the variance is NaN (a NaN or an infinity in the sample).
  static std::optional<NormalDistribution> fromSample(Sample xs);

 private:
  NormalDistribution(double mu, double sigma);
  friend std::expected<NormalDistribution, std::string> normalDistrErr(double mu, double sigma);

  double m_mean;
  double m_stdDev;
  double m_ndPdfDenom;
  double m_ndCdfDenom;
};

/// The record when σ > 0 (+∞ passes; every μ, NaN and infinities included),
/// otherwise the message
/// "Tabulon.Distribution.Normal.normalDistr: standard deviation must be
/// positive. Got " followed by σ. Never raises.
TABULON_API std::expected<NormalDistribution, std::string> normalDistrErr(double mu, double sigma);

/// The record when σ > 0; otherwise raises the message of normalDistrErr.
TABULON_API NormalDistribution normalDistr(double mu, double sigma);

/// The record when σ > 0, otherwise nothing. Never raises.
TABULON_API std::optional<NormalDistribution> normalDistrE(double mu, double sigma);

/// The standard normal distribution N(0, 1), built once and shared.
TABULON_API const NormalDistribution& standard();

/// Forms: text "normalDistr μ σ"; JSON writes the four fields and reads
/// "mean" and "stdDev" (the derived fields are recomputed); binary μ, σ.
/// Readers fail with the message of normalDistrErr.
constexpr auto tabulon_forms(std::type_identity<NormalDistribution>) {
  using D = NormalDistribution;
  return tabulon::forms::params<D>("normalDistr", normalDistrErr,
                                   tabulon::forms::field("mean", &D::mean),
                                   tabulon::forms::field("stdDev", &D::stdDev),
                                   tabulon::forms::derived("ndPdfDenom", &D::ndPdfDenom),
                                   tabulon::forms::derived("ndCdfDenom", &D::ndCdfDenom));
}

/// @}

}  // namespace tabulon::distribution::normal
