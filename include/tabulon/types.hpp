#pragma once

// Confidence levels, p-values, and estimates with their error kinds.
//
// A `CL` stores its significance α (confidence 1 − α) and is ordered by
// confidence, so a 99 % level is greater than a 95 % level. A `PValue` stores
// its probability and keeps the number's own order. Both hold a number in
// [0, 1] by construction: they are built only by the checking factories below
// (and by the readers of their external forms, which apply the same check).

#include <compare>      // std::weak_ordering
#include <concepts>     // std::same_as
#include <cstdlib>      // std::abs (of floating types too)
#include <expected>     // std::expected, std::unexpected
#include <optional>     // std::optional
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <type_traits>  // std::type_identity
#include <utility>      // std::pair

#include "tabulon/error.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"

namespace tabulon::types {

/// @addtogroup confidence
/// @{

/// Raised by `mkPValue` and by every reader of a `PValue`.
inline constexpr std::string_view errMkPValue =
    "Tabulon.Types.mkPValue: probability is out if [0,1] range";
/// Raised by `mkCLFromSignificance` and by every reader of a `CL`.
inline constexpr std::string_view errMkCL =
    "Tabulon.Types.mkPValCL: probability is out if [0,1] range";

namespace detail {

// The range test of both types: x ≥ 0, then x ≤ 1, in the number's own order;
// NaN fails, −0 passes.
template <class T>
constexpr bool in_unit_range(const T& x) {
  return x >= T(0) && x <= T(1);
}

// The number type's minimum and maximum; the first argument wins a tie.
template <class T>
constexpr const T& number_min(const T& x, const T& y) {
  return x <= y ? x : y;
}
template <class T>
constexpr const T& number_max(const T& x, const T& y) {
  return x <= y ? y : x;
}

struct level_access;

}  // namespace detail

// ---------------------------------------------------------------------------
// CL

/// A confidence level, held as its significance α in [0, 1].
template <class T>
class CL {
 public:
  /// The number type.
  using value_type = T;

  /// The stored significance α.
  constexpr const T& significanceLevel() const noexcept { return m_significance; }
  /// The confidence 1 − α.
  constexpr T confidenceLevel() const { return T(1) - m_significance; }

  /// Equal significances.
  friend constexpr bool operator==(const CL& a, const CL& b) {
    return a.m_significance == b.m_significance;
  }
  // Ordered by confidence: the reverse of the stored significance.
  /// By confidence: the reverse order of the significances.
  friend constexpr std::weak_ordering operator<=>(const CL& a, const CL& b) {
    if (a.m_significance == b.m_significance) return std::weak_ordering::equivalent;
    if (a.m_significance >= b.m_significance) return std::weak_ordering::less;
    return std::weak_ordering::greater;
  }
  /// Less confidence (greater significance).
  friend constexpr bool operator<(const CL& a, const CL& b) {
    return a.m_significance > b.m_significance;
  }
  /// Not more confidence.
  friend constexpr bool operator<=(const CL& a, const CL& b) {
    return a.m_significance >= b.m_significance;
  }
  /// More confidence (lesser significance).
  friend constexpr bool operator>(const CL& a, const CL& b) {
    return a.m_significance < b.m_significance;
  }
  /// Not less confidence.
  friend constexpr bool operator>=(const CL& a, const CL& b) {
    return a.m_significance <= b.m_significance;
  }

 private:
  friend struct detail::level_access;
  constexpr explicit CL(T significance) : m_significance(significance) {}

