#pragma once

// The log-normal distribution: the distribution of a positive X whose
// logarithm ln X is normal with mean μ and standard deviation σ.
//
// The record holds the normal record of ln X and maps almost every
// operation onto it: x becomes ln x, and a result y of the normal becomes
// e^y. μ and σ are parameters of ln X, not the mean and standard deviation
// of X (lognormalDistrMeanStddevErr builds a record from those).

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <type_traits>  // std::type_identity

#include "tabulon/detail/sample.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/json_fwd.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::lognormal {

/// @addtogroup distributions
/// @{

class LognormalDistribution;

/// The record when 0 < σ < √(ln(largest double) − 2μ). A NaN limit (μ
/// above about 354.89, μ = +∞ or a NaN μ) rejects no σ > 0, +∞ included;
/// μ = −∞ gives the limit +∞. Otherwise the message
/// "Tabulon.Distribution.Lognormal.lognormalDistr: sigma must be > 0 && < "
/// lim ". Got " σ when σ reaches the limit, and the normal constructor's
/// message "Tabulon.Distribution.Normal.normalDistr: standard deviation must
/// be positive. Got " σ when σ is not > 0. Never raises.
TABULON_API std::expected<LognormalDistribution, std::string> lognormalDistrErr(double mu,
                                                                                double sigma);

/// The record whose X has mean m and standard deviation sd: σ² = ln(1 +
/// (sd/m)²), μ = ln m − σ²/2. Only σ > 0 is tested (the normal
/// constructor's message otherwise); the upper limit of lognormalDistrErr
/// is not applied, a negative m gives a NaN μ, an sd² that overflows gives
/// σ = +∞, and the sign of sd does not matter. Never raises.
TABULON_API std::expected<LognormalDistribution, std::string> lognormalDistrMeanStddevErr(
    double m, double sd);

/// μ = 0, σ = 1: the wrapped standard normal record.
TABULON_API const LognormalDistribution& lognormalStandard();

/// The distribution of X = e^Y, Y normal with mean μ and standard deviation σ.
class TABULON_API LognormalDistribution {
 public:
  /// The normal distribution of ln X.
  const normal::NormalDistribution& normalOfLog() const noexcept { return m_normal; }

  /// Equality of the normal records of ln X.
  bool operator==(const LognormalDistribution&) const = default;

  /// P(X ≤ x); 0 for x ≤ 0 and NaN.
  double cumulative(double x) const noexcept;
  /// P(X > x); 1 for x ≤ 0 and NaN.
  double complCumulative(double x) const noexcept;
  /// 0 for x ≤ 0 and NaN.
  double density(double x) const noexcept;
  /// −ndPdfDenom − (ln x − μ)²/(2σ²) − ln x; −∞ for x ≤ 0 and NaN.
  double logDensity(double x) const noexcept;
  /// e^q, q the normal quantile of p: 0 at 0, +∞ at 1; raises the normal
  /// quantile's error for p outside [0, 1] or NaN.
  double quantile(double p) const;
  /// e^q, q the normal complementary quantile of p: +∞ at 0, 0 at 1; raises
  /// the normal's error for p outside [0, 1] or NaN.
  double complQuantile(double p) const;

  /// exp(μ + σ²/2).
  double mean() const noexcept;
  /// expm1(σ²)·exp(2μ + σ²).
  double variance() const noexcept;
  /// √variance.
  double stdDev() const noexcept;
  /// μ + 1/2 + ln(σ·√(2π)), in nats.
  double entropy() const noexcept;

  /// quantile(u) at one uniform u of [0, 1] (one 64-bit word).
  template <random::StatefulGen G>
  double genContVar(G& g) const {
    return genContinuous(*this, g);
  }

  /// The normal fit (mean and population standard deviation) of the
  /// logarithms of the sample; no upper limit on σ is applied. Nothing for
  /// fewer than two elements or logarithms that are all equal; raises the
  /// normal constructor's error (σ NaN) when an element is ≤ 0, +∞ or NaN.
  static std::optional<LognormalDistribution> fromSample(Sample xs);

 private:
  explicit LognormalDistribution(const normal::NormalDistribution& n) noexcept : m_normal(n) {}
  friend std::expected<LognormalDistribution, std::string> lognormalDistrErr(double, double);
  friend std::expected<LognormalDistribution, std::string> lognormalDistrMeanStddevErr(double,
                                                                                       double);
  friend const LognormalDistribution& lognormalStandard();
  friend TABULON_API json::Result<LognormalDistribution> from_json_value(
      const json::Json& j, std::type_identity<LognormalDistribution>);

  normal::NormalDistribution m_normal;
};

/// The record of lognormalDistrErr; raises its message.
TABULON_API LognormalDistribution lognormalDistr(double mu, double sigma);

namespace detail {
inline double mu_of(const LognormalDistribution& d) noexcept { return d.normalOfLog().mean(); }
inline double sigma_of(const LognormalDistribution& d) noexcept { return d.normalOfLog().stdDev(); }
inline double pdf_denom_of(const LognormalDistribution& d) noexcept {
  return d.normalOfLog().ndPdfDenom();
}
inline double cdf_denom_of(const LognormalDistribution& d) noexcept {
  return d.normalOfLog().ndCdfDenom();
}
}  // namespace detail

/// The JSON reader: that of the normal record of ln X, so only σ > 0 is
/// tested (the normal's message otherwise), not the upper limit of
/// lognormalDistrErr. A record read from JSON may thus fail the binary and
/// text readers.
TABULON_API json::Result<LognormalDistribution> from_json_value(
    const json::Json& j, std::type_identity<LognormalDistribution>);

/// Text "lognormalDistr μ σ"; JSON the normal record's object {"mean",
/// "stdDev", "ndPdfDenom", "ndCdfDenom"} (the last two written only);
/// binary μ, σ. The text and binary readers apply lognormalDistrErr and its
/// messages; the JSON reader is from_json_value.
constexpr auto tabulon_forms(std::type_identity<LognormalDistribution>) {
  return forms::params<LognormalDistribution>(
      "lognormalDistr", lognormalDistrErr, forms::field("mean", detail::mu_of),
      forms::field("stdDev", detail::sigma_of), forms::derived("ndPdfDenom", detail::pdf_denom_of),
      forms::derived("ndCdfDenom", detail::cdf_denom_of));
}

/// @}

}  // namespace tabulon::distribution::lognormal
