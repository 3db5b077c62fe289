#include "tabulon/binary.hpp"

#include <gmp.h>

#include <bit>     // std::countl_zero
#include <cmath>   // std::frexp, std::ldexp, std::isnan, std::isinf
#include <limits>  // std::numeric_limits

namespace tabulon::binary {

namespace {

// The pairs (m, e) written for the values that m * 2^e cannot hold. ±∞ is the
// first pair beyond the double range, so any reader that rounds m * 2^e gives
// it back; NaN is a pair the writer never produces for a number.
constexpr std::int64_t kInfMantissa = std::int64_t{1} << 52;
constexpr std::int64_t kNanMantissa = std::int64_t{3} << 51;
constexpr std::int64_t kSpecialExponent = 972;

// m * 2^e rounded to nearest, ties to even, for a magnitude m of at most 64
// bits. Subnormal results round once, at their own precision.
double scale_rounded(std::uint64_t m, std::int64_t e) noexcept {
  if (m == 0) return 0.0;
  // Beyond these the result is 0 or ∞ whatever m is (m < 2^64).
  if (e > 2000) return std::numeric_limits<double>::infinity();
  if (e < -2200) return 0.0;
  const int len = 64 - std::countl_zero(m);
  const std::int64_t top = len - 1 + e;  // exponent of m's leading bit
  if (top > 1023) return std::numeric_limits<double>::infinity();
  // Significant bits the result can hold at this magnitude.
  const std::int64_t keep = top >= -1022 ? 53 : top + 1075;
  if (keep < 0) return 0.0;
  if (len <= keep) return std::ldexp(static_cast<double>(m), static_cast<int>(e));
  const int shift = len - static_cast<int>(keep);  // 1 ... 64
  std::uint64_t q;
  std::uint64_t rem;
  std::uint64_t half;
  if (shift == 64) {
    q = 0;
    rem = m;
    half = std::uint64_t{1} << 63;
  } else {
    q = m >> shift;
    rem = m & ((std::uint64_t{1} << shift) - 1);
    half = std::uint64_t{1} << (shift - 1);
  }
  if (rem > half || (rem == half && (q & 1) != 0)) ++q;
  return std::ldexp(static_cast<double>(q), static_cast<int>(e + shift));
}

// A magnitude of more than 8 bytes: reduced with GMP to its top 64 bits, the
// bits below folded into the lowest one so that rounding still sees them.
double scale_big(std::span<const std::uint8_t> magnitude, std::int64_t e) {
  mpz_t m;
  mpz_init(m);
  mpz_import(m, magnitude.size(), -1, 1, 0, 0, magnitude.data());
  double result;
  const std::size_t bits = mpz_sizeinbase(m, 2);
  if (mpz_sgn(m) == 0) {
    result = 0.0;
  } else if (bits <= 64) {
    std::uint64_t v = 0;
    mpz_export(&v, nullptr, -1, sizeof v, 0, 0, m);
    result = scale_rounded(v, e);
  } else {
    const std::size_t drop = bits - 64;
    const bool sticky = mpz_scan1(m, 0) < drop;
    mpz_tdiv_q_2exp(m, m, drop);
    std::uint64_t v = 0;
    mpz_export(&v, nullptr, -1, sizeof v, 0, 0, m);
    if (sticky) v |= 1;
    // drop is below the input's bit count, far from overflowing e.
    const auto d = static_cast<std::int64_t>(drop);
    result = e > std::numeric_limits<std::int64_t>::max() - d
                 ? std::numeric_limits<double>::infinity()
                 : scale_rounded(v, e + d);
  }
  mpz_clear(m);
  return result;
}

}  // namespace

std::string notEnoughBytes() { return "not enough bytes"; }

std::string negativeLength(std::int64_t n) { return "negative length: " + std::to_string(n); }

std::string lengthTooLarge(std::int64_t n) { return "length too large: " + std::to_string(n); }

void Writer::putInt64(std::int64_t x) {
  const auto u = static_cast<std::uint64_t>(x);
  for (int shift = 56; shift >= 0; shift -= 8) {
    m_out.push_back(static_cast<std::uint8_t>(u >> shift));
  }
}

void Writer::putInt32(std::int32_t x) {
  const auto u = static_cast<std::uint32_t>(x);
  for (int shift = 24; shift >= 0; shift -= 8) {
    m_out.push_back(static_cast<std::uint8_t>(u >> shift));
  }
}

void Writer::putInteger(std::int64_t x) {
  if (x >= std::numeric_limits<std::int32_t>::min() &&
      x <= std::numeric_limits<std::int32_t>::max()) {
    putByte(0);
    putInt32(static_cast<std::int32_t>(x));
    return;
  }
  const bool negative = x < 0;
  // |x| in unsigned arithmetic: INT64_MIN has no positive counterpart.
  std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(x) : static_cast<std::uint64_t>(x);
  std::uint8_t bytes[8];
  std::size_t n = 0;
  while (mag != 0) {
    bytes[n++] = static_cast<std::uint8_t>(mag);
    mag >>= 8;
  }
  putInteger(negative, std::span<const std::uint8_t>(bytes, n));
}

void Writer::putInteger(bool negative, std::span<const std::uint8_t> magnitude) {
  putByte(1);
  putByte(negative ? 0xFF : 0x01);
  putInt64(static_cast<std::int64_t>(magnitude.size()));
  m_out.insert(m_out.end(), magnitude.begin(), magnitude.end());
}

void Writer::putDouble(double x) {
  std::int64_t m;
  std::int64_t e;
  if (std::isnan(x)) {
    m = kNanMantissa;
    e = kSpecialExponent;
  } else if (std::isinf(x)) {
    m = x < 0 ? -kInfMantissa : kInfMantissa;
    e = kSpecialExponent;
  } else if (x == 0.0) {
    m = 0;
    e = 0;
  } else {
    // frexp normalises subnormals too: f in [0.5, 1), so m keeps 53 bits.
    int k = 0;
    const double f = std::frexp(x, &k);
    m = static_cast<std::int64_t>(std::ldexp(f, 53));
    e = static_cast<std::int64_t>(k) - 53;
  }
  putInteger(m);
  putInt64(e);
}

Result<std::span<const std::uint8_t>> Reader::getBytes(std::size_t n) noexcept {
  if (n > remaining()) return std::unexpected(notEnoughBytes());
  const auto out = m_input.subspan(m_pos, n);
  m_pos += n;
  return out;
}

Result<std::uint8_t> Reader::getByte() noexcept {
  if (remaining() < 1) return std::unexpected(notEnoughBytes());
  return m_input[m_pos++];
}

Result<std::int64_t> Reader::getInt64() noexcept {
  if (remaining() < 8) return std::unexpected(notEnoughBytes());
  std::uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u = (u << 8) | m_input[m_pos + static_cast<std::size_t>(i)];
  m_pos += 8;
  return static_cast<std::int64_t>(u);
}

Result<std::int32_t> Reader::getInt32() noexcept {
  if (remaining() < 4) return std::unexpected(notEnoughBytes());
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u = (u << 8) | m_input[m_pos + static_cast<std::size_t>(i)];
  m_pos += 4;
  return static_cast<std::int32_t>(u);
}

Result<bool> Reader::getBool() {
  if (remaining() < 1) return std::unexpected(notEnoughBytes());
  const std::uint8_t b = m_input[m_pos];
  if (b > 1) return std::unexpected("Could not map value " + std::to_string(b) + " to Bool");
  ++m_pos;
  return b == 1;
}

namespace {

// The large form after its tag: sign, count, magnitude bytes. The count is
// checked against the input before the bytes are looked at; a negative count
// would read until the input is exhausted.
struct LargeInteger {
  bool negative;
  std::span<const std::uint8_t> magnitude;
};

Result<LargeInteger> get_large(Reader& in) {
  auto sign = in.getByte();
  if (!sign) return std::unexpected(sign.error());
  auto count = in.getInt64();
  if (!count) return std::unexpected(count.error());
  if (*count < 0 || static_cast<std::uint64_t>(*count) > in.remaining()) {
    return std::unexpected(notEnoughBytes());
  }
  auto bytes = in.getBytes(static_cast<std::size_t>(*count));
  return LargeInteger{*sign != 0x01, *bytes};
}

}  // namespace

Result<std::int64_t> Reader::getInteger() {
  const std::size_t start = m_pos;
  auto tag = getByte();
  if (!tag) return std::unexpected(tag.error());
  if (*tag == 0) {
    auto v = getInt32();
    if (!v) {
      m_pos = start;
      return std::unexpected(v.error());
    }
    return *v;
  }
  auto big = get_large(*this);
  if (!big) {
    m_pos = start;
    return std::unexpected(big.error());
  }
  std::span<const std::uint8_t> mag = big->magnitude;
  while (!mag.empty() && mag.back() == 0) mag = mag.first(mag.size() - 1);
  if (mag.size() > 8) {
    m_pos = start;
    return std::unexpected("integer does not fit in 64 bits");
  }
  std::uint64_t u = 0;
  for (std::size_t i = mag.size(); i > 0; --i) u = (u << 8) | mag[i - 1];
  constexpr std::uint64_t limit = std::uint64_t{1} << 63;
  if (big->negative ? u > limit : u >= limit) {
    m_pos = start;
    return std::unexpected("integer does not fit in 64 bits");
  }
  return big->negative ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
}

Result<double> Reader::getDouble() {
  const std::size_t start = m_pos;
  auto tag = getByte();
  if (!tag) return std::unexpected(tag.error());
  bool negative = false;
  std::uint64_t small = 0;
  std::span<const std::uint8_t> mag;
  if (*tag == 0) {
    auto v = getInt32();
    if (!v) {
      m_pos = start;
      return std::unexpected(v.error());
    }
    negative = *v < 0;
    small = negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(*v))
                     : static_cast<std::uint64_t>(*v);
  } else {
    auto big = get_large(*this);
    if (!big) {
      m_pos = start;
      return std::unexpected(big.error());
    }
    negative = big->negative;
    mag = big->magnitude;
    while (!mag.empty() && mag.back() == 0) mag = mag.first(mag.size() - 1);
    if (mag.size() <= 8) {
      for (std::size_t i = mag.size(); i > 0; --i) small = (small << 8) | mag[i - 1];
      mag = {};
    }
  }
  auto e = getInt64();
  if (!e) {
    m_pos = start;
    return std::unexpected(e.error());
  }
  if (mag.empty() && *e == kSpecialExponent && !negative &&
      small == static_cast<std::uint64_t>(kNanMantissa)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double v = mag.empty() ? scale_rounded(small, *e) : scale_big(mag, *e);
  return negative ? -v : v;
}

}  // namespace tabulon::binary
