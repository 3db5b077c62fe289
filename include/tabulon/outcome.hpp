#pragma once

// The result of one task that ran on a worker: its value, or the failure that
// computing it raised, kept until the caller uses the element.

#include <exception>  // std::exception_ptr, std::rethrow_exception
#include <utility>    // std::move
#include <variant>    // std::variant

#include "tabulon/error.hpp"  // tabulon::raise

namespace tabulon {

/// A task's value, or its failure; `get` rethrows the failure, so a failed
/// element fails where it is used and the others stay usable.
/// @ingroup resampling
template <class T>
class Outcome {
 public:
  /// No value yet (a default-constructed element waiting for its task).
  Outcome() = default;
  /// A value.
  explicit Outcome(T value) : m_state(std::move(value)) {}
  /// A failure; a null pointer leaves the outcome empty.
  explicit Outcome(std::exception_ptr failure) : m_state(std::move(failure)) {}

  /// True when the task gave a value.
  bool hasValue() const noexcept { return m_state.index() == 1; }

  /// The value; rethrows the task's failure. An empty outcome (no value and
  /// no failure) raises "Tabulon.Outcome.get: empty outcome (no value and no
  /// failure)".
  const T& get() const {
    if (const auto* failure = std::get_if<std::exception_ptr>(&m_state)) {
      // Rethrowing a null pointer is undefined behaviour.
      if (!*failure) raise("Tabulon.Outcome.get: empty outcome (no value and no failure)");
      std::rethrow_exception(*failure);
    }
    return std::get<T>(m_state);
  }

 private:
  std::variant<std::exception_ptr, T> m_state;
};

}  // namespace tabulon
