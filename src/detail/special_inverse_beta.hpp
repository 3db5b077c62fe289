#pragma once

// The beta inverse's own methods (special_inverse_beta.cpp), for its
// dispatch in special_inverse.cpp and nobody else.

namespace tabulon::detail::special::internal {

// The t with ln T(t) = log_target by Newton steps in ln t from ln t =
// log_start, T the lower tail I_t(a, b) or, when `upper`, the upper one,
// from the continued fraction in logarithms (log_beta = ln B(a, b)); a root
// below the normal doubles rounds to the nearest subnormal or 0, and
// *log_root, when given, gets its logarithm. NaN where the fraction is not
// used or the steps do not settle.
double log_tail_inverse(double a, double b, double log_beta, double log_target, bool upper,
                        double log_start, double* log_root = nullptr);

// The x with ln I_x(a, b) = log_p, by log_tail_inverse from the root of
// the leading term.
double inv_beta_lower_tail(double a, double b, double log_p);

// The far tails: the lower one directly, the upper one as the lower tail
// of I_(1−x)(b, a). NaN where the fraction is not used.
double inv_beta_tail(double a, double b, double p);

// The Cornish–Fisher root, to the skewness and kurtosis terms, at the
// normal quantile z of the probability; at huge shapes (from 1e15) exact to
// double precision out to |z| = 38 (p = 1e-300), since the first term left
// out is O(z⁵/a²)·σ/μ.
double inv_beta_huge_at(double a, double b, double z);

// The same at the probability p.
double inv_beta_huge(double a, double b, double p);

// The x with I_x(a, b) = target or, when `upper`, 1 − I_x(a, b) = target
// (target ≤ ½), with 1 − x in *complement, each to its own last bits where
// it is the smaller: Halley's steps on the forward ratio from a start near
// the root, on 1 − x where that is the smaller. NaN where the steps leave
// the normal doubles or do not settle.
double halley_inverse(double a, double b, double target, bool upper, double* complement);

// The last resort: the forward ratio (its upper tail when `upper`)
// bisected over the doubles to meet target.
double bisected_inverse(double a, double b, double target, bool upper);

// A root x near 1 moved to the first double at which the forward ratio
// reaches target (its upper tail falls to it, when `upper`), or to 1 when
// none below 1 does. Roots that the methods leave within a few ulps of it
// keep their order in p, which a few ulps near 1 can reverse (the ratio
// can grow threefold from one double to the next).
double settle_near_one(double a, double b, double target, bool upper, double x);

// The arcsine law's root, at a = b = ½: the x with I_x(½, ½) = t, or
// with 1 − I_x(½, ½) = t when not `lower`, from x = sin²(πt/2) with the
// argument carried in two doubles; within 2 ulps.
double arcsine_root(double t, bool lower);

// The inverse where a shape is below tiny_beta_shape, from the
// first-order form in it.
double inv_beta_tiny(double a, double b, double p);

}  // namespace tabulon::detail::special::internal
