// Student's t at many degrees of freedom through the normal law.
//
// With w² = ν·ln(1 + x²/ν) the density of T becomes a Gaussian in w up to
// factors that tend to 1 as ν grows, and the map w ↦ z with Φ(z) = F_ν(x)
// has the expansion z = w·(1 + Σ_(k≥1) P_k(w²)/ν^k), P_k a polynomial of
// degree about k − 1 in w² with small rational coefficients (derived by
// matching φ(z)·dz = f_ν(x)·dx order by order; checked against the t law at
// 60 digits):
//   P1 = −1/4, P2 = 1/32 + w²/48, P3 = 5/128 + w²/192,
//   P4 = −21/2048 − 13w²/1536 − 11w⁴/7680 − w⁶/5760, ...
// Eight terms are kept (P8 of degree 7 in w², leading w^14/19353600). The
// ninth, whose size the pattern of the leading coefficients puts at a
// quarter of P8 (P5's and P7's are P4's and P6's over 4), over ν^9, times the
// tail's sensitivity to z, 1 + w², stays below 2e-17 where w² ≤ 0.125·ν − 3
// (checked against the t law at 60 digits on both sides of that bound);
// outside it the caller takes the ratio.

#include <cmath>  // erfc, fma, log1p, sqrt

#include "detail/special.hpp"

namespace tabulon::detail::special {
namespace {

// z/w − 1 = ε·(P1 + ε·(P2 + … + ε·P7)), ε = 1/ν, s = w².
double correction(double e, double s) {
  const double p5 = -0.0487060546875 +
                    s * (-0.01220703125 + s * (-0.00107421875 + s * -4.340277777777778e-05));
  const double p4 = -0.01025390625 +
                    s * (-0.008463541666666666 + s * (-0.0014322916666666666 + s * -0.00017361111111111112));
  const double p3 = 0.0390625 + s * 0.005208333333333333;
  const double p2 = 0.03125 + s * 0.020833333333333332;
  double tail = p4 + e * p5;
  // From 1e5 degrees of freedom on the sixth to eighth terms are below
  // 1e-19 of z for every w² of the reach (≤ 1600 where the doubles end).
  if (e > 1e-5) {
    const double p7 =
        0.15001296997070312 +
        s * (0.04425811767578125 +
             s * (0.006373087565104167 +
                  s * (0.0005207364521329365 + s * (2.544746197089947e-05 + s * 6.889329805996473e-07))));
    const double p6 =
        0.0132598876953125 +
        s * (0.012359619140625 +
             s * (0.0031941731770833335 +
                  s * (0.0004057384672619048 + s * (3.392994929453263e-05 + s * 2.7557319223985893e-06))));
    const double p8 =
        -0.03987276554107666 +
        s * (-0.03881486256917318 +
             s * (-0.011640993754069011 +
                  s * (-0.0018749660915798611 +
                       s * (-0.00019483818578972388 +
                            s * (-1.4520339023919754e-05 +
                                 s * (-8.475310938418577e-07 + s * -5.166997354497355e-08))))));
    tail += e * e * (p6 + e * (p7 + e * p8));
  }
  return e * (-0.25 + e * (p2 + e * (p3 + e * tail)));
}

}  // namespace

double studentTLargeDof(double ndf, double x, bool upper) {
  const double e = 1.0 / ndf;
  const double square = x * x;
  const double u = square * e;
  const double reach = 0.125 * ndf - 3.0;
  // ln(1 + u) ≥ 2u/(2 + u): beyond the reach without the logarithm.
  if (!(2.0 * square <= reach * (2.0 + u))) return -1.0;
  // Below 2^-60 ln(1 + u)/u is 1 to the last bit (and u may underflow).
  const bool tiny = u < 0x1p-60;
  const double log_term = tiny ? 0.0 : std::log1p(u);
  const double s = tiny ? square : ndf * log_term;
  if (!(s <= reach)) return -1.0;
  const double half = 0.5 * s;
  const double root = std::sqrt(half);
  const double c = correction(e, s);
  const double y = root + root * c;
  const bool far = (x > 0.0) == upper;  // the tail beyond |x|
  // Past y = 6 the near side, 1 − erfc(y)/2, is 1 to the last bit.
  if (!far && y > 6.0) return 1.0;
  double q = std::erfc(y);
  if (y > 2.0) {
    // The tail's relative change is about 2y² times y's: the roundings of
    // x², x²/ν, ν·ln(…), the root and the sum would each cost up to 1e-13
    // at probabilities of 1e-300. Their sum δ, from the residues, applied
    // as erfc(y + δ) = erfc(y)·(1 − δ·(2y + 1/y)·(1 + O(y^-4))).
    double s_lo = std::fma(x, x, -square);
    if (!tiny) {
      const double u_lo = (std::fma(-u, ndf, square) + s_lo) * e;
      s_lo = std::fma(ndf, log_term, -s) + ndf * (u_lo / (1.0 + u));
    }
    const double root_lo = (std::fma(-root, root, half) + 0.5 * s_lo) / (root + root);
    const double y_lo = ((root - y) + root * c) + root_lo * (1.0 + c);
    q *= 1.0 - y_lo * (2.0 * y + 1.0 / y);
  }
  return far ? 0.5 * q : 1.0 - 0.5 * q;
}

}  // namespace tabulon::detail::special
