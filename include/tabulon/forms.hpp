#pragma once

// All three external forms of a record from one description. A record
// declares, in its own namespace, a constexpr function `tabulon_forms` that
// returns the description; text::show/read, json::toJson/fromJson and
// binary::encode/decode then find it by ADL, also for lists of the record and
// for records nested in others.
//
// A distribution record ("normalDistr (-1.5) 0.5"; a JSON object keyed by its
// fields, read with "empty" for a non-object and the constructor's message for
// values that fail its check; binary: the parameters in order):
//
//   constexpr auto tabulon_forms(std::type_identity<NormalDistribution>) {
//     using D = NormalDistribution;
//     return tabulon::forms::params<D>("normalDistr", normalDistrErr,
//         tabulon::forms::field("mean", &D::mean),
//         tabulon::forms::field("stdDev", &D::stdDev),
//         tabulon::forms::derived("ndPdfDenom", &D::ndPdfDenom),   // JSON, written only
//         tabulon::forms::derived("ndCdfDenom", &D::ndCdfDenom));
//   }
//
// The check takes the parameters (the `field`s, in order) and returns
// std::expected<D, std::string> (the message of the checking constructor) or,
// for a record without a check, D itself. The text reader drops the message.
//
// A record in record syntax ("Resample {fromResample = [1.0,2.0]}"; a JSON
// object read by the generic record reader, whose failures name
// "Tabulon.Resampling.Resample(Resample)"; binary: the fields in order):
//
//   constexpr auto tabulon_forms(std::type_identity<Resample>) {
//     return tabulon::forms::record<Resample>("Tabulon.Resampling", "Resample",
//         [](std::vector<double> v) { return Resample(std::move(v)); },
//         tabulon::forms::field("fromResample", &Resample::fromResample));
//   }
//
// A record that stands for one value (text "mkPValue 0.5"; JSON and binary
// the bare value, then the check):
//
//   constexpr auto tabulon_forms(std::type_identity<PValue>) {
//     return tabulon::forms::wrapper<PValue>("mkPValue", mkPValueErr,
//         tabulon::forms::field("pValue", &PValue::pValue));
//   }
//
// Records whose forms depart from these write the six ADL hooks themselves
// (show_text/read_text, to_json_value/from_json_value, write_binary/
// read_binary; see the form headers), or override some of them beside the
// description: a hook takes precedence over the description.

#include <cstddef>      // std::size_t
#include <expected>     // std::expected, std::unexpected
#include <optional>     // std::optional
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <tuple>        // std::tuple, std::apply, std::tuple_cat
#include <type_traits>  // std::type_identity, std::remove_cvref_t
#include <utility>      // std::index_sequence, std::move

#include "tabulon/binary.hpp"
#include "tabulon/internal.hpp"
#include "tabulon/text.hpp"

namespace tabulon::forms {

/// @addtogroup forms
/// @{

/// A field that the forms write and read: its name (text and JSON key) and
/// its accessor (a member function pointer or any callable on the record).
template <class G>
struct Field {
  /// The name (text and JSON key, or the text form's leading name).
  std::string_view name;
  /// The accessor.
  G get;
};

/// A derived field: written in JSON only, never read (it is recomputed).
template <class G>
struct Derived {
  /// The name (text and JSON key, or the text form's leading name).
  std::string_view name;
  /// The accessor.
  G get;
};

/// The field `name` read through `get`.
template <class G>
constexpr Field<G> field(std::string_view name, G get) {
  return {name, get};
}

/// The derived field `name` given by `get` (written in JSON only).
template <class G>
constexpr Derived<G> derived(std::string_view name, G get) {
  return {name, get};
}

namespace detail {

// The value of the accessor `g` on `x`: a member function, a data member or
// any callable taking the record.
template <class G, class T>
constexpr decltype(auto) get(const G& g, const T& x) {
  if constexpr (std::is_member_function_pointer_v<G>) {
    return (x.*g)();
  } else if constexpr (std::is_member_object_pointer_v<G>) {
    return (x.*g);
  } else {
    return g(x);
  }
}

template <class T, class G>
using value_t =
    std::remove_cvref_t<decltype(get(std::declval<const G&>(), std::declval<const T&>()))>;

template <class F>
struct field_traits;
template <class G>
struct field_traits<Field<G>> {
  static constexpr bool read = true;
  template <class T>
  using value = value_t<T, G>;
};
template <class G>
struct field_traits<Derived<G>> {
  static constexpr bool read = false;
  template <class T>
  using value = value_t<T, G>;
};

// The fields that are read, in order.
template <class... Fs>
constexpr auto read_fields(const std::tuple<Fs...>& fs) {
  return std::apply(
      [](const auto&... f) {
        return std::tuple_cat([&] {
          if constexpr (field_traits<std::remove_cvref_t<decltype(f)>>::read) {
            return std::tuple(f);
          } else {
            return std::tuple<>();
          }
        }()...);
      },
      fs);
}

// Calls a check or constructor and gives std::expected<T, std::string>.
template <class T, class F, class... Vs>
std::expected<T, std::string> make_checked(const F& f, Vs&&... vs) {
  using R = std::remove_cvref_t<decltype(f(std::forward<Vs>(vs)...))>;
  if constexpr (std::is_same_v<R, T>) {
    return f(std::forward<Vs>(vs)...);
  } else {
    static_assert(std::is_same_v<R, std::expected<T, std::string>>,
                  "a check returns the record or std::expected<record, std::string>");
    return f(std::forward<Vs>(vs)...);
  }
}

// Reads the values of `fields` in order with read(field, type_identity<V>),
// stopping at the first failure; gives them as a tuple.
template <class T, class E, class... Fs, class ReadOne>
auto read_in_order(const std::tuple<Fs...>& fields, ReadOne&& read_one)
    -> std::expected<std::tuple<typename field_traits<Fs>::template value<T>...>, E> {
  std::tuple<std::optional<typename field_traits<Fs>::template value<T>>...> slots;
  std::optional<E> failure;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)(... && [&] {
      using V =
          typename field_traits<std::tuple_element_t<I, std::tuple<Fs...>>>::template value<T>;
      auto r = read_one(std::get<I>(fields), std::type_identity<V>{});
      if (!r) {
        failure.emplace(std::move(r.error()));
        return false;
      }
      std::get<I>(slots).emplace(std::move(*r));
      return true;
    }());
  }(std::index_sequence_for<Fs...>{});
  if (failure) return std::unexpected(std::move(*failure));
  return std::apply(
      [](auto&... s) {
        return std::tuple<typename field_traits<Fs>::template value<T>...>(std::move(*s)...);
      },
      slots);
}

