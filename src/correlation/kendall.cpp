#include "tabulon/correlation/kendall.hpp"

#include <gmp.h>

#include <cmath>    // std::sqrt, std::ldexp
#include <cstdint>  // std::uint64_t

namespace tabulon::correlation::kendall::detail {

namespace {

__extension__ typedef __int128 i128;

// mpz_get_d truncates; the quotient wants each count rounded to nearest, ties
// to even. The top 64 bits with a sticky bit for the rest round correctly
// through one conversion of a 64-bit integer (which has 11 bits to spare).
double to_nearest_double(const mpz_t z) {
  const int sign = mpz_sgn(z);
  if (sign == 0) return 0.0;
  mpz_t a;
  mpz_init(a);
  mpz_abs(a, z);
  const std::size_t bits = mpz_sizeinbase(a, 2);
  double r;
  if (bits <= 64) {
    r = static_cast<double>(static_cast<std::uint64_t>(mpz_getlimbn(a, 0)));
  } else {
    const std::size_t shift = bits - 64;
    const bool sticky = mpz_scan1(a, 0) < shift;
    mpz_tdiv_q_2exp(a, a, shift);
    std::uint64_t top = static_cast<std::uint64_t>(mpz_getlimbn(a, 0));
    if (sticky) top |= 1;
    r = std::ldexp(static_cast<double>(top), static_cast<int>(shift));
  }
  mpz_clear(a);
  return sign < 0 ? -r : r;
}

void set_count(mpz_t z, Count c) {
  mpz_set_ui(z, static_cast<unsigned long>(static_cast<std::uint64_t>(c >> 64)));
  mpz_mul_2exp(z, z, 64);
  mpz_add_ui(z, z, static_cast<unsigned long>(static_cast<std::uint64_t>(c)));
}

}  // namespace

double tau_b(Count n, Count nd, Count tie_x, Count tie_y, Count tie_xy) noexcept {
  const Count pairs = n * (n - 1) / 2;
  const Count nc = pairs - nd - tie_x - tie_y + tie_xy;
  const Count ax = pairs - tie_x;
  const Count ay = pairs - tie_y;
  // Below 2^63 pairs both the difference and the product fit in 128 bits, and
  // the compiler's 128-bit conversions round to nearest.
  if (pairs < (Count{1} << 63)) {
    const double num = static_cast<double>(static_cast<i128>(nc) - static_cast<i128>(nd));
    const double prod = static_cast<double>(ax * ay);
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
  const double r = to_nearest_double(num) / std::sqrt(to_nearest_double(prod));
  mpz_clears(num, prod, t, nullptr);
  return r;
}

}  // namespace tabulon::correlation::kendall::detail
