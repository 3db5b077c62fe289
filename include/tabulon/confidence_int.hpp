#pragma once

// Confidence intervals for counts: the proportion of successes in binomial
// trials and the rate of a Poisson count, either with an exact interval (an
// `Estimate` with a `ConfInt`) or with a normal-approximation standard
// deviation (an `Estimate` with a `NormalErr`).
//
// The exact intervals are Clopper–Pearson for the proportion (beta
// quantiles) and the chi-squared interval for the Poisson rate; both are
// conservative, so they cover at least the asked confidence.

#include <cstdint>  // std::int64_t

#include "tabulon/export.hpp"
#include "tabulon/types.hpp"

namespace tabulon::confidence_int {

/// @addtogroup confidence
/// @{

/// The proportion k/n with its exact interval at level cl. Raises for n ≤ 0
/// or k < 0 ("negative number of events") and for k > n.
TABULON_API types::Estimate<types::ConfInt> binomialCI(types::CL<double> cl, std::int64_t n,
                                                       std::int64_t k);

/// The proportion p = k/n with the standard deviation sqrt(p(1 − p)/n);
/// raises as binomialCI.
TABULON_API types::Estimate<types::NormalErr> naiveBinomialCI(std::int64_t n, std::int64_t k);

/// The Poisson rate of the count n with its exact interval at level cl.
/// Raises for n < 0, and with the chi-squared distribution's error when
/// 2n + 2 degrees of freedom do not fit 64 bits (n ≥ 2^62 − 1).
TABULON_API types::Estimate<types::ConfInt> poissonCI(types::CL<double> cl, std::int64_t n);

/// The Poisson rate of the count n with the standard deviation sqrt(n);
/// raises for n < 0.
TABULON_API types::Estimate<types::NormalErr> poissonNormalCI(std::int64_t n);

/// @}

}  // namespace tabulon::confidence_int