template <class T, class... Fs>
constexpr std::size_t min_size(const std::tuple<Fs...>&) {
  return (std::size_t{0} + ... + binary::minSize<typename field_traits<Fs>::template value<T>>());
}

template <class T, class... Fs>
void write_fields(binary::Writer& w, const T& x, const std::tuple<Fs...>& fields) {
  std::apply([&](const auto&... f) { (binary::write(w, detail::get(f.get, x)), ...); }, fields);
}

template <class T, class Make, class... Fs>
binary::Result<T> read_fields_binary(binary::Reader& in, const Make& make,
                                     const std::tuple<Fs...>& fields) {
  if constexpr (sizeof...(Fs) == 1) {
    // One field goes straight to the constructor: through the general path
    // GCC 12 at -O2 warns falsely (-Wfree-nonheap-object) on a vector field.
    using V = typename field_traits<Fs...>::template value<T>;
    auto v = binary::read<V>(in);
    if (!v) return std::unexpected(std::move(v.error()));
    return make_checked<T>(make, std::move(*v));
  } else {
    auto values = read_in_order<T, std::string>(
        fields, [&]<class V>(const auto&, std::type_identity<V>) { return binary::read<V>(in); });
    if (!values) return std::unexpected(std::move(values.error()));
    return std::apply([&](auto&... v) { return make_checked<T>(make, std::move(v)...); }, *values);
  }
}

}  // namespace detail

/// The forms of a parameter record: text "name p1 p2" (internal::defaultShowN
/// and defaultReadPrecMN), a JSON object of all fields read back from the
/// parameters ("empty" for a non-object, `json::keyNotFound` for a missing
/// key), binary: the parameters in order. Made by `params`.
template <class T, class Check, class... Fs>
struct Params {
  /// The name (text and JSON key, or the text form's leading name).
  std::string_view name;
  /// The check applied to the values read.
  Check check;
  /// The fields, in order.
  std::tuple<Fs...> fields;

  /// Appends the text of `x` at precedence `prec`.
  void show_text(std::string& out, const T& x, int prec) const {
    std::apply(
        [&](const auto&... f) {
          internal::detail::show_args(out, name, prec, detail::get(f.get, x)...);
        },
        detail::read_fields(fields));
  }

  /// Reads the text form at precedence `prec`.
  std::optional<T> read_text(text::Reader& in, int prec) const {
    return std::apply(
        [&](const auto&... f) {
          return internal::detail::read_args<typename detail::field_traits<
              std::remove_cvref_t<decltype(f)>>::template value<T>...>(
              in, prec, name,
              [&](auto&&... v) { return detail::make_checked<T>(check, std::move(v)...); });
        },
        detail::read_fields(fields));
  }

  /// Appends the encoding of `x`.
  void write_binary(binary::Writer& w, const T& x) const {
    detail::write_fields(w, x, detail::read_fields(fields));
  }

  /// Reads the encoding, then applies the check.
  binary::Result<T> read_binary(binary::Reader& in) const {
    return detail::read_fields_binary<T>(in, check, detail::read_fields(fields));
  }

  /// The fewest bytes an encoding takes.
  constexpr std::size_t binary_min_size() const {
    return detail::min_size<T>(detail::read_fields(fields));
  }
};

/// The description of a parameter record T written as "name p1 p2 …":
/// `check` takes the `field`s in order and returns T or
/// std::expected<T, std::string>; `derived` fields are written in JSON only.
template <class T, class Check, class... Fs>
constexpr Params<T, Check, Fs...> params(std::string_view name, Check check, Fs... fields) {
  return {name, check, std::tuple<Fs...>(fields...)};
}

