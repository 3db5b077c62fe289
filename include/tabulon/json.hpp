#pragma once

// JSON form of the library's values, on nlohmann::json. `toJson` writes,
// `fromJson` reads back and reports a failure as a message plus the path
// (keys and indices) from the document's root to the value at fault.
// Readers never throw for bad input.
//
// Non-finite doubles are written as the strings "NaN", "Infinity" and
// "-Infinity", which every double reader of the library accepts back.
//
// A record plugs in through its forms description (tabulon/forms.hpp), which
// this header turns into JSON. This is the one header that brings in
// nlohmann/json: record headers include only tabulon/forms.hpp, and code that
// calls toJson/fromJson includes this one. A record whose JSON form departs
// from the description declares, by ADL in its namespace, the hooks
// `Json to_json_value(const Rec&)` and
// `Result<Rec> from_json_value(const Json&, std::type_identity<Rec>)`
// (tabulon/json_fwd.hpp declares the types) and defines them in its source
// file; a hook takes precedence over the description. So that the record's
// header need not name nlohmann's type, the writer may instead return any
// other value with a JSON form (a std::string_view, a std::vector<double>),
// which `toJson` then writes, and the reader may be a template on the JSON
// type that the source file instantiates for `Json`
// (tabulon/json_failure.hpp declares `Result`).
//
// Lists (std::vector<Rec>) are JSON arrays and take the same path; a failing
// element is reported with its index.

#include <cstddef>           // std::size_t
#include <cstdint>           // std::int64_t
#include <expected>          // std::expected, std::unexpected
#include <initializer_list>  // std::initializer_list
#include <string>            // std::string
#include <string_view>       // std::string_view
#include <tuple>             // std::tuple, std::apply
#include <type_traits>       // std::type_identity, std::is_same_v, std::remove_cvref_t
#include <utility>           // std::move
#include <variant>           // std::variant, std::monostate
#include <vector>            // std::vector

#include <nlohmann/json.hpp>

#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/json_fwd.hpp"

