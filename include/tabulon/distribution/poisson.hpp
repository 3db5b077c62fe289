#pragma once

// The Poisson distribution with rate λ ≥ 0. Its mass and entropy come from
// the shared kernels of tabulon/distribution/poisson/internal.hpp.

#include <cstdint>      // std::int64_t
#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/math.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"

namespace tabulon::distribution::poisson {

/// @addtogroup distributions
/// @{

/// The Poisson distribution with rate λ ≥ 0 (+∞ included).
class TABULON_API PoissonDistribution {
 public:
  /// λ, the rate.
  double poissonLambda() const noexcept { return m_poissonLambda; }

  /// Field by field.
  bool operator==(const PoissonDistribution&) const = default;

  /// P(X ≤ x): 0 below 0, 1 at +∞, else 1 − P(⌊x⌋ + 1, λ) with P the
  /// regularised lower incomplete gamma. Raises "Tabulon.Distribution.
  /// Poisson.cumulative: NaN input" for a NaN x.
  double cumulative(double x) const;
  /// 1 − cumulative(x); raises the cumulative message for a NaN x.
  double complCumulative(double x) const;
  /// P(X = k); 0 for k < 0 and for an infinite rate.
  double probability(std::int64_t k) const;
  /// (k·ln λ − ln k!) − λ; −∞ for k < 0 and for an infinite rate.
  double logProbability(std::int64_t k) const;

  /// λ.
  double mean() const noexcept { return m_poissonLambda; }
  /// λ.
  double variance() const noexcept { return m_poissonLambda; }
  /// √λ.
  double stdDev() const noexcept { return tabulon::detail::math::sqrt(m_poissonLambda); }
  /// The entropy in nats.
  double entropy() const;
  /// The square of stdDev, which can differ from λ in the last bit.
  std::optional<double> maybeVariance() const noexcept {
    const double s = stdDev();
    return s * s;
  }

 private:
  explicit PoissonDistribution(double lambda) noexcept : m_poissonLambda(lambda) {}
  friend std::optional<PoissonDistribution> poissonE(double lambda);

  double m_poissonLambda;
};

/// The record when λ ≥ 0 (−0.0 and +∞ pass, NaN fails), else nothing.
TABULON_API std::optional<PoissonDistribution> poissonE(double lambda);

/// The record when λ ≥ 0; otherwise raises "Tabulon.Distribution.Poisson.
/// poisson: lambda must be non-negative. Got " followed by λ.
TABULON_API PoissonDistribution poisson(double lambda);

namespace detail {
/// The constructor's check as a result; the readers of all three forms use it.
TABULON_API std::expected<PoissonDistribution, std::string> poisson_err(double lambda);
}  // namespace detail

/// Text "poisson λ"; JSON {"poissonLambda"}; binary λ. Every reader applies
/// the constructor's check and message.
constexpr auto tabulon_forms(std::type_identity<PoissonDistribution>) {
  using D = PoissonDistribution;
  return forms::params<D>("poisson", detail::poisson_err,
                          forms::field("poissonLambda", &D::poissonLambda));
}

/// @}

}  // namespace tabulon::distribution::poisson
