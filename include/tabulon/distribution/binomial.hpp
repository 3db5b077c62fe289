#pragma once

// The binomial distribution: the number of successes in n independent
// trials that each succeed with probability p.

#include <cstdint>      // std::int64_t
#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"

namespace tabulon::distribution::binomial {

/// @addtogroup distributions
/// @{

/// The binomial distribution with n ≥ 0 trials and success probability p in
/// [0, 1].
class TABULON_API BinomialDistribution {
 public:
  /// n, the number of trials.
  std::int64_t bdTrials() const noexcept { return m_bdTrials; }
  /// p, the success probability.
  double bdProbability() const noexcept { return m_bdProbability; }

  /// Field by field.
  bool operator==(const BinomialDistribution&) const = default;

  /// P(X ≤ x) by the regularised incomplete beta: 0 below 0, 1 from n on.
  /// Raises "Tabulon.Distribution.Binomial.cumulative: NaN input".
  double cumulative(double x) const;
  /// P(X > x), computed on its own: 1 below 0, 0 from n on. Raises
  /// "Tabulon.Distribution.Binomial.complCumulative: NaN input".
  double complCumulative(double x) const;
  /// P(X = k); 0 outside 0 … n.
  double probability(std::int64_t k) const;
  /// ln P(X = k); −∞ outside 0 … n.
  double logProbability(std::int64_t k) const;

  /// n·p.
  double mean() const noexcept;
  /// (n·p)·(1 − p).
  double variance() const noexcept;
  /// √((n·p)·(1 − p)).
  double stdDev() const noexcept;
  /// The entropy in nats: the thresholded direct sum up to 100 trials; above,
  /// a sum from the mode outward, or for n·p·(1 − p) ≥ 10^4 the Edgeworth
  /// expansion (relative error below 1e-13).
  double entropy() const;

 private:
  BinomialDistribution(std::int64_t n, double p) noexcept : m_bdTrials(n), m_bdProbability(p) {}
  friend std::optional<BinomialDistribution> binomialE(std::int64_t n, double p);

  std::int64_t m_bdTrials;
  double m_bdProbability;
};

/// The record when n ≥ 0 and 0 ≤ p ≤ 1 (a NaN p fails), else nothing.
TABULON_API std::optional<BinomialDistribution> binomialE(std::int64_t n, double p);

/// The record when n ≥ 0 and 0 ≤ p ≤ 1; otherwise raises errMsg(n, p).
TABULON_API BinomialDistribution binomial(std::int64_t n, double p);

/// "Tabulon.Distribution.Binomial.binomial: n=" n " p=" p "but n>=0 and p in
/// [0,1]" (no blank before "but").
TABULON_API std::string errMsg(std::int64_t n, double p);

/// The mass P(X = k), the same function as the record's `probability`.
TABULON_API double probability(const BinomialDistribution& d, std::int64_t k);

namespace detail {
/// The constructor's check as a result; the readers of all three forms use it.
TABULON_API std::expected<BinomialDistribution, std::string> binomial_err(std::int64_t n, double p);
}  // namespace detail

/// Text "binomial n p"; JSON {"bdTrials", "bdProbability"}; binary n, p.
/// Every reader applies the constructor's check and message.
constexpr auto tabulon_forms(std::type_identity<BinomialDistribution>) {
  using D = BinomialDistribution;
  return forms::params<D>("binomial", detail::binomial_err, forms::field("bdTrials", &D::bdTrials),
                          forms::field("bdProbability", &D::bdProbability));
}

/// @}

}  // namespace tabulon::distribution::binomial
