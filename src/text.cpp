/*
 * Writes doubles and integers as text and reads them back, along with booleans and the unit value.
 * Reading rests on one tokenizer, scan, which works on a position passed to it: next commits that
 * position, peek discards it, and punct, symbol and ident commit it only on a match. The typed
 * readers combine these calls inside parens and return nullopt for input they refuse. Writers and
 * readers agree on precedence: above 6, a negative number needs parentheses.
 */
#include "tabulon/text.hpp"

#include <charconv>      // std::to_chars, std::from_chars
#include <cmath>         // std::isnan, std::isinf, std::signbit
#include <limits>        // std::numeric_limits
#include <system_error>  // std::errc

namespace tabulon::text {

namespace {

bool is_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_letter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ident_start(char c) noexcept { return is_letter(c) || c == '_'; }
// Digits and the apostrophe may follow the first character but not start a name, so x1' is one
// Ident.
bool is_ident_char(char c) noexcept { return is_letter(c) || is_digit(c) || c == '_' || c == '\''; }
bool is_punct(char c) noexcept {
  switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case ',':
    case ';':
    case '`':
      return true;
    default:
      return false;
  }
}
bool is_symbol(char c) noexcept {
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '*':
    case '+':
    case '.':
    case '/':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '\\':
    case '^':
    case '|':
    case '-':
    case '~':
    case ':':
      return true;
    default:
      return false;
  }
}

}  // namespace

// Lays out the shortest round-trip digits in fixed form for exponents -4 to 15 and in scientific
// form otherwise, with at least one digit after the point. So 1234.5 stays 1234.5, and 1e16
// becomes 1.0e16.
std::string showDouble(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  // Shortest round-trip digits d.ddd and their decimal exponent.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t epos = sci.find('e');
  std::string_view mant = sci.substr(0, epos);
  int exp10 = 0;
  // from_chars refuses a leading plus, so it is stepped over; a minus is left for it to parse.
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exp10);
  std::string out;
  // The sign is taken from the text, not from x < 0, so negative zero comes out as -0.0.
  if (!mant.empty() && mant.front() == '-') {
    out += '-';
    mant.remove_prefix(1);
  }
  std::string digits;
  for (char c : mant) {
    if (c != '.') digits += c;
  }
  if (x == 0.0 || (exp10 >= -4 && exp10 < 16)) {
    if (x == 0.0) exp10 = 0;
    if (exp10 < 0) {
      out += "0.";
      // For 0.05 the digits are 5 and the exponent is -2, so one zero goes between the point and
      // the 5.
      out.append(static_cast<std::size_t>(-exp10 - 1), '0');
      out += digits;
    } else {
      const std::size_t int_len = static_cast<std::size_t>(exp10) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        // The shortest digits drop trailing zeros: 1500 arrives as 15 with exponent 3, and two
        // zeros are put back.
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, int_len);
        out += '.';
        out.append(digits, int_len);
      }
    }
  } else {
    out += digits[0];
    out += '.';
    out += digits.size() > 1 ? std::string_view(digits).substr(1) : std::string_view("0");
    out += 'e';
    out += std::to_string(exp10);
  }
  return out;
}

void writeDouble(std::string& out, double x, int prec) {
  // signbit also catches -0.0 and -Infinity. NaN is left out because showDouble prints it without
  // a sign.
  const bool paren = prec > 6 && !std::isnan(x) && std::signbit(x);
  if (paren) out += '(';
  out += showDouble(x);
  if (paren) out += ')';
}

void writeInt64(std::string& out, std::int64_t x, int prec) {
  const bool paren = prec > 6 && x < 0;
  if (paren) out += '(';
  out += std::to_string(x);
  if (paren) out += ')';
}

// Skips white space, then takes the longest token at pos and moves pos past it; m_pos is
// untouched. The token's text is a view into the input, not a copy.
Token Reader::scan(std::size_t& pos) const noexcept {
  const std::string_view s = m_input;
  while (pos < s.size() && is_space(s[pos])) ++pos;
  if (pos >= s.size()) return {Token::Kind::End, {}};
  const std::size_t start = pos;
  const char c = s[pos];
  Token::Kind kind;
  if (is_ident_start(c)) {
    while (pos < s.size() && is_ident_char(s[pos])) ++pos;
    kind = Token::Kind::Ident;
  } else if (is_digit(c)) {
    while (pos < s.size() && is_digit(s[pos])) ++pos;
    // The point belongs to the number only if a digit follows: "1." gives the Number 1, then the
    // Symbol ".".
    if (pos + 1 < s.size() && s[pos] == '.' && is_digit(s[pos + 1])) {
      ++pos;
      while (pos < s.size() && is_digit(s[pos])) ++pos;
    }
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
      // Looks ahead with a separate index, so that "2e+" without exponent digits ends the number
      // at 2 and leaves the e for the next token.
      std::size_t e = pos + 1;
      if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
      if (e < s.size() && is_digit(s[e])) {
        while (e < s.size() && is_digit(s[e])) ++e;
        pos = e;
      }
    }
    kind = Token::Kind::Number;
  } else if (is_punct(c)) {
    ++pos;
    kind = Token::Kind::Punct;
  } else if (is_symbol(c)) {
    while (pos < s.size() && is_symbol(s[pos])) ++pos;
    kind = Token::Kind::Symbol;
  } else {
    // One character is consumed even here, so repeated calls to next still reach the end.
    ++pos;
    kind = Token::Kind::Error;
  }
  return {kind, s.substr(start, pos - start)};
}

