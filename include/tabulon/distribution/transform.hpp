#pragma once

// The location–scale transform: the distribution of Y = l + s·X for X drawn
// from a wrapped distribution of any type D.
//
// A transform offers exactly the interfaces that D offers (never the discrete
// ones, nor a fit to a sample): each operation is one call of D's operation
// at z = (x − l)/s, or at the same probability, mapped back. Nothing is
// checked: a zero, negative, infinite or NaN location or scale is stored and
// the formulas apply as they stand (a negative scale gives a falling
// `cumulative` and a negative density, for instance). Errors of D's
// operations reach the caller unchanged.
//
// `complCumulative` is 1 − D's `cumulative`, not D's complement: a tail finer
// than the spacing of doubles near 1 comes out as 0.

#include <concepts>     // std::equality_comparable
#include <optional>     // std::optional
#include <type_traits>  // std::invoke_result_t, std::remove_cvref_t
#include <utility>      // std::move, std::forward

#include "tabulon/detail/math.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution::transform {

/// @addtogroup distributions
/// @{

/// l + s·X for X of the wrapped distribution.
template <class D>
class LinearTransform {
 public:
  /// Stores the three values as they are.
  LinearTransform(double linTransLocation, double linTransScale, D linTransDistr)
      : m_linTransLocation(linTransLocation),
        m_linTransScale(linTransScale),
        m_linTransDistr(std::move(linTransDistr)) {}

  /// l, added after scaling.
  double linTransLocation() const noexcept { return m_linTransLocation; }
  /// s, the scale factor.
  double linTransScale() const noexcept { return m_linTransScale; }
  /// The wrapped distribution.
  const D& linTransDistr() const noexcept { return m_linTransDistr; }

  /// Location, scale, then the wrapped records; a NaN location or scale
  /// makes a transform unequal to itself.
  bool operator==(const LinearTransform& o) const
    requires std::equality_comparable<D>
  {
    return m_linTransLocation == o.m_linTransLocation && m_linTransScale == o.m_linTransScale &&
           m_linTransDistr == o.m_linTransDistr;
  }

  /// cumulative of D at z.
  double cumulative(double x) const
    requires Distribution<D>
  {
    return distribution::cumulative(m_linTransDistr, standardise(x));
  }
  /// 1 − cumulative of D at z.
  double complCumulative(double x) const
    requires Distribution<D>
  {
    return 1.0 - distribution::cumulative(m_linTransDistr, standardise(x));
  }

  /// density of D at z, divided by s.
  double density(double x) const
    requires ContDistr<D>
  {
    return distribution::density(m_linTransDistr, standardise(x)) / m_linTransScale;
  }
  /// logDensity of D at z, minus ln s.
  double logDensity(double x) const
    requires ContDistr<D>
  {
    return distribution::logDensity(m_linTransDistr, standardise(x)) -
           tabulon::detail::math::log(m_linTransScale);
  }
  /// l + s·quantile of D at p.
  double quantile(double p) const
    requires ContDistr<D>
  {
    return m_linTransLocation + m_linTransScale * distribution::quantile(m_linTransDistr, p);
  }
  /// l + s·complQuantile of D at p.
  double complQuantile(double p) const
    requires ContDistr<D>
  {
    return m_linTransLocation + m_linTransScale * distribution::complQuantile(m_linTransDistr, p);
  }

  /// l + s·m where D has a mean m.
  std::optional<double> maybeMean() const
    requires MaybeMean<D>
  {
    const std::optional<double> m = distribution::maybeMean(m_linTransDistr);
    if (!m) return std::nullopt;
    return m_linTransLocation + m_linTransScale * *m;
  }
  /// l + s·mean of D.
  double mean() const
    requires Mean<D>
  {
    return m_linTransLocation + m_linTransScale * distribution::mean(m_linTransDistr);
  }

