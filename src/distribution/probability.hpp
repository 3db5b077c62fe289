#pragma once

// The probability argument check of the distributions' quantile functions
// and its message, in one place.

#include <source_location>  // std::source_location
#include <string>           // std::string
#include <string_view>      // std::string_view

#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::detail {

/// True for 0 ≤ p ≤ 1; NaN fails.
constexpr bool is_probability(double p) noexcept { return p >= 0.0 && p <= 1.0; }

/// Raises "Tabulon.Distribution.<who>: <name> must be in [0,1] range. Got: <p>"
/// (who is "Module.operation", name the argument's), reported at the caller.
[[noreturn]] inline void raise_probability(
    std::string_view who, std::string_view name, double p,
    std::source_location where = std::source_location::current()) {
  raise("Tabulon.Distribution." + std::string(who) + ": " + std::string(name) +
            " must be in [0,1] range. Got: " + text::showDouble(p),
        where);
}

}  // namespace tabulon::distribution::detail
