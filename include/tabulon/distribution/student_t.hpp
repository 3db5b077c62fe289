#pragma once

// Student's t distribution with ν degrees of freedom, centred at 0 with
// scale 1, and its shifted and scaled form as a location–scale transform.
//
// ν = +∞ is a valid record: it is the standard normal distribution, and every
// operation gives the normal value (the t formulas would meet ∞/∞ there).
// Below 2^-1021 degrees of freedom, where ν/2 is subnormal or 0, the limits
// as ν → 0 stand in, exact to double precision: the cumulative function is
// 1/2 at every finite x, the density √ν/2·(1 + x²/ν)^(−1/2), every quantile
// but the median infinite and the entropy 1/ν.
// Where x² < ν the ratio ν/(ν + x²) of the formulas has lost digits (all of
// them at large ν): the tail then comes from x²/(ν + x²), the density from
// ln(1 + x²/ν), and the quantile from the root of the other tail.
// From 1.3·10^4 degrees of freedom the cumulative functions leave the
// ratio for the t law's expansion about the normal one, whose reach (w² =
// ν·ln(1 + x²/ν) up to 0.125·ν − 3) then holds every representable tail:
// Φ(z), z = w·(1 + Σ P_k(w²)/ν^k), from erfc, exact to double precision
// and several times faster; the same value, not the same bits.
// The mean exists only for ν > 1 and the variance only for ν > 2, so the
// record offers `maybeMean` and `maybeVariance` but no `mean` or `variance`;
// it has no fit to a sample.

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/distribution.hpp"
#include "tabulon/distribution/transform.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::student_t {

/// @addtogroup distributions
/// @{

/// Student's t distribution with ν > 0 degrees of freedom (+∞ included).
class TABULON_API StudentT {
 public:
  /// ν, the degrees of freedom.
  double studentTndf() const noexcept { return m_studentTndf; }

  /// Equal degrees of freedom (the constants kept beside them follow from ν).
  bool operator==(const StudentT& o) const noexcept { return m_studentTndf == o.m_studentTndf; }

  /// From I = I_{ν/(ν+x²)}(ν/2, 1/2): 1 − I/2 for x > 0, else I/2. Raises
  /// for a NaN x.
  double cumulative(double x) const;
  /// I/2 for x > 0, else 1 − I/2; not 1 − cumulative. Raises for a NaN x.
  double complCumulative(double x) const;
  /// (ν/(ν + x²))^((ν + 1)/2) / (√ν·B(1/2, ν/2)).
  double density(double x) const;
  /// ln of the density.
  double logDensity(double x) const;
  /// −∞ at 0, 0 at 0.5, +∞ at 1; raises for p outside [0, 1] or NaN.
  double quantile(double p) const;
  /// quantile(1 − p); a range error shows 1 − p.
  double complQuantile(double p) const;

  /// 0 for ν > 1.
  std::optional<double> maybeMean() const noexcept;
  /// ν/(ν − 2) for ν > 2 (1 for ν = +∞).
  std::optional<double> maybeVariance() const noexcept;
  /// √(ν/(ν − 2)) for ν > 2 (1 for ν = +∞).
  std::optional<double> maybeStdDev() const noexcept;
  /// In nats.
  double entropy() const;

  /// quantile(u) at one uniform u of [0, 1]: one 64-bit word.
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return genContinuous(*this, g);
  }

 private:
  explicit StudentT(double ndf) noexcept;
  friend TABULON_API std::optional<StudentT> studentTE(double ndf);

  double m_studentTndf;
  // ln B(½, ν/2) and ln √ν of the densities, formed once; 0 at ν = +∞ and
  // below 2^-1021, where the densities take other forms.
  double m_logBetaHalf;
  double m_logRoot;
};

/// The record for ν > 0 (+∞ passes); otherwise raises
/// "Tabulon.Distribution.StudentT.studentT: non-positive number of degrees of
/// freedom".
TABULON_API StudentT studentT(double ndf);

/// The record for ν > 0, otherwise nothing. Never raises.
TABULON_API std::optional<StudentT> studentTE(double ndf);

/// Raises the error of studentT for a non-positive ν; the value is not used.
[[noreturn]] TABULON_API void errMsg(double ndf);

/// The t distribution with ν degrees of freedom, moved to μ and scaled by
/// σ: the transform μ + σ·T. Raises "Tabulon.Distribution.StudentT.
/// studentTUnstandardized: sigma must be > 0. Got: " σ unless σ > 0, then
/// the error of studentT unless ν > 0. μ is not tested.
TABULON_API transform::LinearTransform<StudentT> studentTUnstandardized(double ndf, double mu,
                                                                        double sigma);

namespace detail {
/// The check of the readers: studentTE, failing with the message of studentT.
TABULON_API std::expected<StudentT, std::string> student_t_err(double ndf);
}  // namespace detail

/// Text "studentT ν"; JSON {"studentTndf"}; binary ν.
constexpr auto tabulon_forms(std::type_identity<StudentT>) {
  return forms::params<StudentT>("studentT", detail::student_t_err,
                                 forms::field("studentTndf", &StudentT::studentTndf));
}

/// @}

}  // namespace tabulon::distribution::student_t