  T m_significance;
};

static_assert(sizeof(CL<double>) == sizeof(double));

namespace detail {
// Builds a level without the range test, for the factories that have already
// made it or whose result is in range by construction.
struct level_access {
  template <class T>
  static constexpr CL<T> make(T significance) {
    return CL<T>(significance);
  }
};
}  // namespace detail

/// The level of confidence p (α = 1 − p); empty unless 0 ≤ p ≤ 1.
template <class T>
constexpr std::optional<CL<T>> mkCLE(T p) {
  if (!detail::in_unit_range(p)) return std::nullopt;
  return detail::level_access::make<T>(T(1) - p);
}

/// The level of confidence p (α = 1 − p); raises unless 0 ≤ p ≤ 1.
template <class T>
constexpr CL<T> mkCL(T p) {
  if (auto cl = mkCLE(p)) return *cl;
  raise("Tabulon.Types.mkCL: probability is out if [0,1] range");
}

/// The level of significance α; empty unless 0 ≤ α ≤ 1.
template <class T>
constexpr std::optional<CL<T>> mkCLFromSignificanceE(T significance) {
  if (!detail::in_unit_range(significance)) return std::nullopt;
  return detail::level_access::make<T>(significance);
}

/// The level of significance α; raises `errMkCL` unless 0 ≤ α ≤ 1.
template <class T>
constexpr CL<T> mkCLFromSignificance(T significance) {
  if (auto cl = mkCLFromSignificanceE(significance)) return *cl;
  raise(std::string(errMkCL));
}

/// 1 − α, computed in the number type.
template <class T>
constexpr T confidenceLevel(const CL<T>& cl) {
  return cl.confidenceLevel();
}

/// α.
template <class T>
constexpr T significanceLevel(const CL<T>& cl) {
  return cl.significanceLevel();
}

/// The level of greater confidence (the lesser significance).
template <class T>
constexpr CL<T> max(const CL<T>& a, const CL<T>& b) {
  return detail::level_access::make<T>(
      detail::number_min(a.significanceLevel(), b.significanceLevel()));
}

/// The level of lesser confidence (the greater significance).
template <class T>
constexpr CL<T> min(const CL<T>& a, const CL<T>& b) {
  return detail::level_access::make<T>(
      detail::number_max(a.significanceLevel(), b.significanceLevel()));
}

/// The named levels in any number type: significance 1/10, 1/20, 1/100,
/// correctly rounded (one division).
template <class T>
constexpr CL<T> cl90Of() {
  return detail::level_access::make<T>(T(1) / T(10));
}
/// Significance 1/20 (see `cl90Of`).
template <class T>
constexpr CL<T> cl95Of() {
  return detail::level_access::make<T>(T(1) / T(20));
}
/// Significance 1/100 (see `cl90Of`).
template <class T>
constexpr CL<T> cl99Of() {
  return detail::level_access::make<T>(T(1) / T(100));
}

/// α = 0.1, 0.05, 0.01 exactly as those double literals. Note that
/// `mkCL(0.95)` holds 1 − 0.95 = 0.050000000000000044 and so is not `cl95`.
inline constexpr CL<double> cl90 = cl90Of<double>();
/// α = 0.05 (see `cl90`).
inline constexpr CL<double> cl95 = cl95Of<double>();
/// α = 0.01 (see `cl90`).
inline constexpr CL<double> cl99 = cl99Of<double>();

/// The level with the two-sided significance of n standard deviations of
/// the normal distribution; raises unless n > 0.
TABULON_API CL<double> nSigma(double n);
/// The level with the one-sided significance of n standard deviations;
/// raises unless n > 0.
TABULON_API CL<double> nSigma1(double n);
/// The two-sided number of standard deviations of a level (+∞ at α = 0).
TABULON_API double getNSigma(const CL<double>& cl);
/// The one-sided number of standard deviations of a level.
TABULON_API double getNSigma1(const CL<double>& cl);

// ---------------------------------------------------------------------------
// PValue

/// A p-value: a probability in [0, 1], in the number's own order.
template <class T>
class PValue {
 public:
  /// The number type.
  using value_type = T;

  /// The probability.
  constexpr const T& pValue() const noexcept { return m_pValue; }

  /// Field by field.
  friend constexpr bool operator==(const PValue&, const PValue&) = default;
  /// In the number's order.
  friend constexpr auto operator<=>(const PValue&, const PValue&) = default;

 private:
  template <class U>
  friend constexpr std::optional<PValue<U>> mkPValueE(U p);
  constexpr explicit PValue(T p) : m_pValue(p) {}

