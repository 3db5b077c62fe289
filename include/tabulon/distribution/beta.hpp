#pragma once

// The beta distribution on [0, 1] with shapes a and b.
//
// Besides the proper distribution (a, b > 0) a record may have a zero shape:
// such an improper record serves as an improper prior. Its moments and
// entropy are the formulas as they stand, its densities are NaN, and the
// cumulative functions and quantiles answer only at the ends of their
// ranges (elsewhere the special functions refuse the zero shape).
//
// Both tails of the cumulative function come from the incomplete beta
// function directly: above 0.5 the complement is taken from the mirrored
// function rather than as 1 − cumulative.

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/distribution.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::beta {

/// @addtogroup distributions
/// @{

/// The beta distribution with shapes a ≥ 0 and b ≥ 0.
class TABULON_API BetaDistribution {
 public:
  /// a, the first shape.
  double bdAlpha() const noexcept { return m_bdAlpha; }
  /// b, the second shape.
  double bdBeta() const noexcept { return m_bdBeta; }

  /// Field by field.
  bool operator==(const BetaDistribution& o) const noexcept {
    return m_bdAlpha == o.m_bdAlpha && m_bdBeta == o.m_bdBeta;
  }

  /// 0 for x ≤ 0, 1 for x ≥ 1, else I_x(a, b); raises for a NaN x.
  double cumulative(double x) const;
  /// 1 for x ≤ 0, 0 for x ≥ 1; below 0.5 1 − I_x(a, b), from 0.5 on
  /// I_{1−x}(b, a); raises for a NaN x.
  double complCumulative(double x) const;
  /// NaN for an improper record; 0 at and beyond both ends.
  double density(double x) const;
  /// NaN for an improper record; −∞ at and beyond both ends.
  double logDensity(double x) const;
  /// 0 at p = 0, 1 at p = 1, else the x with I_x(a, b) = p, for every p
  /// down to the smallest subnormal (a root below the normal doubles is
  /// the nearest subnormal, not 0), never decreasing as p grows; raises for
  /// p outside [0, 1] or NaN.
  double quantile(double p) const;
  /// quantile(1 − p); a range error shows 1 − p.
  double complQuantile(double p) const;

  /// a / (a + b).
  double mean() const noexcept { return m_bdAlpha / (m_bdAlpha + m_bdBeta); }
  /// ab / ((a + b)²(a + b + 1)).
  double variance() const noexcept;
  /// The square root of the same expression.
  double stdDev() const noexcept;
  /// In nats.
  double entropy() const;

  /// quantile(u) at one uniform u of [0, 1]: one 64-bit word.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return genContinuous(*this, g);
  }

 private:
  BetaDistribution(double a, double b) noexcept;
  friend TABULON_API std::optional<BetaDistribution> improperBetaDistrE(double a, double b);

  double m_bdAlpha;
  double m_bdBeta;
  // ln B(a, b) of the log density, formed once.
  double m_logBeta;
};

/// The record when a > 0 and b > 0; otherwise raises
/// "Tabulon.Distribution.Beta.betaDistr: shape parameters must be positive.
/// Got a = " a " b = " b.
TABULON_API BetaDistribution betaDistr(double a, double b);

/// The record when a > 0 and b > 0, otherwise nothing. Never raises.
TABULON_API std::optional<BetaDistribution> betaDistrE(double a, double b);

/// The record when a ≥ 0 and b ≥ 0; otherwise raises errMsgI(a, b).
TABULON_API BetaDistribution improperBetaDistr(double a, double b);

/// The record when a ≥ 0 and b ≥ 0 (+∞ passes, NaN fails), otherwise
/// nothing. Never raises. The check of every reader.
TABULON_API std::optional<BetaDistribution> improperBetaDistrE(double a, double b);

/// "Tabulon.Distribution.Beta.betaDistr: shape parameters must be
/// non-negative. Got a = " a " b = " b.
TABULON_API std::string errMsgI(double a, double b);

namespace detail {
/// The check of the readers: improperBetaDistrE, failing with errMsgI.
TABULON_API std::expected<BetaDistribution, std::string> improper_beta_err(double a, double b);
}  // namespace detail

/// Text "improperBetaDistr a b" for proper and improper records alike; JSON
/// {"bdAlpha", "bdBeta"}; binary a, b. Every reader accepts zero shapes.
constexpr auto tabulon_forms(std::type_identity<BetaDistribution>) {
  using D = BetaDistribution;
  return forms::params<D>("improperBetaDistr", detail::improper_beta_err,
                          forms::field("bdAlpha", &D::bdAlpha), forms::field("bdBeta", &D::bdBeta));
}

/// @}

}  // namespace tabulon::distribution::beta
