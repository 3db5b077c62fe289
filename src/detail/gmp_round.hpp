#pragma once

// Arbitrary-precision counts to doubles, rounded to nearest with ties to
// even: mpz_get_d truncates, which would bias quotients of large counts.

#include <gmp.h>

namespace tabulon::detail {

/// The magnitude held in `size` limbs (least significant first) as the
/// nearest double, ties to even; +∞ beyond the double range.
double to_nearest_double(const mp_limb_t* limbs, mp_size_t size) noexcept;

/// z as the nearest double, ties to even.
double to_nearest_double(const mpz_t z) noexcept;

}  // namespace tabulon::detail
