#pragma once

// The uniform distribution over the integers a, a + 1, …, b.

#include <cstdint>      // std::int64_t
#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::discrete_uniform {

/// @addtogroup distributions
/// @{

/// The uniform distribution over a … b. Records made by `discreteUniform`,
/// `discreteUniformAB` and the readers have a ≤ b; one made by `U` may not,
/// and the operations then apply their formulas to it unchanged.
///
/// The count N = b − a + 1 and the sum a + b of the mean are formed in 128
/// bits and used as doubles, so no range is too wide for them.
class TABULON_API DiscreteUniform {
 public:
  /// a, the smallest value.
  std::int64_t rangeFrom() const noexcept { return m_rangeFrom; }
  /// b, the largest value.
  std::int64_t rangeTo() const noexcept { return m_rangeTo; }

  /// Field by field.
  bool operator==(const DiscreteUniform&) const = default;

  /// P(X ≤ x): 0 below a, 1 above b, (⌊x⌋ − a + 1)/N between; NaN for NaN.
  double cumulative(double x) const;
  /// P(X > x): 1 below a, 0 above b, 1 − (⌊x⌋ − a + 1)/N between; NaN for
  /// NaN.
  double complCumulative(double x) const;
  /// 1/N on a … b, else 0.
  double probability(std::int64_t k) const;
  /// ln(1/N) on a … b, else −∞.
  double logProbability(std::int64_t k) const;

  /// (a + b)/2.
  double mean() const noexcept;
  /// (N² − 1)/12.
  double variance() const noexcept;
  /// √((N² − 1)/12).
  double stdDev() const noexcept;
  /// ln N nats.
  double entropy() const;

  /// A uniform integer of min(a, b) … max(a, b): b itself without drawing
  /// when a = b; otherwise random::uniformR, which divides the 64-bit words
  /// into N equal buckets and redraws the few words past the last whole one,
  /// so it takes one 64-bit word of g, or more with probability below N/2^64.
  template <random::StatefulGen G>
  std::int64_t genDiscreteVar(G& g) const {
    if (m_rangeFrom == m_rangeTo) return m_rangeTo;
    return random::uniformR(m_rangeFrom, m_rangeTo, g);
  }
  /// The same draw as a double.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return static_cast<double>(genDiscreteVar(g));
  }

 private:
  DiscreteUniform(std::int64_t a, std::int64_t b) noexcept : m_rangeFrom(a), m_rangeTo(b) {}
  friend DiscreteUniform U(std::int64_t a, std::int64_t b) noexcept;

  double count() const noexcept;

  std::int64_t m_rangeFrom;
  std::int64_t m_rangeTo;
};

/// The record (a, b) as given, unchecked.
inline DiscreteUniform U(std::int64_t a, std::int64_t b) noexcept { return {a, b}; }

/// The range min(a, b) … max(a, b); never fails.
TABULON_API DiscreteUniform discreteUniformAB(std::int64_t a, std::int64_t b) noexcept;

/// The range 1 … n; raises "Tabulon.Distribution.DiscreteUniform.
/// discreteUniform: range must be > 0. Got " n for n < 1.
TABULON_API DiscreteUniform discreteUniform(std::int64_t n);

/// Text "discreteUniformAB a b"; JSON {"rangeFrom", "rangeTo"}; binary a, b.
/// Every reader builds the record with discreteUniformAB, which swaps
/// reversed bounds and never fails.
constexpr auto tabulon_forms(std::type_identity<DiscreteUniform>) {
  using D = DiscreteUniform;
  return forms::params<D>("discreteUniformAB", discreteUniformAB,
                          forms::field("rangeFrom", &D::rangeFrom),
                          forms::field("rangeTo", &D::rangeTo));
}

/// @}

}  // namespace tabulon::distribution::discrete_uniform
