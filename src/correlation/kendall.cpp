/*
 * Computes Kendall's tau-b from pair counts the caller has tallied, in 128-bit integers while they
 * suffice and in GMP integers beyond.
 */
#include "tabulon/correlation/kendall.hpp"

#include <gmp.h>

#include <cmath>    // std::sqrt
#include <cstdint>  // std::uint64_t

#include "detail/gmp_round.hpp"

namespace tabulon::correlation::kendall::detail {

namespace {

__extension__ typedef __int128 i128;

void set_count(mpz_t z, Count c) {
  // GMP takes one unsigned long at a time, so the high half goes in first and is shifted up.
  mpz_set_ui(z, static_cast<unsigned long>(static_cast<std::uint64_t>(c >> 64)));
  mpz_mul_2exp(z, z, 64);
  mpz_add_ui(z, z, static_cast<unsigned long>(static_cast<std::uint64_t>(c)));
}

}  // namespace

double tau_b(Count n, Count nd, Count tie_x, Count tie_y, Count tie_xy) noexcept {
  const Count pairs = n * (n - 1) / 2;
  // Pairs tied in both were subtracted twice, so tie_xy returns once: n = 4, nd = tie_x = tie_y =
  // 1, tie_xy = 0 give nc = 3 and tau = 2/√25 = 0.4.
  const Count nc = pairs - nd - tie_x - tie_y + tie_xy;
  const Count ax = pairs - tie_x;
  const Count ay = pairs - tie_y;
  // Below 2^63 pairs both the difference and the product fit in 128 bits, and
  // the compiler's 128-bit conversions round to nearest.
  if (pairs < (Count{1} << 63)) {
    // Signed, since nd may exceed nc.
    const double num = static_cast<double>(static_cast<i128>(nc) - static_cast<i128>(nd));
    const double prod = static_cast<double>(ax * ay);
    // If one variable is constant, this is 0/0, NaN.
    return num / std::sqrt(prod);
  }
  mpz_t num, prod, t;
  mpz_inits(num, prod, t, nullptr);
  set_count(num, nc);
  set_count(t, nd);
  mpz_sub(num, num, t);
  set_count(prod, ax);
  set_count(t, ay);
  mpz_mul(prod, prod, t);
  using tabulon::detail::to_nearest_double;
  // Rounded only here, after exact integer arithmetic.
  const double r = to_nearest_double(num) / std::sqrt(to_nearest_double(prod));
  mpz_clears(num, prod, t, nullptr);
  return r;
}

}  // namespace tabulon::correlation::kendall::detail
