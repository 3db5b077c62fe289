#pragma once

// Text form of parameter records: the name of the record's checking
// constructor followed by its parameters, so the text reads as the call that
// rebuilds the record ("normalDistr (-1.5) 0.5"). A record gets this form,
// with its JSON and binary forms, from one description (`forms::params`, see
// tabulon/forms.hpp); these are the pieces the description is built from.

#include <expected>     // std::expected
#include <optional>     // std::optional
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <tuple>        // std::tuple, std::apply
#include <type_traits>  // std::remove_cvref_t, std::invoke_result_t

#include "tabulon/text.hpp"

namespace tabulon::internal {

/// @addtogroup forms
/// @{

namespace detail {

template <class R>
struct checked_result;  // what a validating function returns: optional or expected
template <class T>
struct checked_result<std::optional<T>> {
  using type = T;
  static std::optional<T> to_optional(std::optional<T>&& r) { return std::move(r); }
};
template <class T, class E>
struct checked_result<std::expected<T, E>> {
  using type = T;
  static std::optional<T> to_optional(std::expected<T, E>&& r) {
    if (!r) return std::nullopt;
    return std::move(*r);
  }
};

template <class F, class... Args>
using checked_t = checked_result<std::remove_cvref_t<std::invoke_result_t<F, Args...>>>;

template <class... Args>
void show_args(std::string& out, std::string_view name, int prec, const Args&... args) {
  const bool paren = prec >= text::appPrec1;
  if (paren) out += '(';
  out += name;
  ((out += ' ', text::write(out, args, text::appPrec1)), ...);
  if (paren) out += ')';
}

template <class... Args, class F>
auto read_args(text::Reader& in, int prec, std::string_view name, F&& f)
    -> std::optional<typename checked_t<F, Args...>::type> {
  using T = typename checked_t<F, Args...>::type;
  return text::parens(in, prec, [&](text::Reader& r, int p) -> std::optional<T> {
    if (p > text::appPrec || !r.ident(name)) return std::nullopt;
    bool ok = true;
    auto one = [&]<class A>(std::type_identity<A>) -> std::optional<A> {
      if (!ok) return std::nullopt;
      auto v = text::readPrec<A>(r, text::appPrec);
      ok = v.has_value();
      return v;
    };
    // Braced initialisation reads the values in argument order.
    std::tuple<std::optional<Args>...> values{one(std::type_identity<Args>{})...};
    if (!ok) return std::nullopt;
    return std::apply(
        [&](auto&... v) { return checked_t<F, Args...>::to_optional(f(std::move(*v)...)); },
        values);
  });
}

}  // namespace detail

/// Writes "name a" at context precedence `prec`, a at precedence 11; the
/// whole in parentheses when `prec` >= 11.
template <class A>
void defaultShow1(std::string& out, std::string_view name, const A& a, int prec) {
  detail::show_args(out, name, prec, a);
}
/// Writes "name a b", as defaultShow1.
template <class A, class B>
void defaultShow2(std::string& out, std::string_view name, const A& a, const B& b, int prec) {
  detail::show_args(out, name, prec, a, b);
}
/// Writes "name a b c", as defaultShow1.
template <class A, class B, class C>
void defaultShow3(std::string& out, std::string_view name, const A& a, const B& b, const C& c,
                  int prec) {
  detail::show_args(out, name, prec, a, b, c);
}

/// Reads "name a" at context precedence `prec` (bare up to 10, any number of
/// enclosing parentheses), a at precedence 10, and gives f(a) when f accepts
/// it. f returns std::optional<T> or std::expected<T, E> (a message counts as
/// no result). Never throws for bad text.
template <class A, class F>
auto defaultReadPrecM1(text::Reader& in, int prec, std::string_view name, F&& f) {
  return detail::read_args<A>(in, prec, name, std::forward<F>(f));
}
/// Reads "name a b", as defaultReadPrecM1.
template <class A, class B, class F>
auto defaultReadPrecM2(text::Reader& in, int prec, std::string_view name, F&& f) {
  return detail::read_args<A, B>(in, prec, name, std::forward<F>(f));
}
/// Reads "name a b c", as defaultReadPrecM1.
template <class A, class B, class C, class F>
auto defaultReadPrecM3(text::Reader& in, int prec, std::string_view name, F&& f) {
  return detail::read_args<A, B, C>(in, prec, name, std::forward<F>(f));
}

/// @}

}  // namespace tabulon::internal
