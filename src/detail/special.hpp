#pragma once

// Special functions of the library. Boost.Math stands in for the gamma and
// beta families, the inverse complementary error function and digamma, all
// under one policy (boost_policy.hpp); the rest is our own. Every function
// checks the arguments that it refuses and raises tabulon::Error with its
// own message, since Boost.Math answers some of them with a value. All are
// thread-safe: no std::lgamma (it writes a global), no state.
// The header is private and not installed; tests reach the functions
// through the static library.
//
// The definitions, by family:
//   special_gamma.cpp          ln Γ, ψ, P(a, x) (our own from a = 120: Temme's
//                              expansion, the series, Legendre's fraction)
//   special_beta.cpp           ln B, I_x(a, b) and the map of its regions
//   special_beta_large.cpp     I_x(a, b) at two large shapes (Temme)
//   special_beta_lopsided.cpp  I_x(a, b) at one small and one large shape
//   special_beta_tiny.cpp      I_x(a, b) at a shape below 1e-20
//   special_beta_small.cpp     I_x(a, b) at small shapes (½ to 1000), in doubles
//   special_beta_moderate.cpp  I_x(a, b) at moderate shapes (1 to 3000), and
//                              x^a (1 − x)^b/B(a, b) in the saddle-point form
//   special_inverse.cpp        the inverses of I_x(a, b) and its complement,
//                              and the choice among their methods
//   special_inverse_beta.cpp   the beta inverse's own methods: its tails in
//                              logarithms, its first-order form at a tiny
//                              shape, the Cornish–Fisher root, the roots
//                              near 1, bisection
//   special_inverse_gamma.cpp  the inverses of P(a, x) and Q(a, y) (below
//                              the normal doubles in logarithms) and erfc
//   special_saddle_point.cpp   Stirling's error, bd0, the Poisson term
//   special_combinatorics.cpp  ln k!, C(n, k), ln C(n, k)
//   special_student.cpp        Student's t at many degrees of freedom
// and special_internal.hpp, what they share (special_inverse_internal.hpp,
// what the inverses share).

#include <cstdint>  // std::int64_t

namespace tabulon::detail::special {

/// ln |Γ(x)|. +∞ at the poles (0 and the negative integers) and at ±∞.
double logGamma(double x);

/// ln B(a, b) for a, b ≥ 0: +∞ when a shape is 0, −∞ when one is +∞ and
/// the other positive; NaN for a negative or NaN shape.
double logBeta(double a, double b);

/// Regularised lower incomplete gamma P(a, x). Raises for a shape that is
/// not positive (NaN included) and for x < 0; NaN x gives NaN.
double incompleteGamma(double a, double x);

/// The x ≥ 0 with P(a, x) = p. Raises for a shape that is not positive and
/// for p outside [0, 1] or NaN; p = 0 gives 0, p = 1 gives +∞. Where p or
/// the root lies below the normal doubles it is solved in logarithms, so a
/// subnormal root keeps its digits; a root below the smallest double gives 0.
double invIncompleteGamma(double a, double p);

/// Regularised incomplete beta I_x(a, b). (It needs no precomputed ln B(a, b),
/// so callers do not form one.) Raises for a shape that is not positive and
/// for x outside [0, 1] or NaN.
double incompleteBeta(double a, double b, double x);

/// 1 − I_x(a, b), computed directly, so that it keeps its digits where x is
/// too small for 1 − x to hold it. Raises as incompleteBeta does.
double complIncompleteBeta(double a, double b, double x);

/// The x in [0, 1] with I_x(a, b) = p, down to the smallest subnormal p
/// (and x); a root beyond the doubles inside (0, 1) rounds to 0 or 1.
/// Raises for a shape that is not positive or is infinite, and for p
/// outside [0, 1] or NaN.
double invIncompleteBeta(double a, double b, double p);

/// invIncompleteBeta(a, b, p), with 1 − x in *complement to its own last
/// bits where x lies above ½ (there 1 − x, exact as it is, keeps only x's
/// coarser ulps).
double invIncompleteBeta(double a, double b, double p, double* complement);

/// ln invIncompleteBeta(a, b, p), finite where the root lies below the
/// normal doubles (and with the digits that a subnormal x lacks). Raises
/// as invIncompleteBeta does.
double logInvIncompleteBeta(double a, double b, double p);

/// The x in [0, 1] with 1 − I_x(a, b) = q, that is 1 − invIncompleteBeta(b,
/// a, q), keeping the digits of a small x that the subtraction loses.
/// Raises as invIncompleteBeta does.
double invComplIncompleteBeta(double a, double b, double q);

/// ln invComplIncompleteBeta(a, b, q), finite where the root lies below the
/// normal doubles (and with the digits that a subnormal x lacks). Raises as
/// invComplIncompleteBeta does.
double logInvComplIncompleteBeta(double a, double b, double q);

/// The x with erfc(x) = z for z in [0, 2]: +∞ at 0, −∞ at 2. Raises for z
/// outside [0, 2] or NaN.
double invErfc(double z);

/// ψ(x), the derivative of ln Γ. NaN at the poles (0, the negative
/// integers) and at −∞.
double digamma(double x);

/// ln(k!). Raises for k < 0.
double logFactorial(std::int64_t k);

/// The binomial coefficient C(n, k) as a double, exact while it is below
/// 2^53 (it is formed in integers as long as it fits 64 bits); 0 for k < 0
/// or k > n; +∞ once it overflows.
double choose(std::int64_t n, std::int64_t k);

/// C(n, k) = c·2^scale, by the products that `choose` forms, kept in range
/// by powers of two: the value that doubles with an unbounded exponent
/// would give. {0, 0} for k < 0 or k > n.
struct ScaledChoose {
  double c;
  std::int64_t scale;
};
ScaledChoose chooseScaled(std::int64_t n, std::int64_t k);

/// ln C(n, k); −∞ for k < 0 or k > n.
double logChoose(std::int64_t n, std::int64_t k);

/// ln(n!) − ln(√(2πn)·(n/e)^n), the error of Stirling's formula, for a real
/// n ≥ 0 (n! = Γ(n + 1)); +∞ at 0, NaN for negative n.
double stirlingError(double n);

/// The deviance term x·ln(x/np) + np − x, computed without cancellation
/// when x is near np (the saddle-point method of binomial and Poisson
/// probabilities). NaN for non-finite arguments or np = 0.
double bd0(double x, double np);

/// The series of bd0 for x near np, with the difference d = x − np given by
/// the caller (who may form it more exactly than x − np rounds):
/// d·v + 2x·Σ v^(2j+1)/(2j+1) over j ≥ 1, v = d/(x + np). Callers keep it to
/// |v| well below 1, where it converges fast.
double bd0Series(double x, double np, double d);

/// yⁿ·e^(−y)/Γ(n + 1) for real n > 0 and y > 0, the Poisson mass at real n,
/// in the saddle-point form e^(−stirlingError(n) − bd0(n, y))/√(2πn): no
/// overflow and no cancellation at large n and y.
double poissonTerm(double n, double y);

/// Student's t cumulative function P(T ≤ x) (upper: P(T > x)) at ν ≥ 100
/// degrees of freedom from its expansion about the normal law, right to
/// about 1e-16 relative plus erfc's own error; −1 where w² = ν·ln(1 + x²/ν)
/// exceeds 0.125·ν − 3 (the expansion's reach) or x is NaN or infinite.
double studentTLargeDof(double ndf, double x, bool upper);

}  // namespace tabulon::detail::special
