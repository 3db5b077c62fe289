#pragma once

// Text form of the library's values: `show` writes, `read` reads back.
//
// A value is written at a context precedence: 0 where it stands alone (a whole
// text, a list element, a field of record syntax), 11 where it is the argument
// of a name written in prefix form. A negative number is put in parentheses
// above precedence 6; a record written as "name arg ..." is put in
// parentheses at 11 or more. Readers accept any number of enclosing pairs of
// parentheses; inside a pair the precedence starts again at 0.
//
// A record plugs in through its forms description (tabulon/forms.hpp):
//
//   constexpr auto tabulon_forms(std::type_identity<Rec>) {
//     return tabulon::forms::params<Rec>("rec", recErr,
//         tabulon::forms::field("a", &Rec::a), tabulon::forms::field("b", &Rec::b));
//   }
//
// Then `tabulon::text::show(r)` gives "rec 1.0 (-2.0)", `show(r, 11)` gives
// "(rec 1.0 (-2.0))", `read<Rec>(text)` gives the record or nothing, and
// std::vector<Rec> reads and writes as "[rec 1.0 2.0,rec 3.0 4.0]". A record
// whose text departs from the description declares `show_text` and
// `read_text` (the overloads below show their shape) in its namespace.

#include <cstdint>      // std::int64_t
#include <optional>     // std::optional
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <type_traits>  // std::type_identity
#include <utility>      // std::pair
#include <variant>      // std::monostate
#include <vector>       // std::vector

#include "tabulon/export.hpp"

namespace tabulon::text {

/// @addtogroup forms
/// @{

/// The precedence of an argument of a name written in prefix form.
inline constexpr int appPrec1 = 11;
/// The precedence of an application ("name arg ..."): bare up to here.
inline constexpr int appPrec = 10;

/// @name Number printer
/// @{

/// The shortest decimal that reads back to the same double, with at least one
/// digit after the point ("1.0", "0.5"); scientific form ("1.0e-5", "1.0e16")
/// outside 1e-4 <= |x| < 1e16; "NaN", "Infinity", "-Infinity". No parentheses:
/// this is the form of numbers inside messages.
TABULON_API std::string showDouble(double x);

/// Appends `x` at precedence `prec`: in parentheses when negative (−0.0 and
/// −∞ included) and `prec` > 6.
TABULON_API void writeDouble(std::string& out, double x, int prec);

/// Appends `x` at precedence `prec`: in parentheses when negative and `prec` > 6.
TABULON_API void writeInt64(std::string& out, std::int64_t x, int prec);

/// @}

/// @name Lexer and reader
/// @{

/// One lexical token. `text` views the reader's input.
struct Token {
  /// What a token is.
  enum class Kind {
    End,     // no more input
    Ident,   // letter or '_', then letters, digits, '_' or '\''
    Number,  // digits, optional fraction, optional exponent
    Punct,   // one of ( ) [ ] { } , ; `
    Symbol,  // a run of ! # $ % & * + . / < = > ? @ \ ^ | - ~ :
    Error    // anything else
  };
  /// The token's kind.
  Kind kind = Kind::End;
  /// The token's characters.
  std::string_view text;

  /// True when the token is of kind `k` and reads `t`.
  bool is(Kind k, std::string_view t) const noexcept { return kind == k && text == t; }
};

/// A position in a text, read token by token. Readers that fail leave the
/// position wherever they stopped; callers that try alternatives take a
/// `mark()` and `reset()` to it.
class TABULON_API Reader {
 public:
  /// Reads `input` from its start; the input must outlive the reader.
  explicit Reader(std::string_view input) noexcept : m_input(input) {}

  /// Skips white space and reads one token.
  Token next() noexcept;
  /// The next token, without moving.
  Token peek() const noexcept;

  /// Reads the next token when it is the punctuation `c`.
  bool punct(char c) noexcept;
  /// Reads the next token when it is the symbol `s` (for example "=").
  bool symbol(std::string_view s) noexcept;
  /// Reads the next token when it is the identifier `name`, whole and
  /// case-sensitive.
  bool ident(std::string_view name) noexcept;

  /// True when only white space is left.
  bool atEnd() const noexcept { return peek().kind == Token::Kind::End; }

  /// The position, for reset().
  std::size_t mark() const noexcept { return m_pos; }
  /// Goes back to a position taken by mark().
  void reset(std::size_t pos) noexcept { m_pos = pos; }
  /// The input from the position on.
  std::string_view rest() const noexcept { return m_input.substr(m_pos); }

 private:
  Token scan(std::size_t& pos) const noexcept;

