#pragma once

// The chi-squared distribution with n ≥ 1 degrees of freedom: the gamma
// distribution of shape n/2 and scale 2. Its quantile serves the intervals
// for Poisson counts, its upper tail the p-values of the chi-squared and
// Kruskal–Wallis tests.

#include <cstdint>      // std::int64_t
#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/math.hpp"
#include "tabulon/detail/samplers.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::chi_squared {

/// @addtogroup distributions
/// @{

/// The chi-squared distribution with n > 0 degrees of freedom.
class TABULON_API ChiSquared {
 public:
  /// n, the number of degrees of freedom.
  std::int64_t chiSquaredNDF() const noexcept { return m_chiSquaredNDF; }

  /// Field by field.
  bool operator==(const ChiSquared& o) const noexcept {
    return m_chiSquaredNDF == o.m_chiSquaredNDF;
  }

  /// 0 for x ≤ 0, else P(n/2, x/2).
  double cumulative(double x) const;
  /// 1 for x ≤ 0, else 1 − P(n/2, x/2).
  double complCumulative(double x) const;
  /// 0 for x ≤ 0 (for every n).
  double density(double x) const noexcept {
    // Inline: at n = 2 the call is one exponential.
    if (x <= 0.0 || tabulon::detail::math::isinf(x)) return 0.0;
    return tabulon::detail::math::exp(logDensity(x));
  }
  /// −∞ for x ≤ 0.
  double logDensity(double x) const noexcept {
    // At +∞ the formula meets ∞ − ∞ (or ∞·0 for n = 2); the density is 0.
    if (x <= 0.0 || tabulon::detail::math::isinf(x)) return -__builtin_inf();
    const double k = static_cast<double>(m_chiSquaredNDF) / 2.0;
    // At n = 2 the first term is ±0 for every finite x > 0 (k − 1 = 0).
    const double power = m_chiSquaredNDF == 2 ? 0.0 : tabulon::detail::math::log(x) * (k - 1.0);
    return ((power - x / 2.0) - m_logGammaHalf) - m_ln2Half;
  }
  /// 0 at 0, +∞ at 1, 2·P⁻¹(n/2, p) between; raises for p outside [0, 1] or
  /// NaN.
  double quantile(double p) const;
  /// quantile(1 − p): its errors show 1 − p.
  double complQuantile(double p) const;

  /// n.
  double mean() const noexcept { return static_cast<double>(m_chiSquaredNDF); }
  /// 2n.
  double variance() const noexcept { return 2.0 * static_cast<double>(m_chiSquaredNDF); }
  /// √variance.
  double stdDev() const;
  /// The entropy in nats.
  double entropy() const;

  /// One variate of the chi-squared sampler.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return tabulon::detail::samplers::chi_square(m_chiSquaredNDF, g);
  }

 private:
  explicit ChiSquared(std::int64_t n);
  friend std::optional<ChiSquared> chiSquaredE(std::int64_t n);

  std::int64_t m_chiSquaredNDF;
  // ln Γ(n/2) and ln 2·(n/2) of the densities, formed once.
  double m_logGammaHalf;
  double m_ln2Half;
};

/// The record when n > 0, otherwise nothing. Never raises.
TABULON_API std::optional<ChiSquared> chiSquaredE(std::int64_t n);

/// The record when n > 0; otherwise raises "Tabulon.Distribution.
/// ChiSquared.chiSquared: N.D.F. must be positive. Got " n.
TABULON_API ChiSquared chiSquared(std::int64_t n);

namespace detail {
/// The check of `chiSquared` with its message, for the readers.
TABULON_API std::expected<ChiSquared, std::string> chi_squared_err(std::int64_t n);
}  // namespace detail

/// Forms: text "chiSquared n"; JSON {"chiSquaredNDF": n} (an integral
/// number); binary n (8 bytes). Readers fail with the message of
/// `chiSquared`.
constexpr auto tabulon_forms(std::type_identity<ChiSquared>) {
  using D = ChiSquared;
  return tabulon::forms::params<D>("chiSquared", detail::chi_squared_err,
                                   tabulon::forms::field("chiSquaredNDF", &D::chiSquaredNDF));
}

/// @}

}  // namespace tabulon::distribution::chi_squared
