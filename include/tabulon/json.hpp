#pragma once

// JSON form of the library's values, on nlohmann::json. `toJson` writes,
// `fromJson` reads back and reports a failure as a message plus the path
// (keys and indices) from the document's root to the value at fault.
// Readers never throw for bad input.
//
// Non-finite doubles are written as the strings "NaN", "Infinity" and
// "-Infinity", which every double reader of the library accepts back.
//
// How a record plugs in (by ADL, in the record's namespace); for most records
// tabulon/forms.hpp gives this from one description:
//
//   nlohmann::json to_json_value(const Rec& r) {
//     return {{"a", tabulon::json::toJson(r.a())}, {"b", tabulon::json::toJson(r.b())}};
//   }
//   tabulon::json::Result<Rec> from_json_value(const nlohmann::json& j,
//                                              std::type_identity<Rec>) {
//     if (!j.is_object()) return std::unexpected(tabulon::json::Failure("empty"));
//     auto a = tabulon::json::member<double>(j, "a");
//     if (!a) return std::unexpected(a.error());
//     ...
//   }
//
// Lists (std::vector<Rec>) are JSON arrays and take the same path; a failing
// element is reported with its index.

#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t
#include <expected>     // std::expected, std::unexpected
#include <initializer_list>  // std::initializer_list
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <type_traits>  // std::type_identity
#include <utility>      // std::move
#include <variant>      // std::variant, std::monostate
#include <vector>       // std::vector

#include <nlohmann/json.hpp>

#include "tabulon/export.hpp"

namespace tabulon::json {

using Json = nlohmann::json;

/// One step of a failure's path: an object key or an array index.
using PathElement = std::variant<std::string, std::size_t>;

/// A reading failure: the message and where it arose, root first.
class TABULON_API Failure {
 public:
  explicit Failure(std::string message, std::vector<PathElement> path = {})
      : m_message(std::move(message)), m_path(std::move(path)) {}

  const std::string& message() const noexcept { return m_message; }
  const std::vector<PathElement>& path() const noexcept { return m_path; }

  /// The path written as "$.key[2]" ("$" alone for the root).
  std::string where() const;
  /// "Error in <where>: <message>".
  std::string what() const;

  /// The same failure one level deeper in the document (prepends the step).
  Failure& inKey(std::string_view key);
  Failure& inIndex(std::size_t index);

  friend bool operator==(const Failure&, const Failure&) = default;