  T m_pValue;
};

static_assert(sizeof(PValue<double>) == sizeof(double));

/// The p-value p; empty unless 0 ≤ p ≤ 1.
template <class U>
constexpr std::optional<PValue<U>> mkPValueE(U p) {
  if (!detail::in_unit_range(p)) return std::nullopt;
  return PValue<U>(p);
}

/// The p-value p; raises `errMkPValue` unless 0 ≤ p ≤ 1.
template <class T>
constexpr PValue<T> mkPValue(T p) {
  if (auto v = mkPValueE(p)) return *v;
  raise(std::string(errMkPValue));
}

/// p.
template <class T>
constexpr T pValue(const PValue<T>& p) {
  return p.pValue();
}

/// The larger p-value (b when they are equal).
template <class T>
constexpr PValue<T> max(const PValue<T>& a, const PValue<T>& b) {
  return a.pValue() <= b.pValue() ? b : a;
}

/// The smaller p-value (a when they are equal).
template <class T>
constexpr PValue<T> min(const PValue<T>& a, const PValue<T>& b) {
  return a.pValue() <= b.pValue() ? a : b;
}

// ---------------------------------------------------------------------------
// Error kinds and estimates. The constructors check nothing: a `CL` is valid
// by construction, and interval distances are meant, not required, to be
// non-negative.

/// A symmetric normal error: the estimate's standard deviation.
template <class T>
class NormalErr {
 public:
  /// The number type.
  using value_type = T;

  /// The error of standard deviation `normalError`.
  constexpr explicit NormalErr(T normalError) : m_normalError(normalError) {}

  /// The standard deviation.
  constexpr const T& normalError() const noexcept { return m_normalError; }

  /// Field by field.
  friend constexpr bool operator==(const NormalErr&, const NormalErr&) = default;

 private:
  T m_normalError;
};

static_assert(sizeof(NormalErr<double>) == sizeof(double));

/// An asymmetric confidence interval: distances from the point down to the
/// lower bound and up to the upper bound, at a level.
template <class T>
class ConfInt {
 public:
  /// The number type.
  using value_type = T;

  /// The interval from point − confIntLDX to point + confIntUDX at level confIntCL.
  constexpr ConfInt(T confIntLDX, T confIntUDX, CL<double> confIntCL)
      : m_confIntLDX(confIntLDX), m_confIntUDX(confIntUDX), m_confIntCL(confIntCL) {}

  /// The distance from the point down to the lower bound.
  constexpr const T& confIntLDX() const noexcept { return m_confIntLDX; }
  /// The distance from the point up to the upper bound.
  constexpr const T& confIntUDX() const noexcept { return m_confIntUDX; }
  /// The confidence level.
  constexpr const CL<double>& confIntCL() const noexcept { return m_confIntCL; }

  /// Field by field.
  friend constexpr bool operator==(const ConfInt&, const ConfInt&) = default;

 private:
  T m_confIntLDX;
  T m_confIntUDX;
  CL<double> m_confIntCL;
};

/// An upper limit at a level.
template <class T>
class UpperLimit {
 public:
  /// The number type.
  using value_type = T;

  /// The upper limit at a level.
  constexpr UpperLimit(T upperLimit, CL<double> ulConfidenceLevel)
      : m_upperLimit(upperLimit), m_ulConfidenceLevel(ulConfidenceLevel) {}

  /// The upper limit.
  constexpr const T& upperLimit() const noexcept { return m_upperLimit; }
  /// Its confidence level.
  constexpr const CL<double>& ulConfidenceLevel() const noexcept { return m_ulConfidenceLevel; }

  /// Field by field.
  friend constexpr bool operator==(const UpperLimit&, const UpperLimit&) = default;

 private:
  T m_upperLimit;
  CL<double> m_ulConfidenceLevel;
};

/// A lower limit at a level.
template <class T>
class LowerLimit {
 public:
  /// The number type.
  using value_type = T;

