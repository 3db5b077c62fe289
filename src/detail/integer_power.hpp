#pragma once

// The integer power whose order of multiplications fixes the last bits of
// every result built on it (std::pow rounds differently, and differently on
// each platform).

#include <bit>      // std::bit_cast
#include <cstdint>  // std::int64_t, std::uint64_t

namespace tabulon::detail {

/// x^e by binary exponentiation from the lowest bit of e: square while e is
/// even, then keep a running product of the squares at each set bit, so
/// x^3 = (x·x)·x, x^5 = ((x·x)·(x·x))·x, x^6 = ((x·x)·(x·x))·(x·x). 1 for
/// e ≤ 0.
inline double integer_power(double x, std::int64_t e) noexcept {
  if (e <= 0) return 1.0;
  // The running product starts at 1 and takes a factor of 1 at each clear
  // bit: both multiplications are exact, so the products are those above,
  // and the bits of e select instead of branching (they are as random as
  // the arguments).
  auto u = static_cast<std::uint64_t>(e);
  constexpr auto one = std::bit_cast<std::uint64_t>(1.0);
  double r = 1.0;
  for (;;) {
    const std::uint64_t take = 0 - (u & 1);
    r = r * std::bit_cast<double>((std::bit_cast<std::uint64_t>(x) & take) | (one & ~take));
    u >>= 1;
    if (u == 0) return r;
    x = x * x;
  }
}

}  // namespace tabulon::detail
