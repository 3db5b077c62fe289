#pragma once

// The few functions of <cmath> that the inline code of the light public
// headers calls. <cmath> alone preprocesses to some 24,000 lines under C++23;
// these are the compiler's built-ins for the same C library functions, so
// every call compiles to what the std:: name gives (GCC and Clang).

namespace tabulon::detail::math {

inline double exp(double x) noexcept { return __builtin_exp(x); }
inline double log(double x) noexcept { return __builtin_log(x); }
inline double log1p(double x) noexcept { return __builtin_log1p(x); }
inline double expm1(double x) noexcept { return __builtin_expm1(x); }
inline double atan(double x) noexcept { return __builtin_atan(x); }
inline double tan(double x) noexcept { return __builtin_tan(x); }
inline double pow(double x, double y) noexcept { return __builtin_pow(x, y); }
inline double sqrt(double x) noexcept { return __builtin_sqrt(x); }
inline double erfc(double x) noexcept { return __builtin_erfc(x); }
constexpr double fabs(double x) noexcept { return __builtin_fabs(x); }
constexpr double floor(double x) noexcept { return __builtin_floor(x); }
constexpr double trunc(double x) noexcept { return __builtin_trunc(x); }
inline double nearbyint(double x) noexcept { return __builtin_nearbyint(x); }
constexpr bool isinf(double x) noexcept { return __builtin_isinf(x); }
constexpr bool isfinite(double x) noexcept { return __builtin_isfinite(x); }

}  // namespace tabulon::detail::math
