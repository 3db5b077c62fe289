#pragma once

// The exponential distribution with rate λ (mean 1/λ).

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/math.hpp"
#include "tabulon/detail/sample.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::exponential {

/// @addtogroup distributions
/// @{

namespace detail {
/// Raises the quantiles' range error for p ("... quantile: p must be in
/// [0,1] range. Got: " p).
[[noreturn]] TABULON_API void raise_quantile(double p);
}  // namespace detail

/// The exponential distribution with rate λ > 0 (+∞ included).
class TABULON_API ExponentialDistribution {
 public:
  /// λ, the rate.
  double edLambda() const noexcept { return m_edLambda; }

  /// Field by field.
  bool operator==(const ExponentialDistribution&) const = default;

  // The closed forms are inline: a call costs a few nanoseconds, of which
  // a call into the library would be a good part.

  /// 0 for x ≤ 0, else −expm1(−λx).
  double cumulative(double x) const noexcept {
    if (x <= 0.0) return 0.0;
    return -tabulon::detail::math::expm1(-(m_edLambda * x));
  }
  /// 1 for x ≤ 0, else exp(−λx).
  double complCumulative(double x) const noexcept {
    if (x <= 0.0) return 1.0;
    return tabulon::detail::math::exp(-(m_edLambda * x));
  }
  /// 0 for x < 0, else λ·exp(−λx); λ at 0.
  double density(double x) const noexcept {
    if (x < 0.0) return 0.0;
    return m_edLambda * tabulon::detail::math::exp(-(m_edLambda * x));
  }
  /// −∞ for x < 0, else ln λ − λx.
  double logDensity(double x) const;
  /// −log1p(−p)/λ; raises for p outside [0, 1] or NaN.
  double quantile(double p) const {
    if (!(p >= 0.0 && p <= 1.0)) detail::raise_quantile(p);
    return -(tabulon::detail::math::log1p(-p) / m_edLambda);
  }
  /// −ln(p)/λ; raises for p outside [0, 1] or NaN, with the message that
  /// names `quantile`.
  double complQuantile(double p) const {
    if (!(p >= 0.0 && p <= 1.0)) detail::raise_quantile(p);
    return -(tabulon::detail::math::log(p) / m_edLambda);
  }

  /// 1/λ.
  double mean() const noexcept { return 1.0 / m_edLambda; }
  /// 1/(λ·λ).
  double variance() const noexcept { return 1.0 / (m_edLambda * m_edLambda); }
  /// √variance.
  double stdDev() const;
  /// 1 − ln λ, in nats.
  double entropy() const;

  /// −ln(u)/λ with u = w/2^64 + 2^−65 in (0, 1] from one 64-bit word w:
  /// between 0 and 65·ln 2/λ, never infinite.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    const double u = random::wordToUnitPositive(g.uniformWord64());
    return -(tabulon::detail::math::log(u) / m_edLambda);
  }

  /// Rate 1/mean of the sample, built directly (a subnormal mean gives the
  /// rate +∞); nothing when the mean is not positive, an empty sample and
  /// one holding an infinity (whose compensated mean is NaN) included.
  static std::optional<ExponentialDistribution> fromSample(Sample xs);

 private:
  explicit ExponentialDistribution(double lambda) : m_edLambda(lambda) {}
  friend std::optional<ExponentialDistribution> exponentialE(double lambda);

  double m_edLambda;
};

/// The record when λ > 0 (+∞ passes), otherwise nothing. Never raises.
TABULON_API std::optional<ExponentialDistribution> exponentialE(double lambda);

/// The record when λ > 0; otherwise raises "Tabulon.Distribution.
/// Exponential.exponential: scale parameter must be positive. Got " λ.
TABULON_API ExponentialDistribution exponential(double lambda);

namespace detail {
/// The check of `exponential` with its message, for the readers.
TABULON_API std::expected<ExponentialDistribution, std::string> exponential_err(double lambda);
}  // namespace detail

/// Forms: text "exponential λ"; JSON {"edLambda": λ}; binary λ. Readers fail
/// with the message of `exponential`.
constexpr auto tabulon_forms(std::type_identity<ExponentialDistribution>) {
  using D = ExponentialDistribution;
  return tabulon::forms::params<D>("exponential", detail::exponential_err,
                                   tabulon::forms::field("edLambda", &D::edLambda));
}

/// @}

}  // namespace tabulon::distribution::exponential
