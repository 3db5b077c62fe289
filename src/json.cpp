/*
 * Turns JSON values into doubles, integers, booleans and unit values, and words the errors when a
 * value does not fit. The readers look at the kind stored in the value and return either the
 * result or a Failure, usually one from typeMismatch. A Failure starts as a bare message; code
 * further out adds path steps with inKey and inIndex, and what() joins path and message.
 * Non-finite doubles travel as strings, so the double writer and reader must agree on their
 * spelling.
 */
#include "tabulon/json.hpp"

#include <cmath>   // std::isnan, std::isinf, std::trunc
#include <limits>  // std::numeric_limits

namespace tabulon::json {

namespace {

bool is_plain_key(std::string_view key) noexcept {
  // An empty key would leave a bare dot in the path; refused here, it shows as [""].
  if (key.empty()) return false;
  for (char c : key) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string quote_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    // Only the quote and the backslash are escaped, so a"b becomes "a\"b"; control characters pass
    // through unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

// The steps key rows, index 2, key a b give $.rows[2]["a b"]; an empty path gives $ alone.
std::string Failure::where() const {
  std::string out = "$";
  for (const PathElement& step : m_path) {
    if (const auto* key = std::get_if<std::string>(&step)) {
      if (is_plain_key(*key)) {
        out += '.';
        out += *key;
      } else {
        out += '[';
        out += quote_text(*key);
        out += ']';
      }
    } else {
      out += '[';
      out += std::to_string(std::get<std::size_t>(step));
      out += ']';
    }
  }
  return out;
}

std::string Failure::what() const { return "Error in " + where() + ": " + m_message; }

Failure& Failure::inKey(std::string_view key) {
  // Steps go in at the front because the innermost one is added first: inIndex(2), then
  // inKey("rows"), reads $.rows[2].
  m_path.insert(m_path.begin(), PathElement(std::string(key)));
  return *this;
}

Failure& Failure::inIndex(std::size_t index) {
  m_path.insert(m_path.begin(), PathElement(index));
  return *this;
}

std::string_view kindName(const Json& j) noexcept {
  switch (j.type()) {
    case Json::value_t::object:
      return "Object";
    case Json::value_t::array:
      return "Array";
    case Json::value_t::string:
      return "String";
    case Json::value_t::boolean:
      return "Boolean";
    // The three ways of storing a number share one name, so messages do not tell them apart.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "Number";
    case Json::value_t::binary:
      return "Binary";
    case Json::value_t::discarded:
      return "Discarded";
    case Json::value_t::null:
      break;
  }
  return "Null";
}

Failure typeMismatch(std::string_view context, std::string_view expected, const Json& found) {
  std::string msg = "parsing ";
  msg += context;
  msg += " failed, expected ";
  msg += expected;
  msg += ", but encountered ";
  msg += kindName(found);
  return Failure(std::move(msg));
}

Failure missingKey(std::string_view context, std::string_view key) {
  std::string msg = "parsing ";
  msg += context;
  msg += " failed, key ";
  msg += quote_text(key);
  msg += " not found";
  return Failure(std::move(msg));
}

Failure keyNotFound(std::string_view key) {
  return Failure("key " + quote_text(key) + " not found");
}

std::string recordContext(std::string_view module, std::string_view type,
                          std::string_view constructor) {
  std::string out(module);
  out += '.';
  out += type;
  out += '(';
  out += constructor;
  out += ')';
  return out;
}

Json to_json_value(double x) {
  // JSON has no literal for NaN or the infinities, and nlohmann would write them as null.
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  return Json(x);
}

Result<double> from_json_value(const Json& j, std::type_identity<double>) {
  switch (j.type()) {
    case Json::value_t::number_float:
      return j.get_ref<const Json::number_float_t&>();
    case Json::value_t::number_integer:
      // Integers beyond 2^53 may round: 9007199254740993 reads as 9007199254740992.
      return static_cast<double>(j.get_ref<const Json::number_integer_t&>());
    case Json::value_t::number_unsigned:
      return static_cast<double>(j.get_ref<const Json::number_unsigned_t&>());
    case Json::value_t::string: {
      const auto& s = j.get_ref<const Json::string_t&>();
      // The match is exact; any other string, even "1.5", ends in the mismatch error.
      if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
      if (s == "Infinity") return std::numeric_limits<double>::infinity();
      if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
      break;
    }
    default:
      break;
  }
  return std::unexpected(typeMismatch("Double", "Number", j));
}

Result<std::int64_t> from_json_value(const Json& j, std::type_identity<std::int64_t>) {
  switch (j.type()) {
    case Json::value_t::number_integer:
      return j.get_ref<const Json::number_integer_t&>();
    case Json::value_t::number_unsigned: {
      const auto u = j.get_ref<const Json::number_unsigned_t&>();
      // The parser stores non-negative integers as unsigned, so a plain 5 comes this way.
      // Comparing as unsigned lets 9223372036854775807 through and stops the next value before the
      // cast.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(u);
      }
      return std::unexpected(Failure("parsing Int64 failed, value out of range: " + j.dump()));
    }
    case Json::value_t::number_float: {
      // nlohmann would truncate 5.5 to 5; only integral values in range read.
      const double x = j.get_ref<const Json::number_float_t&>();
      // NaN is refused here too, since it differs from everything; an infinity equals its own
      // truncation and is left to the range check.
      if (x != std::trunc(x)) {
        return std::unexpected(
            Failure("parsing Int64 failed, expected an integer, but encountered " + j.dump()));
      }
      // The upper bound is exclusive because 2^63 − 1 has no double of its own, while −2^63 is
      // exact and fits. Casting a double outside this range would be undefined.
      if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) {
        return std::unexpected(Failure("parsing Int64 failed, value out of range: " + j.dump()));
      }
      return static_cast<std::int64_t>(x);
    }
    default:
      break;
  }
  return std::unexpected(typeMismatch("Int64", "Number", j));
}

Result<bool> from_json_value(const Json& j, std::type_identity<bool>) {
  if (j.is_boolean()) return j.get_ref<const Json::boolean_t&>();
  return std::unexpected(typeMismatch("Bool", "Boolean", j));
}

Result<std::monostate> from_json_value(const Json& j, std::type_identity<std::monostate>) {
  // The unit value is written as []; null is refused.
  if (j.is_array() && j.empty()) return std::monostate{};
  return std::unexpected(typeMismatch("()", "an empty Array", j));
}

Result<std::size_t> variantName(const Json& j, std::string_view type,
                                std::initializer_list<std::string_view> names) {
  if (!j.is_string()) return std::unexpected(typeMismatch(type, "String", j));
  const auto& s = j.get_ref<const Json::string_t&>();
  std::size_t i = 0;
  for (std::string_view name : names) {
    // The result is the position in names, so with A, B the string B gives 1; callers depend on
    // that order, and the first of two equal names wins.
    if (s == name) return i;
    ++i;
  }
  std::string expected;
  for (std::string_view name : names) {
    if (!expected.empty()) expected += ", ";
    expected += quote_text(name);
  }
  return std::unexpected(Failure("parsing " + std::string(type) + " failed, expected one of " +
                                 expected + ", but encountered " + quote_text(s)));
}

}  // namespace tabulon::json