  std::string_view m_input;
  std::size_t m_pos = 0;
};

/// Reads a form inside any number of pairs of parentheses: `body(in, p)` is
/// tried at the context precedence `prec` first and, inside each further
/// pair, at 0. `body` decides itself whether it stands bare at `p`.
template <class F>
auto parens(Reader& in, int prec, F&& body) -> decltype(body(in, prec)) {
  int depth = 0;
  int p = prec;
  for (;;) {
    const std::size_t start = in.mark();
    if (auto value = body(in, p)) {
      for (; depth > 0; --depth) {
        if (!in.punct(')')) return std::nullopt;
      }
      return value;
    }
    in.reset(start);
    if (!in.punct('(')) return std::nullopt;
    ++depth;
    p = 0;
  }
}

/// Reads a double: a number, "NaN" or "Infinity"; a leading "-" at
/// precedence 6 or less, or inside parentheses.
TABULON_API std::optional<double> readDouble(Reader& in, int prec) noexcept;

/// Reads a 64-bit integer (digits only); a leading "-" as for doubles.
TABULON_API std::optional<std::int64_t> readInt64(Reader& in, int prec) noexcept;

/// @}

/// @name Text forms of the standard types
/// Found by ordinary lookup from the generic code below; records add their own
/// overloads in their namespaces (found by ADL).
/// @{

/// A double, as `writeDouble`.
inline void show_text(std::string& out, double x, int prec) { writeDouble(out, x, prec); }
/// A 64-bit integer, as `writeInt64`.
inline void show_text(std::string& out, std::int64_t x, int prec) { writeInt64(out, x, prec); }
/// "True" or "False".
inline void show_text(std::string& out, bool x, int) { out += x ? "True" : "False"; }
/// The unit value: "()".
inline void show_text(std::string& out, std::monostate, int) { out += "()"; }
/// A list: "[", the elements at precedence 0 separated by ",", "]".
template <class T>
void show_text(std::string& out, const std::vector<T>& xs, int prec);

/// A double, as `readDouble`.
inline std::optional<double> read_text(Reader& in, int prec, std::type_identity<double>) {
  return readDouble(in, prec);
}
/// A 64-bit integer, as `readInt64`.
inline std::optional<std::int64_t> read_text(Reader& in, int prec,
                                             std::type_identity<std::int64_t>) {
  return readInt64(in, prec);
}
/// "True" or "False", in any number of parentheses.
TABULON_API std::optional<bool> read_text(Reader& in, int prec, std::type_identity<bool>);
/// "()", in any number of further parentheses.
TABULON_API std::optional<std::monostate> read_text(Reader& in, int prec,
                                                    std::type_identity<std::monostate>);
/// A list written as `show_text` writes it, in any number of parentheses.
template <class T>
std::optional<std::vector<T>> read_text(Reader& in, int prec, std::type_identity<std::vector<T>>);

/// @}

namespace detail {

template <class T>
concept has_show_text = requires(std::string& out, const T& x) { show_text(out, x, 0); };
template <class T>
concept has_read_text = requires(Reader& in) {
  { read_text(in, 0, std::type_identity<T>{}) };
};
template <class T>
concept has_text_forms = requires(std::string& out, const T& x, Reader& in) {
  tabulon_forms(std::type_identity<T>{}).show_text(out, x, 0);
  tabulon_forms(std::type_identity<T>{}).read_text(in, 0);
};
template <class T>
concept has_text_writer_forms = requires(std::string& out, const T& x) {
  tabulon_forms(std::type_identity<T>{}).show_text(out, x, 0);
};

}  // namespace detail

/// Appends the text of `x` at context precedence `prec`.
template <class T>
void write(std::string& out, const T& x, int prec) {
  if constexpr (detail::has_show_text<T>) {
    show_text(out, x, prec);
  } else if constexpr (detail::has_text_writer_forms<T>) {
    tabulon_forms(std::type_identity<T>{}).show_text(out, x, prec);
  } else {
    static_assert(detail::has_show_text<T>, "no text form: add show_text or tabulon_forms");
  }
}

/// Reads a `T` at context precedence `prec` from the reader's position.
template <class T>
std::optional<T> readPrec(Reader& in, int prec) {
  if constexpr (detail::has_read_text<T>) {
    return read_text(in, prec, std::type_identity<T>{});
  } else if constexpr (detail::has_text_forms<T>) {
    return tabulon_forms(std::type_identity<T>{}).read_text(in, prec);
  } else {
    static_assert(detail::has_read_text<T>, "no text reader: add read_text or tabulon_forms");
  }
}

/// The text of `x` at context precedence `prec` (0: standing alone).
template <class T>
std::string show(const T& x, int prec = 0) {
  std::string out;
  write(out, x, prec);
  return out;
}

/// Reads the whole text as one `T` at precedence 0; white space around it is
/// allowed, anything else makes it fail. Never throws for bad text.
template <class T>
std::optional<T> read(std::string_view text) {
  Reader in(text);
  auto value = readPrec<T>(in, 0);
  if (!value || !in.atEnd()) return std::nullopt;
  return value;
}

/// Reads one `T` at precedence `prec` from the front of `text`; gives it with
/// the text that follows.
template <class T>
std::optional<std::pair<T, std::string_view>> readPrefix(std::string_view text, int prec = 0) {
  Reader in(text);
  auto value = readPrec<T>(in, prec);
  if (!value) return std::nullopt;
  return std::pair<T, std::string_view>(std::move(*value), in.rest());
}

// Lists: "[", the elements at precedence 0 separated by ",", "]".
template <class T>
void show_text(std::string& out, const std::vector<T>& xs, int) {
  out += '[';
  bool first = true;
  for (const T& x : xs) {
    if (!first) out += ',';
    first = false;
    write(out, x, 0);
  }
  out += ']';
}

template <class T>
std::optional<std::vector<T>> read_text(Reader& in, int prec, std::type_identity<std::vector<T>>) {
  return parens(in, prec, [](Reader& r, int) -> std::optional<std::vector<T>> {
    if (!r.punct('[')) return std::nullopt;
    std::vector<T> xs;
    if (r.punct(']')) return xs;
    for (;;) {
      auto x = readPrec<T>(r, 0);
      if (!x) return std::nullopt;
      xs.push_back(std::move(*x));
      if (r.punct(']')) return xs;
      if (!r.punct(',')) return std::nullopt;
    }
  });
}

/// @}

}  // namespace tabulon::text
