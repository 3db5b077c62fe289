#pragma once

// Binary form of the library's values: the plain concatenation of a record's
// fields, each in its type's encoding, with no header, tag or length of the
// record's own. `encode` writes, `decode` reads back and reports a failure as
// a message plus the number of bytes consumed before it.
//
// Primitive encodings (multi-byte integers big-endian, two's complement):
//   64-bit integer   8 bytes
//   boolean          1 byte, 0 or 1
//   big integer      0x00 + 4-byte int32 when it fits; otherwise 0x01, a sign
//                    byte (0x01 positive, else negative), an 8-byte count c and
//                    c magnitude bytes, least significant first
//   double           x = m * 2^e with 2^52 <= |m| < 2^53 (0: m = e = 0): m as a
//                    big integer, then e as a 64-bit integer
//   list / vector    8-byte count, then the elements
// NaN is written as m = 3 * 2^51, e = 972, ±∞ as m = ±2^52, e = 972 (see
// docs/forms.md); finite doubles, subnormals included, read back exactly
// (−0.0 as 0.0).
//
// A record plugs in through its forms description (tabulon/forms.hpp): the
// binary form is then its fields in order, read back through its check. A
// record whose encoding departs from that declares `write_binary` and
// `read_binary` (the overloads below show their shape) in its namespace.
//
// Lists (std::vector<Rec>) take the same path. A reader never allocates from a
// count that it has not checked against the input that remains.

#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t, std::uint8_t
#include <expected>     // std::expected, std::unexpected
#include <span>         // std::span
#include <string>       // std::string
#include <type_traits>  // std::type_identity
#include <utility>      // std::pair, std::move
#include <variant>      // std::monostate
#include <vector>       // std::vector

#include "tabulon/export.hpp"

namespace tabulon::binary {

/// @addtogroup forms
/// @{

/// A decoding failure: the message and the bytes consumed before it.
struct Failure {
  /// What went wrong.
  std::string message;
  /// The bytes read before the failure.
  std::size_t consumed = 0;

  /// Same message, same count.
  friend bool operator==(const Failure&, const Failure&) = default;
};

/// What the readers inside a decode return: the value or a message.
template <class T>
using Result = std::expected<T, std::string>;

/// "not enough bytes": input that ends before a value is complete.
TABULON_API std::string notEnoughBytes();

/// Appends encodings to a byte buffer.
class TABULON_API Writer {
 public:
  /// Appends to `out`, which must outlive the writer.
  explicit Writer(std::vector<std::uint8_t>& out) noexcept : m_out(out) {}

  /// One byte.
  void putByte(std::uint8_t b) { m_out.push_back(b); }
  /// 8 bytes, big-endian two's complement.
  void putInt64(std::int64_t x);
  /// 4 bytes, big-endian two's complement.
  void putInt32(std::int32_t x);
  /// 1 byte, 0 or 1.
  void putBool(bool x) { putByte(x ? 1 : 0); }
  /// A big integer holding `x` (small form when it fits in 32 bits).
  void putInteger(std::int64_t x);
  /// A big integer given by sign and magnitude, least significant byte first.
  void putInteger(bool negative, std::span<const std::uint8_t> magnitude);
  /// The mantissa as a big integer, then the exponent (see above).
  void putDouble(double x);

 private:
  std::vector<std::uint8_t>& m_out;
};

/// Reads encodings from a byte span. A failed read does not move the position.
class TABULON_API Reader {
 public:
  /// Reads `input` from its first byte.
  explicit Reader(std::span<const std::uint8_t> input) noexcept : m_input(input) {}

  /// The bytes read so far.
  std::size_t position() const noexcept { return m_pos; }
  /// The bytes left.
  std::size_t remaining() const noexcept { return m_input.size() - m_pos; }

  /// One byte.
  Result<std::uint8_t> getByte() noexcept;
  /// A big-endian two's-complement 64-bit integer.
  Result<std::int64_t> getInt64() noexcept;
  /// A big-endian two's-complement 32-bit integer.
  Result<std::int32_t> getInt32() noexcept;
  /// "Could not map value N to Bool" for a byte other than 0 or 1.
  Result<bool> getBool();
  /// A big integer that fits in 64 bits; larger ones fail.
  Result<std::int64_t> getInteger();
  /// m * 2^e rounded to the nearest double (beyond the range: ±∞ or ±0).
  Result<double> getDouble();
  /// The next `n` bytes, without copying; fails when fewer remain.
  Result<std::span<const std::uint8_t>> getBytes(std::size_t n) noexcept;