  /// The lower limit at a level.
  constexpr LowerLimit(T lowerLimit, CL<double> llConfidenceLevel)
      : m_lowerLimit(lowerLimit), m_llConfidenceLevel(llConfidenceLevel) {}

  /// The lower limit.
  constexpr const T& lowerLimit() const noexcept { return m_lowerLimit; }
  /// Its confidence level.
  constexpr const CL<double>& llConfidenceLevel() const noexcept { return m_llConfidenceLevel; }

  /// Field by field.
  friend constexpr bool operator==(const LowerLimit&, const LowerLimit&) = default;

 private:
  T m_lowerLimit;
  CL<double> m_llConfidenceLevel;
};

/// A point estimate with its error, of kind E (`NormalErr`, `ConfInt`,
/// `UpperLimit` or `LowerLimit`) over the same number type.
template <template <class> class E, class T = double>
class Estimate {
 public:
  /// The number type.
  using value_type = T;
  /// The error kind.
  using error_type = E<T>;

  /// The point estimate with its error.
  constexpr Estimate(T estPoint, E<T> estError) : m_estPoint(estPoint), m_estError(estError) {}

  /// The point estimate.
  constexpr const T& estPoint() const noexcept { return m_estPoint; }
  /// Its error.
  constexpr const E<T>& estError() const noexcept { return m_estError; }

  /// Field by field.
  friend constexpr bool operator==(const Estimate&, const Estimate&) = default;

