#pragma once

// What the inverses of the special-function layer share
// (special_inverse*.cpp) and nobody else: the Newton search on a tail, the
// normal quantile and the inverse of the upper gamma ratio.

#include <algorithm>  // std::max
#include <bit>        // std::bit_cast
#include <cmath>      // std::fabs, std::isnan, std::log, std::sqrt
#include <cstdint>    // std::uint64_t
#include <limits>     // std::numeric_limits

#include "detail/constants.hpp"
#include "detail/special_internal.hpp"

namespace tabulon::detail::special::internal {

// The standard normal quantile of p.
double normal_quantile(double p);

// The y with Q(a, y) = 1 − P(a, y) = q for 0 < q < ½ and a finite a > 0.
double inv_upper_gamma(double a, double q);

// The root of tail(x) = target by Newton steps in ln tail, from x inside
// (lo, hi); NaN if they do not settle. tail(x, &density) is a lower tail
// (increasing) or, when `upper`, an upper one, with its density. The tail
// carries rounding noise, so a step of a few ulps near the target ends the
// search even where it leaves the bracket; larger steps that leave it
// bisect instead (doubling while hi = ∞).
template <class Tail>
double newton_inverse(Tail tail, double x, double lo, double hi, double target, bool upper) {
  // A few ulps, and among the subnormals, whose ulp is fixed, two of them.
  const auto tolerance = [](double at) {
    return std::max(4.0 * std::numeric_limits<double>::epsilon() * at,
                    2.0 * std::numeric_limits<double>::denorm_min());
  };
  bool overflowed = false;
  for (int i = 0; i < 100; ++i) {
    double density = 0.0;
    const double v = tail(x, &density);
    if (v == target) return x;
    if (std::isnan(v)) return nan;
    if ((v < target) != upper) {
      lo = x;
    } else {
      hi = x;
    }
    double next = nan;
    if (v > 0.0 && density > 0.0 && density < inf) {
      const double log_ratio = std::log(v / target);
      const double step = log_ratio * v / density;
      next = upper ? x + step : x - step;
      // A small step ends the search only near the target: near 1, where
      // the tail falls as 1 − x, the steps from far off are a fraction of
      // 1 − x, a few ulps (5e-14 short of the root at a = 0.01, b = 1).
      if (std::fabs(step) <= tolerance(x) && std::fabs(log_ratio) < 0.5) return next;
    }
    // A density that overflows (a huge shape, x near 0) gives no step, and
    // the root may lie hundreds of binades below: from then on, halve the
    // bracket in the order of the doubles.
    overflowed = overflowed || density == inf;
    if (!(next > lo && next < hi)) {
      next = hi == inf    ? 2.0 * x
             : overflowed ? std::bit_cast<double>(std::bit_cast<std::uint64_t>(lo) / 2 +
                                                  std::bit_cast<std::uint64_t>(hi) / 2)
                          : lo + 0.5 * (hi - lo);
    }
    if (hi - lo <= tolerance(x)) return next;
    x = next;
  }
  return nan;
}

// The root of tail(t) = target (≤ ½) by Halley's steps on ln(tail/target)
// from t inside (0, 1), where tail(t, &density) is I_t(a, b), or the upper
// tail when `upper`, with its density; steps that leave the bracket
// bisect it. The last step is one whose error, about d³ times the square
// of the bending of ln tail, is below a quarter of an ulp, or one within
// an ulp (the ratio's own rounding). NaN where the steps leave the normal
// doubles or do not settle.
template <class Tail>
double halley_steps(Tail tail, double a, double b, double t, double target, bool upper) {
  double lo = 0.0;
  double hi = 1.0;
  for (int i = 0; i < 40; ++i) {
    if (!(t >= constants::smallest_normal && t < 1.0)) return nan;
    double density = 0.0;
    const double v = tail(t, &density);
    if (v == target) return t;
    if (std::isnan(v)) return nan;
    if ((v < target) != upper) {
      lo = t;
    } else {
      hi = t;
    }
    // g = ln(T/target): g' = ±f/T = s, g'' = s·(c − s) with c = f'/f.
    const double g = std::log(v / target);
    const double s = (upper ? -density : density) / v;
    const double c = (a - 1.0) / t - (b - 1.0) / (1.0 - t);
    const double newton = g / s;
    const double shrink = 1.0 - 0.5 * newton * (c - s);
    const double d = shrink > 0.5 && shrink < 2.0 ? newton / shrink : newton;
    const double next = t - d;
    const bool inside = next > lo && next < hi && density > 0.0 && density < inf;
    const double bend = (c - s) * (c - s) + s * s;
    if (std::fabs(d) <= 0x1p-52 * t || (inside && std::fabs(d) * d * d * bend <= 0x1p-55 * next)) {
      return next >= constants::smallest_normal && next < 1.0 ? next : nan;
    }
    if (inside) {
      t = next;
    } else {
      if (hi - lo <= 0x1p-51 * t) return nan;
      t = lo == 0.0 ? 0.25 * hi : hi > 4.0 * lo ? std::sqrt(lo * hi) : 0.5 * (lo + hi);
    }
  }
  return nan;
}

}  // namespace tabulon::detail::special::internal
