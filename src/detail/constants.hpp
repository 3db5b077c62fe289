#pragma once

// Constants that several modules share, as the nearest doubles.

namespace tabulon::detail::constants {

/// π.
inline constexpr double pi = 3.141592653589793;
/// 2π.
inline constexpr double two_pi = 6.283185307179586;
/// π².
inline constexpr double pi_sq = 9.869604401089358;
/// √2.
inline constexpr double sqrt_2 = 1.4142135623730951;
/// 1/√2.
inline constexpr double inv_sqrt_2 = 0.7071067811865476;
/// 2/√π.
inline constexpr double two_over_sqrt_pi = 1.1283791670955126;
/// 1/π.
inline constexpr double inv_pi = 0.3183098861837907;
/// Euler–Mascheroni constant γ.
inline constexpr double euler_gamma = 0.5772156649015329;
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