 private:
  T m_estPoint;
  E<T> m_estError;
};

// ---------------------------------------------------------------------------
// Scale: multiplying an estimate or an error by a constant.

/// |q| × σ.
template <class T>
constexpr NormalErr<T> scale(const T& q, const NormalErr<T>& e) {
  using std::abs;
  return NormalErr<T>(abs(q) * e.normalError());
}

/// A factor q ≥ 0 scales both distances; any other (negative or NaN)
/// mirrors the interval about the point, so the distances keep their sign.
template <class T>
constexpr ConfInt<T> scale(const T& q, const ConfInt<T>& e) {
  if (q >= T(0)) {
    return ConfInt<T>(q * e.confIntLDX(), q * e.confIntUDX(), e.confIntCL());
  }
  return ConfInt<T>(-(q * e.confIntUDX()), -(q * e.confIntLDX()), e.confIntCL());
}

/// Values that `scale` multiplies by a constant of their number type.
template <class V>
concept Scale = requires(const typename V::value_type& q, const V& v) {
  { scale(q, v) } -> std::same_as<V>;
};

/// The point times q, and the error scaled by its own kind.
template <template <class> class E, class T>
  requires Scale<E<T>>
constexpr Estimate<E, T> scale(const T& q, const Estimate<E, T>& est) {
  return Estimate<E, T>(q * est.estPoint(), scale(q, est.estError()));
}

static_assert(Scale<NormalErr<double>> && Scale<ConfInt<double>>);
static_assert(Scale<Estimate<NormalErr>> && Scale<Estimate<ConfInt>>);
static_assert(!Scale<UpperLimit<double>> && !Scale<Estimate<LowerLimit>>);

// ---------------------------------------------------------------------------
// Building and viewing estimates.

/// x with the normal error σ.
template <class T>
constexpr Estimate<NormalErr, T> estimateNormErr(T x, T sigma) {
  return Estimate<NormalErr, T>(x, NormalErr<T>(sigma));
}

/// x with the distances (down, up) at level cl.
template <class T>
constexpr Estimate<ConfInt, T> estimateFromErr(T x, std::pair<T, T> dx, CL<double> cl) {
  return Estimate<ConfInt, T>(x, ConfInt<T>(dx.first, dx.second, cl));
}

/// x with the interval (lo, hi) at level cl; lo ≤ x ≤ hi is not checked.
template <class T>
constexpr Estimate<ConfInt, T> estimateFromInterval(T x, std::pair<T, T> bounds, CL<double> cl) {
  return Estimate<ConfInt, T>(x, ConfInt<T>(x - bounds.first, bounds.second - x, cl));
}

/// The interval's bounds (x − ldx, x + udx).
template <class T>
constexpr std::pair<T, T> confidenceInterval(const Estimate<ConfInt, T>& est) {
  const auto& e = est.estError();
  return {est.estPoint() - e.confIntLDX(), est.estPoint() + e.confIntUDX()};
}

/// The stored distances (ldx, udx).
template <class T>
constexpr std::pair<T, T> asymErrors(const Estimate<ConfInt, T>& est) {
  return {est.estError().confIntLDX(), est.estError().confIntUDX()};
}

// ---------------------------------------------------------------------------
// External forms (text, JSON, binary). `CL` and `PValue` stand for their
// number: text "mkCLFromSignificance 0.05" and "mkPValue 0.5" (the level by
// its significance, never its confidence), the bare number in JSON and
// binary, range-checked on reading. The error kinds and `Estimate` use
// record syntax ("NormalErr {normalError = 0.25}"), JSON objects keyed by
// the field names, and their fields in order in binary.

namespace detail {

template <class T>
std::expected<CL<T>, std::string> cl_checked(T significance) {
  if (auto cl = mkCLFromSignificanceE(significance)) return *cl;
  return std::unexpected(std::string(errMkCL));
}

template <class T>
std::expected<PValue<T>, std::string> p_value_checked(T p) {
  if (auto v = mkPValueE(p)) return *v;
  return std::unexpected(std::string(errMkPValue));
}

inline constexpr std::string_view module_name = "Tabulon.Types";

}  // namespace detail

template <class T>
constexpr auto tabulon_forms(std::type_identity<CL<T>>) {
  return forms::wrapper<CL<T>>("mkCLFromSignificance", &detail::cl_checked<T>,
                               forms::field("significanceLevel", &CL<T>::significanceLevel));
}

template <class T>
constexpr auto tabulon_forms(std::type_identity<PValue<T>>) {
  return forms::wrapper<PValue<T>>("mkPValue", &detail::p_value_checked<T>,
                                   forms::field("pValue", &PValue<T>::pValue));
}

template <class T>
constexpr auto tabulon_forms(std::type_identity<NormalErr<T>>) {
  using R = NormalErr<T>;
  return forms::record<R>(
      detail::module_name, "NormalErr", [](T sigma) { return R(sigma); },
      forms::field("normalError", &R::normalError));
}

template <class T>
constexpr auto tabulon_forms(std::type_identity<ConfInt<T>>) {
  using R = ConfInt<T>;
  return forms::record<R>(
      detail::module_name, "ConfInt", [](T ldx, T udx, CL<double> cl) { return R(ldx, udx, cl); },
      forms::field("confIntLDX", &R::confIntLDX), forms::field("confIntUDX", &R::confIntUDX),
      forms::field("confIntCL", &R::confIntCL));
}

template <class T>
constexpr auto tabulon_forms(std::type_identity<UpperLimit<T>>) {
  using R = UpperLimit<T>;
  return forms::record<R>(
      detail::module_name, "UpperLimit", [](T limit, CL<double> cl) { return R(limit, cl); },
      forms::field("upperLimit", &R::upperLimit),
      forms::field("ulConfidenceLevel", &R::ulConfidenceLevel));
}

template <class T>
constexpr auto tabulon_forms(std::type_identity<LowerLimit<T>>) {
  using R = LowerLimit<T>;
  return forms::record<R>(
      detail::module_name, "LowerLimit", [](T limit, CL<double> cl) { return R(limit, cl); },
      forms::field("lowerLimit", &R::lowerLimit),
      forms::field("llConfidenceLevel", &R::llConfidenceLevel));
}

template <template <class> class E, class T>
constexpr auto tabulon_forms(std::type_identity<Estimate<E, T>>) {
  using R = Estimate<E, T>;
  return forms::record<R>(
      detail::module_name, "Estimate", [](T x, E<T> e) { return R(x, e); },
      forms::field("estPoint", &R::estPoint), forms::field("estError", &R::estError));
}

/// @}

}  // namespace tabulon::types
