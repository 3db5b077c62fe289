#pragma once

// The failure of a JSON reader and the reader's result, without nlohmann/json:
// what a record's header needs to declare JSON hooks of its own (see
// tabulon/json.hpp).

#include <cstddef>      // std::size_t
#include <expected>     // std::expected
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <utility>      // std::move
#include <variant>      // std::variant
#include <vector>       // std::vector

#include "tabulon/export.hpp"

namespace tabulon::json {

/// @addtogroup forms
/// @{

/// One step of a failure's path: an object key or an array index.
using PathElement = std::variant<std::string, std::size_t>;

/// A reading failure: the message and where it arose, root first.
class TABULON_API Failure {
 public:
  /// The failure `message` at `path` (the root when empty).
  explicit Failure(std::string message, std::vector<PathElement> path = {})
      : m_message(std::move(message)), m_path(std::move(path)) {}

  /// The message alone.
  const std::string& message() const noexcept { return m_message; }
  /// The keys and indices from the document's root to the value at fault.
  const std::vector<PathElement>& path() const noexcept { return m_path; }

  /// The path written as "$.key[2]" ("$" alone for the root).
  std::string where() const;
  /// "Error in <where>: <message>".
  std::string what() const;

  /// The same failure one level deeper in the document (prepends the key).
  Failure& inKey(std::string_view key);
  /// The same failure one level deeper in the document (prepends the index).
  Failure& inIndex(std::size_t index);

  /// Same message and same path.
  friend bool operator==(const Failure&, const Failure&) = default;

 private:
  std::string m_message;
  std::vector<PathElement> m_path;
};

/// What a JSON reader returns: the value or the failure.
template <class T>
using Result = std::expected<T, Failure>;

/// @}

}  // namespace tabulon::json
