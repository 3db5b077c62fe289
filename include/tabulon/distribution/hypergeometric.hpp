#pragma once

// The hypergeometric distribution: the number of marked items among k items
// drawn without replacement from a population of l items of which m are
// marked.

#include <cstdint>      // std::int64_t
#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"

namespace tabulon::distribution::hypergeometric {

/// @addtogroup distributions
/// @{

/// The hypergeometric distribution with l ≥ 1, 0 ≤ m ≤ l and 1 ≤ k ≤ l. Its
/// support is max(0, m + k − l) … min(m, k).
class TABULON_API HypergeometricDistribution {
 public:
  /// m, the marked items of the population.
  std::int64_t hdM() const noexcept { return m_hdM; }
  /// l, the population size.
  std::int64_t hdL() const noexcept { return m_hdL; }
  /// k, the items drawn.
  std::int64_t hdK() const noexcept { return m_hdK; }

  /// Field by field.
  bool operator==(const HypergeometricDistribution&) const = default;

  /// P(X ≤ x) as the compensated sum of the masses from the lower end of the
  /// support; exactly 0 below it and 1 from its upper end on. Up to 10^4
  /// items the masses below 2^−64 of the largest are left out where their
  /// bound shows that the sum keeps its bits without them. Above 10^4 items
  /// and 32 terms only the masses where the distribution lies are added,
  /// walking outward from the mode or the end of the tail nearest to it
  /// until the rest cannot reach 2^−62 of the sum; a range that holds the
  /// mode and an end of the support is 1 − the tail beyond it. Raises
  /// "Tabulon.Distribution.Hypergeometric.cumulative: NaN argument".
  double cumulative(double x) const;
  /// P(X > x), the masses above x summed directly, in the same way. Raises
  /// "Tabulon.Distribution.Hypergeometric.complCumulative: NaN argument".
  double complCumulative(double x) const;
  /// C(m, x)·C(l − m, k − x)/C(l, k); 0 outside the support. Below 1000
  /// items as that quotient, up to 10^4 from the logarithms of the
  /// coefficients, beyond as a quotient of binomial masses in saddle-point
  /// form (the logarithms of the coefficients lose their leading digits).
  double probability(std::int64_t x) const;
  /// Up to 10^4 items from the logarithms of the coefficients, beyond in
  /// saddle-point form; −∞ outside the support.
  double logProbability(std::int64_t x) const;

  /// k·m/l.
  double mean() const noexcept;
  /// k·(m/l)·(1 − m/l)·(l − k)/(l − 1); 0 for l = 1.
  double variance() const noexcept;
  /// √variance.
  double stdDev() const noexcept;
  /// The entropy in nats. Up to 10^4 items a thresholded sum over the
  /// support; beyond, a sum outward from the mode, and from variance 10^4 on
  /// the normal entropy with its Edgeworth corrections.
  double entropy() const;

 private:
  HypergeometricDistribution(std::int64_t m, std::int64_t l, std::int64_t k) noexcept
      : m_hdM(m), m_hdL(l), m_hdK(k) {}
  friend std::optional<HypergeometricDistribution> hypergeometricE(std::int64_t m, std::int64_t l,
                                                                   std::int64_t k);
  std::int64_t lo() const noexcept;
  std::int64_t hi() const noexcept;

  std::int64_t m_hdM;
  std::int64_t m_hdL;
  std::int64_t m_hdK;
};

/// The record when l > 0, 0 ≤ m ≤ l and 0 < k ≤ l, else nothing.
TABULON_API std::optional<HypergeometricDistribution> hypergeometricE(std::int64_t m,
                                                                      std::int64_t l,
                                                                      std::int64_t k);

/// The record when the parameters are valid; otherwise raises errMsg(m, l, k).
TABULON_API HypergeometricDistribution hypergeometric(std::int64_t m, std::int64_t l,
                                                      std::int64_t k);

/// "Tabulon.Distribution.Hypergeometric.hypergeometric: m=" m " l=" l " k=" k
/// " should hold: l>0 & m in [0,l] & k in (0,l]".
TABULON_API std::string errMsg(std::int64_t m, std::int64_t l, std::int64_t k);

/// The mass at x, the same function as the record's `probability`.
TABULON_API double probability(const HypergeometricDistribution& d, std::int64_t x);

namespace detail {
/// The constructor's check as a result; the readers of all three forms use it.
TABULON_API std::expected<HypergeometricDistribution, std::string> hypergeometric_err(
    std::int64_t m, std::int64_t l, std::int64_t k);
}  // namespace detail

/// Text "hypergeometric m l k"; JSON {"hdM", "hdL", "hdK"}; binary m, l, k.
/// Every reader applies the constructor's check and message.
constexpr auto tabulon_forms(std::type_identity<HypergeometricDistribution>) {
  using D = HypergeometricDistribution;
  return forms::params<D>("hypergeometric", detail::hypergeometric_err,
                          forms::field("hdM", &D::hdM), forms::field("hdL", &D::hdL),
                          forms::field("hdK", &D::hdK));
}

/// @}

}  // namespace tabulon::distribution::hypergeometric