Token Reader::next() noexcept { return scan(m_pos); }

Token Reader::peek() const noexcept {
  std::size_t pos = m_pos;
  return scan(pos);
}

bool Reader::punct(char c) noexcept {
  std::size_t pos = m_pos;
  const Token t = scan(pos);
  if (t.kind != Token::Kind::Punct || t.text[0] != c) return false;
  m_pos = pos;
  return true;
}

bool Reader::symbol(std::string_view s) noexcept {
  std::size_t pos = m_pos;
  if (!scan(pos).is(Token::Kind::Symbol, s)) return false;
  m_pos = pos;
  return true;
}

bool Reader::ident(std::string_view name) noexcept {
  std::size_t pos = m_pos;
  if (!scan(pos).is(Token::Kind::Ident, name)) return false;
  m_pos = pos;
  return true;
}

namespace {

// Reads a magnitude only; the minus sign is a separate Symbol token that signed_number handles.
std::optional<double> unsigned_double(Reader& in) noexcept {
  const Token t = in.next();
  if (t.kind == Token::Kind::Ident) {
    if (t.text == "Infinity") return HUGE_VAL;
    if (t.text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
  }
  if (t.kind != Token::Kind::Number) return std::nullopt;
  double v = 0.0;
  const auto res = std::from_chars(t.text.data(), t.text.data() + t.text.size(), v);
  // A value out of range, such as 1e400, is refused rather than turned into infinity.
  if (res.ec != std::errc() || res.ptr != t.text.data() + t.text.size()) return std::nullopt;
  return v;
}

// A negative number is "-" then the magnitude, bare only at precedence 6 or
// less (as the writer puts it in parentheses above).
template <class F>
auto signed_number(Reader& in, int prec, F magnitude) noexcept {
  return parens(in, prec, [&](Reader& r, int p) {
    // Above precedence 6 the minus is left in place, and the magnitude then fails on a Symbol
    // token.
    if (p <= 6 && r.symbol("-")) return magnitude(r, true);
    return magnitude(r, false);
  });
}

}  // namespace

std::optional<double> readDouble(Reader& in, int prec) noexcept {
  return signed_number(in, prec, [](Reader& r, bool negative) -> std::optional<double> {
    auto v = unsigned_double(r);
    if (v && negative) *v = -*v;
    return v;
  });
}

std::optional<std::int64_t> readInt64(Reader& in, int prec) noexcept {
  return signed_number(in, prec, [](Reader& r, bool negative) -> std::optional<std::int64_t> {
    const Token t = r.next();
    if (t.kind != Token::Kind::Number) return std::nullopt;
    std::uint64_t mag = 0;
    const auto res = std::from_chars(t.text.data(), t.text.data() + t.text.size(), mag);
    // The token may be a Number with a fraction or exponent; parsing stops at the point in 1.5,
    // short of the end, so it is refused.
    if (res.ec != std::errc() || res.ptr != t.text.data() + t.text.size()) return std::nullopt;
    // The two signs differ by one: 9223372036854775808 is accepted after a minus and refused
    // without it.
    constexpr std::uint64_t limit = std::uint64_t{1} << 63;
    if (negative) {
      if (mag > limit) return std::nullopt;
      return static_cast<std::int64_t>(0 - mag);  // two's complement; covers INT64_MIN
    }
    if (mag >= limit) return std::nullopt;
    return static_cast<std::int64_t>(mag);
  });
}

std::optional<bool> read_text(Reader& in, int prec, std::type_identity<bool>) {
  return parens(in, prec, [](Reader& r, int) -> std::optional<bool> {
    // Whole tokens are compared, so Truex is no match.
    if (r.ident("True")) return true;
    if (r.ident("False")) return false;
    return std::nullopt;
  });
}

std::optional<std::monostate> read_text(Reader& in, int prec, std::type_identity<std::monostate>) {
  return parens(in, prec, [](Reader& r, int) -> std::optional<std::monostate> {
    // The parentheses are two tokens, so white space between them is accepted.
    if (r.punct('(') && r.punct(')')) return std::monostate{};
    return std::nullopt;
  });
}

}  // namespace tabulon::text
