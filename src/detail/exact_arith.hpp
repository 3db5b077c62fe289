#pragma once

// Error-free transformations of doubles: a sum or product kept exactly as
// the unevaluated sum hi + lo of two doubles.

namespace tabulon::detail {

// A value kept as the unevaluated sum hi + lo.
struct Pair {
  double hi;
  double lo;
};

// hi + lo = u + v exactly.
inline Pair two_sum(double u, double v) noexcept {
  const double hi = u + v;
  const double w = hi - u;
  return {hi, (u - (hi - w)) + (v - w)};
}

// hi + lo = u·v exactly, by Dekker's splitting, for |u|, |v| below 2^995
// and a rounding error above the subnormals. Without -mfma a fused
// multiply-add is a library call on x86-64, and each spills the registers:
// on hot paths this is the faster exact product.
inline Pair two_product(double u, double v) noexcept {
  constexpr double splitter = 0x1p27 + 1.0;
  const double p = u * v;
  const double cu = splitter * u;
  const double u_hi = cu - (cu - u);
  const double u_lo = u - u_hi;
  const double cv = splitter * v;
  const double v_hi = cv - (cv - v);
  const double v_lo = v - v_hi;
  return {p, ((u_hi * v_hi - p) + u_hi * v_lo + u_lo * v_hi) + u_lo * v_lo};
}

}  // namespace tabulon::detail