namespace tabulon::json {

/// @addtogroup forms
/// @{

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

/// @name JSON forms of the standard types
/// @{

/// A finite double as a JSON number; NaN and ±∞ as "NaN", "Infinity",
/// "-Infinity".
TABULON_API Json to_json_value(double x);
/// A 64-bit integer as a JSON number.
inline Json to_json_value(std::int64_t x) { return Json(x); }
/// A boolean as `true` or `false`.
inline Json to_json_value(bool x) { return Json(x); }
/// A string as a JSON string.
inline Json to_json_value(std::string_view s) { return Json(s); }
/// The unit value: the empty array.
inline Json to_json_value(std::monostate) { return Json::array(); }
/// A list as a JSON array of its elements.
template <class T>
Json to_json_value(const std::vector<T>& xs);

/// A JSON number (or one of the three strings of non-finite values).
TABULON_API Result<double> from_json_value(const Json& j, std::type_identity<double>);
/// A JSON number that is an integer in the 64-bit range; 5.5 or 1e30 fail.
TABULON_API Result<std::int64_t> from_json_value(const Json& j, std::type_identity<std::int64_t>);
/// A JSON boolean.
TABULON_API Result<bool> from_json_value(const Json& j, std::type_identity<bool>);
/// The empty array.
TABULON_API Result<std::monostate> from_json_value(const Json& j,
                                                   std::type_identity<std::monostate>);
/// A JSON array, element by element; a failing element is reported with its
/// index.
template <class T>
Result<std::vector<T>> from_json_value(const Json& j, std::type_identity<std::vector<T>>);

/// @}

template <class T>
Json toJson(const T& x);
template <class T>
Result<T> fromJson(const Json& j);
template <class T>
Result<T> member(const Json& object, std::string_view key);
template <class T>
Result<T> field(const Json& object, std::string_view context, std::string_view key);

namespace detail {

// The JSON side of the forms descriptions (tabulon/forms.hpp).

template <class T, class... Fs>
Json object_of(const T& x, const std::tuple<Fs...>& fields) {
  Json obj = Json::object();
  std::apply(
      [&](const auto&... f) { ((obj[f.name] = json::toJson(forms::detail::get(f.get, x))), ...); },
      fields);
  return obj;
}

// Applies a description's check to values read, turning its message into a
// failure at the root.
template <class T, class Check, class... Vs>
Result<T> checked(const Check& check, std::tuple<Vs...>& values) {
  auto r = std::apply(
      [&](auto&... v) { return forms::detail::make_checked<T>(check, std::move(v)...); }, values);
  if (!r) return std::unexpected(Failure(std::move(r.error())));
  return std::move(*r);
}

// A parameter record: an object of all fields, read back from the parameters
// ("empty" for a non-object).
template <class T, class Check, class... Fs>
Json forms_to_json(const forms::Params<T, Check, Fs...>& d, const T& x) {
  return object_of(x, d.fields);
}
template <class T, class Check, class... Fs>
Result<T> forms_from_json(const forms::Params<T, Check, Fs...>& d, const Json& j) {
  if (!j.is_object()) return std::unexpected(Failure("empty"));
  auto values = forms::detail::read_in_order<T, Failure>(
      forms::detail::read_fields(d.fields),
      [&]<class V>(const auto& f, std::type_identity<V>) { return json::member<V>(j, f.name); });
  if (!values) return std::unexpected(std::move(values.error()));
  return checked<T>(d.check, *values);
}

// A record in record syntax: an object read by the generic record reader.
template <class T, class Make, class... Fs>
Json forms_to_json(const forms::Record<T, Make, Fs...>& d, const T& x) {
  return object_of(x, d.fields);
}
template <class T, class Make, class... Fs>
Result<T> forms_from_json(const forms::Record<T, Make, Fs...>& d, const Json& j) {
  const std::string context = recordContext(d.module, d.type, d.type);
  if (!j.is_object()) return std::unexpected(typeMismatch(context, "Object", j));
  if constexpr (sizeof...(Fs) == 1) {
    // One field goes straight to the constructor (see read_fields_binary).
    using V = typename forms::detail::field_traits<Fs...>::template value<T>;
    auto v = json::field<V>(j, context, std::get<0>(d.fields).name);
    if (!v) return std::unexpected(std::move(v.error()));
    std::tuple<V> values(std::move(*v));
    return checked<T>(d.make, values);
  } else {
    auto values = forms::detail::read_in_order<T, Failure>(
        d.fields, [&]<class V>(const auto& f, std::type_identity<V>) {
          return json::field<V>(j, context, f.name);
        });
    if (!values) return std::unexpected(std::move(values.error()));
    return checked<T>(d.make, *values);
  }
}

// A record that stands for one value: the bare value, then the check.
template <class T, class Check, class G>
Json forms_to_json(const forms::Wrapper<T, Check, G>& d, const T& x) {
  return json::toJson(forms::detail::get(d.value.get, x));
}
template <class T, class Check, class G>
Result<T> forms_from_json(const forms::Wrapper<T, Check, G>& d, const Json& j) {
  using V = typename forms::Wrapper<T, Check, G>::V;
  auto v = json::fromJson<V>(j);
  if (!v) return std::unexpected(std::move(v.error()));
  std::tuple<V> values(std::move(*v));
  return checked<T>(d.check, values);
}

// A description of another kind brings its own members.
template <class D, class T>
  requires requires(const D& d, const T& x) { d.to_json(x); }
Json forms_to_json(const D& d, const T& x) {
  return d.to_json(x);
}
template <class D>
  requires requires(const D& d, const Json& j) { d.from_json(j); }
auto forms_from_json(const D& d, const Json& j) {
  return d.from_json(j);
}

template <class T>
concept has_to_json = requires(const T& x) {
  { to_json_value(x) } -> std::convertible_to<Json>;
};
template <class T>
concept has_from_json = requires(const Json& j) { from_json_value(j, std::type_identity<T>{}); };
template <class T>
concept has_json_writer_forms = requires(const T& x) {
  { detail::forms_to_json(tabulon_forms(std::type_identity<T>{}), x) } -> std::convertible_to<Json>;
};
template <class T>
concept has_json_forms =
    requires(const Json& j) { detail::forms_from_json(tabulon_forms(std::type_identity<T>{}), j); };

}  // namespace detail

/// The JSON value of `x`.
template <class T>
Json toJson(const T& x) {
  if constexpr (detail::has_to_json<T>) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(to_json_value(x))>, Json>) {
      return to_json_value(x);
    } else {
      return toJson(to_json_value(x));
    }
  } else if constexpr (detail::has_json_writer_forms<T>) {
    return detail::forms_to_json(tabulon_forms(std::type_identity<T>{}), x);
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
    return detail::forms_from_json(tabulon_forms(std::type_identity<T>{}), j);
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

/// @}

}  // namespace tabulon::json
