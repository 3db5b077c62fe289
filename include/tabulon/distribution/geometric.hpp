#pragma once

// The geometric distributions with success probability s in (0, 1]: the
// number of trials up to and including the first success
// (`GeometricDistribution`, support 1, 2, …) and the number of failures
// before it (`GeometricDistribution0`, support 0, 1, …). The second is the
// first shifted down by one.

#include <cstdint>      // std::int64_t
#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/convert.hpp"
#include "tabulon/detail/math.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::geometric {

/// @addtogroup distributions
/// @{

namespace detail {

/// The number of failures before the first success: ⌊ln u / ln(1 − s)⌋ for
/// u = w/2^64 + 2^−65 in (0, 1], w one 64-bit word; s = 1 draws nothing and
/// gives 0. Where 1 − s rounds to 1 (s ≤ 2^−54) ln(1 − s) would be 0, so
/// log1p(−s) takes its place; the count then saturates at INT64_MAX.
template <random::StatefulGen G>
std::int64_t failures(double s, G& g) {
  if (s == 1.0) return 0;
  const double u = random::wordToUnitPositive(g.uniformWord64());
  double denominator = tabulon::detail::math::log(1.0 - s);
  if (denominator == 0.0) denominator = tabulon::detail::math::log1p(-s);
  return tabulon::detail::floor_to_int64(tabulon::detail::math::log(u) / denominator);
}

}  // namespace detail

/// The number of trials up to and including the first success.
class TABULON_API GeometricDistribution {
 public:
  /// s, the success probability.
  double gdSuccess() const noexcept { return m_gdSuccess; }

  /// By s.
  bool operator==(const GeometricDistribution& o) const noexcept {
    return m_gdSuccess == o.m_gdSuccess;
  }

  /// P(X ≤ x): 0 below 1, 1 at +∞. Raises "Tabulon.Distribution.Geometric.
  /// cumulative: NaN input".
  double cumulative(double x) const;
  /// P(X > x): 1 below 1, 0 at +∞. Raises "Tabulon.Distribution.Geometric.
  /// complCumulative: NaN input".
  double complCumulative(double x) const;
  /// s·(1 − s)^(n − 1); 0 for n < 1.
  double probability(std::int64_t n) const;
  /// ln s + (n − 1)·log1p(−s); −∞ for n < 1, and ln s at n = 1 (0 for s = 1).
  double logProbability(std::int64_t n) const;

  /// 1/s.
  double mean() const noexcept { return 1.0 / m_gdSuccess; }
  /// (1 − s)/(s·s).
  double variance() const noexcept;
  /// √variance.
  double stdDev() const noexcept;
  /// −(s·ln s + (1 − s)·log1p(−s))/s nats; 0 for s = 1.
  double entropy() const;

  /// One draw: one 64-bit word of g (none for s = 1). Saturates at
  /// INT64_MAX where the count would not fit.
  template <random::StatefulGen G>
  std::int64_t genDiscreteVar(G& g) const {
    const std::int64_t k = detail::failures(m_gdSuccess, g);
    return k == INT64_MAX ? k : k + 1;
  }
  /// The same draw as a double.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return static_cast<double>(genDiscreteVar(g));
  }

 private:
  explicit GeometricDistribution(double s) noexcept;
  friend std::optional<GeometricDistribution> geometricE(double s);

  double m_gdSuccess;
  double m_log1pMinus;  // log1p(−s), formed once: it follows from s
};

/// The number of failures before the first success.
class TABULON_API GeometricDistribution0 {
 public:
  /// s, the success probability.
  double gdSuccess0() const noexcept { return m_gdSuccess0; }

  /// By s.
  bool operator==(const GeometricDistribution0& o) const noexcept {
    return m_gdSuccess0 == o.m_gdSuccess0;
  }

  /// The trials variant at x + 1; a NaN x raises that variant's message.
  double cumulative(double x) const;
  /// The trials variant at x + 1; a NaN x raises that variant's message.
  double complCumulative(double x) const;
  /// s·(1 − s)^n; 0 for n < 0.
  double probability(std::int64_t n) const;
  /// ln s + n·log1p(−s); −∞ for n < 0.
  double logProbability(std::int64_t n) const;

  /// 1/s − 1.
  double mean() const noexcept { return 1.0 / m_gdSuccess0 - 1.0; }
  /// (1 − s)/(s·s).
  double variance() const noexcept;
  /// √variance.
  double stdDev() const noexcept;
  /// As for the trials variant.
  double entropy() const;

  /// One draw: one 64-bit word of g (none for s = 1).
  template <random::StatefulGen G>
  std::int64_t genDiscreteVar(G& g) const {
    return detail::failures(m_gdSuccess0, g);
  }
  /// The same draw as a double.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return static_cast<double>(genDiscreteVar(g));
  }

 private:
  explicit GeometricDistribution0(double s) noexcept;
  friend std::optional<GeometricDistribution0> geometric0E(double s);

  double m_gdSuccess0;
  double m_log1pMinus;  // log1p(−s), formed once: it follows from s
};

/// The trials record when 0 < s ≤ 1, else nothing.
TABULON_API std::optional<GeometricDistribution> geometricE(double s);

/// The trials record when 0 < s ≤ 1; otherwise raises "Tabulon.Distribution.
/// Geometric.geometric: probability must be in (0,1] range. Got " s.
TABULON_API GeometricDistribution geometric(double s);

/// The failures record when 0 < s ≤ 1, else nothing.
TABULON_API std::optional<GeometricDistribution0> geometric0E(double s);

/// The failures record when 0 < s ≤ 1; otherwise raises "Tabulon.
/// Distribution.Geometric.geometric0: probability must be in (0,1] range.
/// Got " s.
TABULON_API GeometricDistribution0 geometric0(double s);

/// P(X ≤ x) of the trials variant, the record's `cumulative`.
TABULON_API double cumulative(const GeometricDistribution& d, double x);

/// P(X > x) of the trials variant, the record's `complCumulative`.
TABULON_API double complCumulative(const GeometricDistribution& d, double x);

namespace detail {
/// The constructors' checks as results; the readers of all three forms use
/// them.
TABULON_API std::expected<GeometricDistribution, std::string> geometric_err(double s);
TABULON_API std::expected<GeometricDistribution0, std::string> geometric0_err(double s);
}  // namespace detail

/// Text "geometric s"; JSON {"gdSuccess"}; binary s. Every reader applies
/// the constructor's check and message.
constexpr auto tabulon_forms(std::type_identity<GeometricDistribution>) {
  using D = GeometricDistribution;
  return forms::params<D>("geometric", detail::geometric_err,
                          forms::field("gdSuccess", &D::gdSuccess));
}

/// Text "geometric0 s"; JSON {"gdSuccess0"}; binary s. Every reader applies
/// the constructor's check and message.
constexpr auto tabulon_forms(std::type_identity<GeometricDistribution0>) {
  using D = GeometricDistribution0;
  return forms::params<D>("geometric0", detail::geometric0_err,
                          forms::field("gdSuccess0", &D::gdSuccess0));
}

/// @}

}  // namespace tabulon::distribution::geometric
