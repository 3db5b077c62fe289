#pragma once

// Numerical kernels that several distributions share: the Poisson mass at a
// real argument (the Poisson and gamma distributions) and the Poisson
// entropy (the Poisson and binomial distributions). Plain functions of
// doubles: they check nothing, raise nothing and keep no state.

#include "tabulon/export.hpp"

namespace tabulon::distribution::poisson::internal {

/// @addtogroup distributions
/// @{

/// e^(−λ)·λ^x / Γ(x + 1) for a rate λ and any real x: 0 for x < 0 or an
/// infinite λ; the saddle-point form (Stirling error and deviance term)
/// where neither λ nor x is negligible beside the other.
TABULON_API double probability(double lambda, double x);

/// The entropy in nats of the Poisson distribution of rate λ: a direct sum
/// for λ ≤ 10, asymptotic series above. NaN for a negative λ.
TABULON_API double poissonEntropy(double lambda);

/// @}

}  // namespace tabulon::distribution::poisson::internal
