#pragma once

// What the inverses of the special-function layer share
// (special_inverse*.cpp) and nobody else: the Newton search on a tail, the
// normal quantile and the inverse of the upper gamma ratio.

#include <algorithm>  // std::max
#include <bit>        // std::bit_cast
#include <cmath>      // std::fabs, std::isnan, std::log
#include <cstdint>    // std::uint64_t
#include <limits>     // std::numeric_limits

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

}  // namespace tabulon::detail::special::internal