  /// v·(s·s) where D has a variance v.
  std::optional<double> maybeVariance() const
    requires MaybeVariance<D>
  {
    const std::optional<double> v = distribution::maybeVariance(m_linTransDistr);
    if (!v) return std::nullopt;
    return *v * (m_linTransScale * m_linTransScale);
  }
  /// σ·s where D has a standard deviation σ (negative for s < 0).
  std::optional<double> maybeStdDev() const
    requires MaybeVariance<D>
  {
    const std::optional<double> sd = distribution::maybeStdDev(m_linTransDistr);
    if (!sd) return std::nullopt;
    return *sd * m_linTransScale;
  }
  /// (s·s)·variance of D.
  double variance() const
    requires Variance<D>
  {
    return (m_linTransScale * m_linTransScale) * distribution::variance(m_linTransDistr);
  }
  /// s·stdDev of D.
  double stdDev() const
    requires Variance<D>
  {
    return m_linTransScale * distribution::stdDev(m_linTransDistr);
  }

  /// The entropy of D, plus ln|s| when D is continuous (a density is
  /// stretched by |s|); a discrete D's probabilities do not change.
  std::optional<double> maybeEntropy() const
    requires MaybeEntropy<D>
  {
    const std::optional<double> h = distribution::maybeEntropy(m_linTransDistr);
    if (!h) return std::nullopt;
    return scale_entropy(*h);
  }
  /// As maybeEntropy.
  double entropy() const
    requires Entropy<D>
  {
    return scale_entropy(distribution::entropy(m_linTransDistr));
  }

  /// l + s·x for one draw x of D, and no other use of g.
  template <random::StatefulGen G>
    requires ContGen<D> && distribution::detail::has_genContVar<D, G>
  double genContVar(G& g) const {
    return m_linTransLocation + m_linTransScale * distribution::genContVar(m_linTransDistr, g);
  }

 private:
  // The difference first, then one division by s (not a product with 1/s).
  double standardise(double x) const { return (x - m_linTransLocation) / m_linTransScale; }

  double scale_entropy(double h) const {
    if constexpr (ContDistr<D>) {
      return h + tabulon::detail::math::log(tabulon::detail::math::fabs(m_linTransScale));
    } else {
      return h;
    }
  }

  double m_linTransLocation;
  double m_linTransScale;
  D m_linTransDistr;
};

/// The scaling by c about the point x0, which stays in place: location
/// x0·(1 − c), scale c. Checks nothing.
template <class D>
LinearTransform<D> scaleAround(double x0, double c, D d) {
  return LinearTransform<D>(x0 * (1.0 - c), c, std::move(d));
}

/// l/(1 − s), the point that the transform maps onto itself; ±∞ or NaN for
/// s = 1.
template <class D>
double linTransFixedPoint(const LinearTransform<D>& t) {
  return t.linTransLocation() / (1.0 - t.linTransScale());
}

/// The transform with t's location and scale around f(wrapped); f may return
/// another type.
template <class F, class D>
auto fmap(F&& f, const LinearTransform<D>& t)
    -> LinearTransform<std::remove_cvref_t<std::invoke_result_t<F, const D&>>> {
  using E = std::remove_cvref_t<std::invoke_result_t<F, const D&>>;
  return LinearTransform<E>(t.linTransLocation(), t.linTransScale(),
                            std::forward<F>(f)(t.linTransDistr()));
}

/// Text in record syntax, "LinearTransform {linTransLocation = 1.0,
/// linTransScale = 2.0, linTransDistr = studentT 3.0}", read also bare in
/// argument position; JSON an object of the three fields, read by the
/// generic record reader (its failures name
/// "Tabulon.Distribution.Transform.LinearTransform(LinearTransform)"); binary
/// the location, the scale, then the wrapped record. The wrapped reader's
/// checks apply; location and scale are never checked. Available when D has
/// the same forms.
template <class D>
constexpr auto tabulon_forms(std::type_identity<LinearTransform<D>>) {
  using T = LinearTransform<D>;
  return forms::record<T>(
      "Tabulon.Distribution.Transform", "LinearTransform",
      [](double l, double s, D d) { return T(l, s, std::move(d)); },
      forms::field("linTransLocation", &T::linTransLocation),
      forms::field("linTransScale", &T::linTransScale),
      forms::field("linTransDistr", &T::linTransDistr));
}

/// @}

}  // namespace tabulon::distribution::transform