 private:
  std::span<const std::uint8_t> m_input;
  std::size_t m_pos = 0;
};

/// @name Binary forms of the standard types
/// @{

/// A double: its mantissa as a big integer, then its exponent.
inline void write_binary(Writer& w, double x) { w.putDouble(x); }
/// A 64-bit integer: 8 bytes.
inline void write_binary(Writer& w, std::int64_t x) { w.putInt64(x); }
/// A boolean: 1 byte.
inline void write_binary(Writer& w, bool x) { w.putBool(x); }
/// The unit value: no bytes.
inline void write_binary(Writer&, std::monostate) {}
/// A list: the 8-byte count, then the elements.
template <class T>
void write_binary(Writer& w, const std::vector<T>& xs);

/// Reads a double.
inline Result<double> read_binary(Reader& in, std::type_identity<double>) { return in.getDouble(); }
/// Reads a 64-bit integer.
inline Result<std::int64_t> read_binary(Reader& in, std::type_identity<std::int64_t>) {
  return in.getInt64();
}
/// Reads a boolean (a byte other than 0 or 1 fails).
inline Result<bool> read_binary(Reader& in, std::type_identity<bool>) { return in.getBool(); }
/// Reads the unit value from no bytes.
inline Result<std::monostate> read_binary(Reader&, std::type_identity<std::monostate>) {
  return std::monostate{};
}
/// Reads a list, checking its count against the input left (see below).
template <class T>
Result<std::vector<T>> read_binary(Reader& in, std::type_identity<std::vector<T>>);

/// The fewest bytes a value of the type can take; bounds what a list reader
/// reserves. Records may declare `std::size_t binary_min_size(std::type_identity<Rec>)`.
constexpr std::size_t binary_min_size(std::type_identity<double>) { return 13; }
/// Eight bytes.
constexpr std::size_t binary_min_size(std::type_identity<std::int64_t>) { return 8; }
/// One byte.
constexpr std::size_t binary_min_size(std::type_identity<bool>) { return 1; }
/// The count alone: eight bytes.
template <class T>
constexpr std::size_t binary_min_size(std::type_identity<std::vector<T>>) {
  return 8;
}

/// @}

namespace detail {

template <class T>
concept has_write_binary = requires(Writer& w, const T& x) { write_binary(w, x); };
template <class T>
concept has_read_binary = requires(Reader& in) { read_binary(in, std::type_identity<T>{}); };
template <class T>
concept has_binary_writer_forms =
    requires(Writer& w, const T& x) { tabulon_forms(std::type_identity<T>{}).write_binary(w, x); };
template <class T>
concept has_binary_forms =
    requires(Reader& in) { tabulon_forms(std::type_identity<T>{}).read_binary(in); };
template <class T>
concept has_min_size = requires { binary_min_size(std::type_identity<T>{}); };
template <class T>
concept has_forms_min_size = requires { tabulon_forms(std::type_identity<T>{}).binary_min_size(); };

}  // namespace detail

/// Appends the encoding of `x`.
template <class T>
void write(Writer& w, const T& x) {
  if constexpr (detail::has_write_binary<T>) {
    write_binary(w, x);
  } else if constexpr (detail::has_binary_writer_forms<T>) {
    tabulon_forms(std::type_identity<T>{}).write_binary(w, x);
  } else {
    static_assert(detail::has_write_binary<T>, "no binary form: add write_binary or tabulon_forms");
  }
}

/// Reads a `T` at the reader's position.
template <class T>
Result<T> read(Reader& in) {
  if constexpr (detail::has_read_binary<T>) {
    return read_binary(in, std::type_identity<T>{});
  } else if constexpr (detail::has_binary_forms<T>) {
    return tabulon_forms(std::type_identity<T>{}).read_binary(in);
  } else {
    static_assert(detail::has_read_binary<T>, "no binary reader: add read_binary or tabulon_forms");
  }
}

/// The fewest bytes a `T` takes (1 when the type does not say).
template <class T>
constexpr std::size_t minSize() {
  if constexpr (detail::has_min_size<T>) {
    const std::size_t n = binary_min_size(std::type_identity<T>{});
    return n > 0 ? n : 1;
  } else if constexpr (detail::has_forms_min_size<T>) {
    const std::size_t n = tabulon_forms(std::type_identity<T>{}).binary_min_size();
    return n > 0 ? n : 1;
  } else {
    return 1;
  }
}

/// The bytes of `x`.
template <class T>
std::vector<std::uint8_t> encode(const T& x) {
  std::vector<std::uint8_t> out;
  Writer w(out);
  write(w, x);
  return out;
}

/// Reads one `T` from the front of `bytes`; gives it with the bytes consumed.
/// Never throws for bad input.
template <class T>
std::expected<std::pair<T, std::size_t>, Failure> decodePrefix(
    std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  auto r = read<T>(in);
  if (!r) return std::unexpected(Failure{std::move(r.error()), in.position()});
  return std::pair<T, std::size_t>(std::move(*r), in.position());
}

/// Reads `bytes` as exactly one `T`; bytes left over fail the decode.
/// Never throws for bad input.
template <class T>
std::expected<T, Failure> decode(std::span<const std::uint8_t> bytes) {
  auto r = decodePrefix<T>(bytes);
  if (!r) return std::unexpected(std::move(r.error()));
  if (r->second != bytes.size()) {
    return std::unexpected(
        Failure{std::to_string(bytes.size() - r->second) + " bytes left over", r->second});
  }
  return std::move(r->first);
}

// A sequence: the count, then the elements. Two readers, as the encodings
// they stand for differ on bad counts; neither reserves more than the input
// left can hold.
// - A vector of doubles: "negative length: n" and "length too large: n"
//   (n >= 2^60), tested once the first element is read.
// - A list of anything else: the elements are read one by one for as long as
//   the count says, so a count that the input cannot back, negative ones
//   included, ends at the first element that fails: "not enough bytes" unless
//   an element's own check fails first.
template <class T>
void write_binary(Writer& w, const std::vector<T>& xs) {
  w.putInt64(static_cast<std::int64_t>(xs.size()));
  for (const T& x : xs) write(w, x);
}

/// "negative length: n", the failure of a vector of doubles with a negative count.
TABULON_API std::string negativeLength(std::int64_t n);
/// "length too large: n", the failure of a vector of doubles with a count of
/// 2^60 or more.
TABULON_API std::string lengthTooLarge(std::int64_t n);

template <class T>
Result<std::vector<T>> read_binary(Reader& in, std::type_identity<std::vector<T>>) {
  auto count = in.getInt64();
  if (!count) return std::unexpected(std::move(count.error()));
  const std::int64_t n = *count;
  std::vector<T> xs;
  if (n == 0) return xs;
  if constexpr (std::is_same_v<T, double>) {
    auto first = read<T>(in);
    if (!first) return std::unexpected(std::move(first.error()));
    if (n < 0) return std::unexpected(negativeLength(n));
    if (n >= (std::int64_t{1} << 60)) return std::unexpected(lengthTooLarge(n));
    const auto rest = static_cast<std::uint64_t>(n - 1);
    if (rest > in.remaining() / minSize<T>()) return std::unexpected(notEnoughBytes());
    xs.reserve(static_cast<std::size_t>(n));
    xs.push_back(std::move(*first));
    for (std::uint64_t i = 0; i < rest; ++i) {
      auto x = read<T>(in);
      if (!x) return std::unexpected(std::move(x.error()));
      xs.push_back(std::move(*x));
    }
    return xs;
  } else {
    // A negative count never runs out: its elements are read and checked
    // until one fails, and none is kept.
    const bool endless = n < 0;
    const auto wanted = static_cast<std::uint64_t>(n);
    if (!endless) {
      const std::uint64_t room = in.remaining() / minSize<T>();
      xs.reserve(static_cast<std::size_t>(wanted < room ? wanted : room));
    }
    for (std::uint64_t i = 0; endless || i < wanted; ++i) {
      const std::size_t before = in.position();
      auto x = read<T>(in);
      if (!x) return std::unexpected(std::move(x.error()));
      // Every element takes at least one byte; one that takes none would let
      // the count alone decide how long this runs.
      if (in.position() == before) return std::unexpected(notEnoughBytes());
      if (!endless) xs.push_back(std::move(*x));
    }
    return xs;
  }
}

/// @}

}  // namespace tabulon::binary