 private:
  std::string m_message;
  std::vector<PathElement> m_path;
};

template <class T>
using Result = std::expected<T, Failure>;

/// @name Failure texts
/// @{

/// "Object", "Array", "String", "Number", "Boolean" or "Null".
TABULON_API std::string_view kindName(const Json& j) noexcept;

/// "parsing <context> failed, expected <expected>, but encountered <kind of found>".
TABULON_API Failure typeMismatch(std::string_view context, std::string_view expected,
                                 const Json& found);

/// "parsing <context> failed, key \"<key>\" not found": the generic record
/// reader's failure for a missing member.
TABULON_API Failure missingKey(std::string_view context, std::string_view key);

/// "key \"<key>\" not found": a hand-written reader's failure for a missing
/// member.
TABULON_API Failure keyNotFound(std::string_view key);

/// The context that names a record in the generic reader's failures:
/// "<module>.<type>(<constructor>)", e.g. "Tabulon.Resampling.Resample(Resample)".
TABULON_API std::string recordContext(std::string_view module, std::string_view type,
                                      std::string_view constructor);

/// @}

/// @name Forms of the standard types
/// @{

/// A finite double as a JSON number; NaN and ±∞ as "NaN", "Infinity",
/// "-Infinity".
TABULON_API Json to_json_value(double x);
inline Json to_json_value(std::int64_t x) { return Json(x); }
inline Json to_json_value(bool x) { return Json(x); }
/// The unit value: the empty array.
inline Json to_json_value(std::monostate) { return Json::array(); }
template <class T>
Json to_json_value(const std::vector<T>& xs);

/// A JSON number (or one of the three strings of non-finite values).
TABULON_API Result<double> from_json_value(const Json& j, std::type_identity<double>);
/// A JSON number that is an integer in the 64-bit range; 5.5 or 1e30 fail.
TABULON_API Result<std::int64_t> from_json_value(const Json& j, std::type_identity<std::int64_t>);
TABULON_API Result<bool> from_json_value(const Json& j, std::type_identity<bool>);
TABULON_API Result<std::monostate> from_json_value(const Json& j,
                                                   std::type_identity<std::monostate>);
template <class T>
Result<std::vector<T>> from_json_value(const Json& j, std::type_identity<std::vector<T>>);

/// @}

namespace detail {

template <class T>
concept has_to_json = requires(const T& x) {
  { to_json_value(x) } -> std::convertible_to<Json>;
};
template <class T>
concept has_from_json = requires(const Json& j) { from_json_value(j, std::type_identity<T>{}); };
template <class T>
concept has_json_writer_forms = requires(const T& x) {
  { tabulon_forms(std::type_identity<T>{}).to_json(x) } -> std::convertible_to<Json>;
};
template <class T>
concept has_json_forms = requires(const Json& j) {
  tabulon_forms(std::type_identity<T>{}).from_json(j);
};

}  // namespace detail

/// The JSON value of `x`.
template <class T>
Json toJson(const T& x) {
  if constexpr (detail::has_to_json<T>) {
    return to_json_value(x);
  } else if constexpr (detail::has_json_writer_forms<T>) {
    return tabulon_forms(std::type_identity<T>{}).to_json(x);
  } else {
    static_assert(detail::has_to_json<T>, "no JSON form: add to_json_value or tabulon_forms");
  }
}

/// Reads a `T` from a JSON value; a failure carries its message and path.
/// Never throws for bad input.
template <class T>
Result<T> fromJson(const Json& j) {
  if constexpr (detail::has_from_json<T>) {
    return from_json_value(j, std::type_identity<T>{});
  } else if constexpr (detail::has_json_forms<T>) {
    return tabulon_forms(std::type_identity<T>{}).from_json(j);
  } else {
    static_assert(detail::has_from_json<T>, "no JSON reader: add from_json_value or tabulon_forms");
  }
}

/// @name Reader helpers that build failure paths
/// @{

/// Reads the member `key` of an object as a `T`: a missing key fails with
/// `keyNotFound`, a failure inside the value gets `key` in its path.
/// `object` must be an object.
template <class T>
Result<T> member(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(keyNotFound(key));
  auto r = fromJson<T>(*it);
  if (!r) r.error().inKey(key);
  return r;
}

/// As `member`, with the generic record reader's failure for a missing key
/// (`missingKey(context, key)`).
template <class T>
Result<T> field(const Json& object, std::string_view context, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::unexpected(missingKey(context, key));
  auto r = fromJson<T>(*it);
  if (!r) r.error().inKey(key);
  return r;
}

/// Reads element `i` of an array as a `T`, with `i` in a failure's path.
/// `array` must be an array of more than `i` elements.
template <class T>
Result<T> element(const Json& array, std::size_t i) {
  auto r = fromJson<T>(array[i]);
  if (!r) r.error().inIndex(i);
  return r;
}

/// Reads a string that names one variant of an enumeration: the index of the
/// first of `names` equal to it, byte for byte. Otherwise fails naming `type`
/// (e.g. "Tabulon.Test.Types.TestResult").
TABULON_API Result<std::size_t> variantName(const Json& j, std::string_view type,
                                            std::initializer_list<std::string_view> names);

/// @}

template <class T>
Json to_json_value(const std::vector<T>& xs) {
  Json a = Json::array();
  for (const T& x : xs) a.push_back(toJson(x));
  return a;
}

template <class T>
Result<std::vector<T>> from_json_value(const Json& j, std::type_identity<std::vector<T>>) {
  if (!j.is_array()) return std::unexpected(typeMismatch("[]", "Array", j));
  std::vector<T> xs;
  xs.reserve(j.size());
  for (std::size_t i = 0; i < j.size(); ++i) {
    auto x = element<T>(j, i);
    if (!x) return std::unexpected(std::move(x.error()));
    xs.push_back(std::move(*x));
  }
  return xs;
}

}  // namespace tabulon::json
