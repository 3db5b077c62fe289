#pragma once

// The negative binomial distribution: the number of failures before the r-th
// success in trials that succeed with probability p, for any real r > 0.

#include <cstdint>      // std::int64_t
#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"

namespace tabulon::distribution::negative_binomial {

/// @addtogroup distributions
/// @{

/// The negative binomial distribution with r > 0 successes and success
/// probability 0 < p ≤ 1.
class TABULON_API NegativeBinomialDistribution {
 public:
  /// r, the number of successes (any positive real).
  double nbdSuccesses() const noexcept { return m_nbdSuccesses; }
  /// p, the success probability of one trial.
  double nbdProbability() const noexcept { return m_nbdProbability; }

  /// Field by field.
  bool operator==(const NegativeBinomialDistribution&) const = default;

  /// P(X ≤ x) = I_p(r, ⌊x⌋ + 1); 0 below 0. Raises "Tabulon.Distribution.
  /// NegativeBinomial.cumulative: NaN input".
  double cumulative(double x) const;
  /// P(X > x) = I_(1−p)(⌊x⌋ + 1, r), computed on its own; 1 below 0. Raises
  /// "Tabulon.Distribution.NegativeBinomial.complCumulative: NaN input".
  double complCumulative(double x) const;
  /// P(X = k); 0 for k < 0.
  double probability(std::int64_t k) const;
  /// ln P(X = k) from the logarithmic form; −∞ for k < 0.
  double logProbability(std::int64_t k) const;

  /// r·(1 − p)/p.
  double mean() const noexcept;
  /// r·(1 − p)/(p·p).
  double variance() const noexcept;
  /// √variance.
  double stdDev() const noexcept;
  /// The entropy in nats, relative error about 1e-12: a sum from the mode
  /// outward where the mass lies within a few million terms; for r·(1 − p) ≥
  /// 10^4 the Edgeworth expansion; otherwise the first 4096 terms plus the
  /// integral of the rest (Euler–Maclaurin), so it always ends quickly.
  double entropy() const;

 private:
  NegativeBinomialDistribution(double r, double p) noexcept
      : m_nbdSuccesses(r), m_nbdProbability(p) {}
  friend std::optional<NegativeBinomialDistribution> negativeBinomialE(double r, double p);

  double m_nbdSuccesses;
  double m_nbdProbability;
};

/// The record when r > 0 and 0 < p ≤ 1 (NaN fails), else nothing.
TABULON_API std::optional<NegativeBinomialDistribution> negativeBinomialE(double r, double p);

/// The record when r > 0 and 0 < p ≤ 1; otherwise raises errMsg(r, p).
TABULON_API NegativeBinomialDistribution negativeBinomial(double r, double p);

/// "Tabulon.Distribution.NegativeBinomial.negativeBinomial: r=" r " p=" p
/// ", but need r>0 and p in (0,1]".
TABULON_API std::string errMsg(double r, double p);

/// The mass at k, the record's `probability`.
TABULON_API double probability(const NegativeBinomialDistribution& d, std::int64_t k);

/// The log mass at k, the record's `logProbability`.
TABULON_API double logProbability(const NegativeBinomialDistribution& d, std::int64_t k);

namespace detail {
/// The constructor's check as a result; the readers of all three forms use it.
TABULON_API std::expected<NegativeBinomialDistribution, std::string> negative_binomial_err(
    double r, double p);
}  // namespace detail

/// Text "negativeBinomial r p"; JSON {"nbdSuccesses", "nbdProbability"};
/// binary r, p. Every reader applies the constructor's check and message.
constexpr auto tabulon_forms(std::type_identity<NegativeBinomialDistribution>) {
  using D = NegativeBinomialDistribution;
  return forms::params<D>("negativeBinomial", detail::negative_binomial_err,
                          forms::field("nbdSuccesses", &D::nbdSuccesses),
                          forms::field("nbdProbability", &D::nbdProbability));
}

/// @}

}  // namespace tabulon::distribution::negative_binomial
