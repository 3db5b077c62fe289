#pragma once

// The F (Fisher–Snedecor) distribution with real degrees of freedom n
// (numerator) and m (denominator).
//
// The record carries the constant part of the log density,
// ½(n ln n + m ln m) − ln B(n/2, m/2), computed whenever a record is made, so
// a density costs two logarithms and no beta function; above n + m = 100,
// where those logarithms cancel, it takes the saddle-point form instead,
// whose constant factor the record also keeps (a private cache that takes
// no part in equality or in the external forms). Each tail of the
// cumulative function is taken from whichever of y = nx/(m + nx) and
// m/(m + nx) keeps its digits, and from the incomplete beta function that
// avoids a subtraction from 1 near 1; where the smaller of them leaves the
// normal doubles, from the ratio at a scaled argument.
//
// At an infinite shape every operation gives the limit: X is χ²_n/n as
// m → ∞, m/χ²_m as n → ∞, and 1 when both are. The cumulative functions,
// the density, the quantile (from the gamma inverse), the mean (1 at
// m = ∞), the variance and the entropy all agree with it. At a subnormal
// degree of freedom, whose half rounds or vanishes, the operations take
// the beta ratio to first order in that shape. F(n, n) has its median at
// 1: both cumulative functions give ½ there exactly.
//
// The mean exists only for m > 2 and the variance only for m > 4, so the
// record offers `maybeMean` and `maybeVariance` but no `mean` or `variance`;
// it has no fit to a sample.

#include <cstdint>      // std::int64_t
#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/distribution.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::f_distribution {

/// @addtogroup distributions
/// @{

/// The F distribution with n > 0 and m > 0 degrees of freedom.
class TABULON_API FDistribution {
 public:
  /// n, the numerator degrees of freedom.
  double fDistributionNDF1() const noexcept { return m_fDistributionNDF1; }
  /// m, the denominator degrees of freedom.
  double fDistributionNDF2() const noexcept { return m_fDistributionNDF2; }
  /// ((ln m)·m + (ln n)·n)·0.5 − ln B(n/2, m/2).
  double _pdfFactor() const noexcept { return m_pdfFactor; }

  /// All three fields, in order (not the private cache).
  bool operator==(const FDistribution&) const noexcept;

  /// 0 for x ≤ 0, 1 at +∞; raises for a NaN x.
  double cumulative(double x) const;
  /// 1 for x ≤ 0, 0 at +∞; raises for a NaN x.
  double complCumulative(double x) const;
  /// 0 for x ≤ 0 and at +∞.
  double density(double x) const;
  /// −∞ for x ≤ 0 and at +∞.
  double logDensity(double x) const;
  /// 0 at p = 0, +∞ at p = 1, else m·w/(n·(1 − w)) with I_w(n/2, m/2) = p,
  /// w or 1 − w taken where it keeps its digits (from the mirrored inverse,
  /// or its logarithm below the normal doubles), for every p down to the
  /// smallest subnormal; raises for p outside [0, 1] or NaN. At an infinite
  /// shape the inverse of the limit: P^-1(n/2, p)·2/n at m = ∞,
  /// (m/2)/P^-1(m/2, 1 − p) at n = ∞ (P the gamma ratio), 1 at both.
  double quantile(double p) const;
  /// quantile(1 − p); a range error shows 1 − p.
  double complQuantile(double p) const;

  /// m / (m − 2) for m > 2; 1 at m = ∞.
  std::optional<double> maybeMean() const noexcept;
  /// 2m²(m + n − 2) / (n(m − 2)²(m − 4)) for m > 4; its limits at an
  /// infinite shape, and the same value in ratios where m² overflows.
  std::optional<double> maybeVariance() const noexcept;
  /// The square root of the variance, for m > 4.
  std::optional<double> maybeStdDev() const noexcept;
  /// In nats.
  double entropy() const;

  /// quantile(u) at one uniform u of [0, 1]: one 64-bit word.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return genContinuous(*this, g);
  }

 private:
  FDistribution(double n, double m);
  friend TABULON_API std::optional<FDistribution> fDistributionRealE(double n, double m);

  std::optional<double> edge_quantile(double p) const;
  double saddle_log_density(double x) const;
  double edge_log_density(double x) const;
  double edge_entropy() const;

  double m_fDistributionNDF1;
  double m_fDistributionNDF2;
  double m_pdfFactor;
  // Cached for the saddle-point density (above n + m = 100): its constant
  // factor in logarithms, and n/m; 0 where that form is not taken.
  double m_saddleFactor = 0.0;
  double m_nOverM = 0.0;
};

/// The record for n > 0 and m > 0 (infinities pass); otherwise raises
/// "Tabulon.Distribution.FDistribution.fDistribution: non-positive number of
/// degrees of freedom".
TABULON_API FDistribution fDistributionReal(double n, double m);

/// The record for n > 0 and m > 0, otherwise nothing. Never raises.
TABULON_API std::optional<FDistribution> fDistributionRealE(double n, double m);

/// fDistributionReal of the integers as doubles; raises its message unless
/// n > 0 and m > 0.
TABULON_API FDistribution fDistribution(std::int64_t n, std::int64_t m);

/// The record for n ≥ 1 and m ≥ 1, otherwise nothing. Never raises.
TABULON_API std::optional<FDistribution> fDistributionE(std::int64_t n, std::int64_t m);

namespace detail {
/// The check of the readers: fDistributionRealE, failing with the message of
/// fDistributionReal.
TABULON_API std::expected<FDistribution, std::string> f_distribution_err(double n, double m);
}  // namespace detail

/// Text "fDistributionReal n m" (doubles, also for a record made from
/// integers); JSON writes the three fields and reads the two parameters
/// (`_pdfFactor` is recomputed); binary n, m.
constexpr auto tabulon_forms(std::type_identity<FDistribution>) {
  using D = FDistribution;
  return forms::params<D>("fDistributionReal", detail::f_distribution_err,
                          forms::field("fDistributionNDF1", &D::fDistributionNDF1),
                          forms::field("fDistributionNDF2", &D::fDistributionNDF2),
                          forms::derived("_pdfFactor", &D::_pdfFactor));
}

/// @}

}  // namespace tabulon::distribution::f_distribution
