#pragma once

#include <exception>        // std::exception
#include <source_location>  // std::source_location
#include <string>           // std::string

#include "tabulon/export.hpp"

namespace tabulon {

/// A precondition failure: `what()` is exactly the message, `where()` the
/// place in the source that raised it.
/// @ingroup errors
class TABULON_API Error : public std::exception {
 public:
  /// The error with `message`, raised at `where`.
  explicit Error(std::string message, std::source_location where = std::source_location::current());

  /// The message, exactly.
  const char* what() const noexcept override;
  /// Where the error was raised.
  const std::source_location& where() const noexcept { return m_where; }

 private:
  std::string m_message;
  std::source_location m_where;
};

/// Throws `Error` with the message, recording the caller's location.
/// @ingroup errors
[[noreturn]] TABULON_API void raise(std::string message,
                                    std::source_location where = std::source_location::current());

}  // namespace tabulon
