#pragma once

// std::invoke without <functional>, which alone preprocesses to some 40,000
// lines under C++23: std::apply calls its function through the same INVOKE
// rules (member pointers included).

#include <tuple>    // std::apply, std::forward_as_tuple
#include <utility>  // std::forward

namespace tabulon::detail {

/// std::invoke(f, args...).
template <class F, class... Args>
constexpr decltype(auto) invoke(F&& f, Args&&... args) {
  return std::apply(std::forward<F>(f), std::forward_as_tuple(std::forward<Args>(args)...));
}

}  // namespace tabulon::detail
