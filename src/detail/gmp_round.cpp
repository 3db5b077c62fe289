#include "detail/gmp_round.hpp"

#include <bit>      // std::countl_zero
#include <cmath>    // std::ldexp
#include <cstdint>  // std::uint64_t

namespace tabulon::detail {

static_assert(GMP_NUMB_BITS == 64 && GMP_NAIL_BITS == 0, "limbs are taken as 64-bit words");

double to_nearest_double(const mp_limb_t* limbs, mp_size_t size) noexcept {
  while (size > 0 && limbs[size - 1] == 0) --size;
  if (size == 0) return 0.0;
  if (size == 1) return static_cast<double>(static_cast<std::uint64_t>(limbs[0]));
  // The top 64 bits, with a sticky bit for everything below them, round
  // correctly through one conversion of a 64-bit integer (it has 11 bits to
  // spare beyond the 53 a double keeps).
  const auto hi = static_cast<std::uint64_t>(limbs[size - 1]);
  const auto mid = static_cast<std::uint64_t>(limbs[size - 2]);
  const int lead = std::countl_zero(hi);
  std::uint64_t top = lead == 0 ? hi : (hi << lead) | (mid >> (64 - lead));
  bool sticky = (lead == 0 ? mid : mid << lead) != 0;
  for (mp_size_t i = 0; i < size - 2 && !sticky; ++i) sticky = limbs[i] != 0;
  if (sticky) top |= 1;
  const long shift = 64L * (size - 1) - lead;
  // ldexp overflows to +∞ by itself; the shift fits an int for every count
  // that fits memory.
  return std::ldexp(static_cast<double>(top), static_cast<int>(shift));
}

double to_nearest_double(const mpz_t z) noexcept {
  const double r = to_nearest_double(mpz_limbs_read(z), static_cast<mp_size_t>(mpz_size(z)));
  return mpz_sgn(z) < 0 ? -r : r;
}

}  // namespace tabulon::detail