/// The forms of a record in record syntax: text "Type {f1 = v1, f2 = v2}"
/// (fields at precedence 0; parentheses at 11 or more; read bare up to 11),
/// a JSON object read by the generic record reader, binary: the fields in
/// order. Made by `record`.
template <class T, class Make, class... Fs>
struct Record {
  /// The module path, as in "Tabulon.Resampling".
  std::string_view module;
  /// The type and constructor name.
  std::string_view type;
  /// Builds the record from the field values.
  Make make;
  /// The fields, in order.
  std::tuple<Fs...> fields;

  /// Appends the text of `x` at precedence `prec`.
  void show_text(std::string& out, const T& x, int prec) const {
    const bool paren = prec >= text::appPrec1;
    if (paren) out += '(';
    out += type;
    out += " {";
    bool first = true;
    std::apply(
        [&](const auto&... f) {
          ((out += first ? "" : ", ", first = false, out += f.name, out += " = ",
            text::write(out, detail::get(f.get, x), 0)),
           ...);
        },
        fields);
    out += '}';
    if (paren) out += ')';
  }

  /// Reads the text form at precedence `prec`.
  std::optional<T> read_text(text::Reader& in, int prec) const {
    return text::parens(in, prec, [&](text::Reader& r, int p) -> std::optional<T> {
      if (p > text::appPrec1 || !r.ident(type) || !r.punct('{')) return std::nullopt;
      bool first = true;
      auto values = detail::read_in_order<T, bool>(
          fields, [&]<class V>(const auto& f, std::type_identity<V>) -> std::expected<V, bool> {
            if (!first && !r.punct(',')) return std::unexpected(false);
            first = false;
            if (!r.ident(f.name) || !r.symbol("=")) return std::unexpected(false);
            auto v = text::readPrec<V>(r, 0);
            if (!v) return std::unexpected(false);
            return std::move(*v);
          });
      if (!values || !r.punct('}')) return std::nullopt;
      auto made = std::apply(
          [&](auto&... v) { return detail::make_checked<T>(make, std::move(v)...); }, *values);
      if (!made) return std::nullopt;
      return std::move(*made);
    });
  }

  /// Appends the encoding of `x`.
  void write_binary(binary::Writer& w, const T& x) const { detail::write_fields(w, x, fields); }

  /// Reads the encoding, then applies the check.
  binary::Result<T> read_binary(binary::Reader& in) const {
    return detail::read_fields_binary<T>(in, make, fields);
  }

  /// The fewest bytes an encoding takes.
  constexpr std::size_t binary_min_size() const { return detail::min_size<T>(fields); }
};

/// `module` is the record's module path ("Tabulon.Resampling"), `type` its
/// type and constructor name; `make` builds the record from the field values
/// in order (returning the record or std::expected<record, std::string>).
template <class T, class Make, class... Gs>
constexpr Record<T, Make, Field<Gs>...> record(std::string_view module, std::string_view type,
                                               Make make, Field<Gs>... fields) {
  return {module, type, make, std::tuple<Field<Gs>...>(fields...)};
}

/// The forms of a record that stands for one value: text "name v"
/// (defaultShow1 / defaultReadPrecM1), JSON and binary: the bare value, then
/// the check. Made by `wrapper`.
template <class T, class Check, class G>
struct Wrapper {
  /// The name (text and JSON key, or the text form's leading name).
  std::string_view name;
  /// The check applied to the values read.
  Check check;
  /// The one value.
  Field<G> value;

  /// The value's type.
  using V = detail::value_t<T, G>;

  /// Appends the text of `x` at precedence `prec`.
  void show_text(std::string& out, const T& x, int prec) const {
    internal::defaultShow1(out, name, detail::get(value.get, x), prec);
  }

  /// Reads the text form at precedence `prec`.
  std::optional<T> read_text(text::Reader& in, int prec) const {
    return internal::defaultReadPrecM1<V>(
        in, prec, name, [&](V&& v) { return detail::make_checked<T>(check, std::move(v)); });
  }

  /// Appends the encoding of `x`.
  void write_binary(binary::Writer& w, const T& x) const {
    binary::write(w, detail::get(value.get, x));
  }

  /// Reads the encoding, then applies the check.
  binary::Result<T> read_binary(binary::Reader& in) const {
    auto v = binary::read<V>(in);
    if (!v) return std::unexpected(std::move(v.error()));
    return detail::make_checked<T>(check, std::move(*v));
  }

  /// The fewest bytes an encoding takes.
  constexpr std::size_t binary_min_size() const { return binary::minSize<V>(); }
};

/// The description of a record T that stands for one value, written as
/// "name v"; `check` takes the value and returns T or
/// std::expected<T, std::string>.
template <class T, class Check, class G>
constexpr Wrapper<T, Check, G> wrapper(std::string_view name, Check check, Field<G> value) {
  return {name, check, value};
}

/// @}

}  // namespace tabulon::forms
