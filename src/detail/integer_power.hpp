#pragma once

// The integer power whose order of multiplications fixes the last bits of
// every result built on it (std::pow rounds differently, and differently on
// each platform).

#include <cstdint>  // std::int64_t

namespace tabulon::detail {

/// x^e by binary exponentiation from the lowest bit of e: square while e is
/// even, then keep a running product of the squares at each set bit, so
/// x^3 = (x·x)·x, x^5 = ((x·x)·(x·x))·x, x^6 = ((x·x)·(x·x))·(x·x). 1 for
/// e ≤ 0.
inline double integer_power(double x, std::int64_t e) noexcept {
  if (e <= 0) return 1.0;
  while ((e & 1) == 0) {
    x = x * x;
    e >>= 1;
  }
  if (e == 1) return x;
  double r = x;
  x = x * x;
  e >>= 1;
  for (;;) {
    while ((e & 1) == 0) {
      x = x * x;
      e >>= 1;
    }
    if (e == 1) return x * r;
    r = x * r;
    x = x * x;
    e >>= 1;
  }
}

}  // namespace tabulon::detail
