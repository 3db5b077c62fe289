#pragma once

// Constants that several modules share, as the nearest doubles.

namespace tabulon::detail::constants {

/// The smallest positive normal double, 2^−1022.
inline constexpr double smallest_normal = 2.2250738585072014e-308;
/// √(2π).
inline constexpr double sqrt_2pi = 2.5066282746310007;
/// ln(2π).
inline constexpr double ln_2pi = 1.8378770664093453;
/// ln √(2π) = ½·ln(2π).
inline constexpr double ln_sqrt_2pi = 0.918938533204672742;
/// ½·ln(2πe), the entropy of the standard normal density.
inline constexpr double half_ln_2pi_e = 1.4189385332046727;

}  // namespace tabulon::detail::constants
