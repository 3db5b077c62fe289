/*
 * Pins the binary format byte for byte and checks that decoding reverses it, including for input
 * the encoder never produces. A double is stored as an integer m followed by a 64-bit exponent e,
 * and its value is m·2^e. Expected bytes and hand-made inputs are pieced together from small
 * helpers, then compared with what encode returns or passed to decode, which yields either a value
 * or a Failure holding a message and a byte position. The tests share no state, so their order
 * does not matter.
 */
#include "tabulon/binary.hpp"

#include <bit>     // std::bit_cast
#include <cmath>   // NAN, INFINITY, std::ldexp
#include <limits>  // std::numeric_limits
#include <random>  // std::mt19937_64
#include <vector>  // std::vector

#include "test_util.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tabulon::binary::decode;
using tabulon::binary::decodePrefix;
using tabulon::binary::encode;
using tabulon::binary::Failure;

// Joins the parts in order with nothing between them, as the format itself has no separators or
// padding.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes int64_bytes(std::int64_t x) { return encode(x); }

// A big integer in its large form, magnitude least significant byte first.
Bytes large(bool negative, Bytes magnitude) {
  // This overload keeps the large form even for a small magnitude, so the layout is tag 0x01, sign
  // byte, 8-byte count, magnitude. A 7-byte magnitude therefore takes 17 bytes, and 25 with the
  // exponent of a double.
  Bytes out;
  tabulon::binary::Writer w(out);
  w.putInteger(negative, magnitude);
  return out;
}

TEST(binary, worked_bytes) {
  struct Row {
    double x;
    Bytes bytes;
  };
  // Worked encodings, byte for byte.
  const Row rows[] = {
      {1.0, {0x01, 0x01, 0, 0,    0,    0,    0,    0,    0,    0x07, 0,    0,   0,
             0,    0,    0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCC}},
      {0.05, {0x01, 0x01, 0,    0,    0,    0,    0,    0,    0,    0x07, 0x9A, 0x99, 0x99,
              0x99, 0x99, 0x99, 0x19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC7}},
      {0.050000000000000044,
       {0x01, 0x01, 0,    0,    0,    0,    0,    0,    0,    0x07, 0xA0, 0x99, 0x99,
        0x99, 0x99, 0x99, 0x19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC7}},
      {0.0, Bytes(13, 0)},
      {-0.0, Bytes(13, 0)},
      {-2.5, {0x01, 0xFF, 0, 0,    0,    0,    0,    0,    0,    0x07, 0,    0,   0,
              0,    0,    0, 0x14, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCD}},
  };
  // Both directions are checked against the literal bytes, because a round trip alone would not
  // notice a change made to writer and reader alike. For −2.5 the magnitude is 1.25·2^52 and the
  // last byte 0xCD is the exponent −51.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    EXPECT_EQ(encode(row.x), row.bytes);
    const auto back = decode<double>(row.bytes);
    ASSERT_TRUE(back);
    EXPECT_BITS(row.x == 0.0 ? 0.0 : row.x, *back);  // −0.0 reads back as 0.0
  }
  EXPECT_EQ(encode(true), Bytes{0x01});
  // Fixed-width integers are two's complement with the most significant byte first, the opposite
  // of the magnitude order in big integers.
  EXPECT_EQ(encode(std::int64_t{-2}), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
  // A list of two doubles 0 and 1.0: count, 13 bytes, 25 bytes.
  const Bytes list = encode(std::vector<double>{0.0, 1.0});
  EXPECT_EQ(list, cat({int64_bytes(2), encode(0.0), encode(1.0)}));
  EXPECT_EQ(list.size(), 8u + 13u + 25u);
}

TEST(binary, big_integers) {
  auto integer = [](std::int64_t x) {
    Bytes out;
    tabulon::binary::Writer w(out);
    w.putInteger(x);
    return out;
  };
  // The small form, tag 0x00 and four bytes, covers exactly the 32-bit range. One step beyond
  // either end, in the next rows, switches to the large form.
  EXPECT_EQ(integer(2147483647), (Bytes{0x00, 0x7F, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(integer(-2147483648), (Bytes{0x00, 0x80, 0x00, 0x00, 0x00}));
  EXPECT_EQ(integer(2147483648), (Bytes{0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0x80}));
  EXPECT_EQ(integer(-2147483649), (Bytes{0x01, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x04, 1, 0, 0, 0x80}));
  for (std::int64_t x :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{1} << 40,
        std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    const Bytes b = integer(x);
    tabulon::binary::Reader in(b);
    EXPECT_EQ(in.getInteger(), x);
    EXPECT_EQ(in.remaining(), 0u);
  }
  // Any sign byte but 0x01 is negative.
  const Bytes two = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x05};
  tabulon::binary::Reader in(two);
  EXPECT_EQ(in.getInteger(), -5);
  // Nine bytes of 0xFF make 2^72 − 1. The failed read must leave the reader at the start of the
  // integer, not after it.
  const Bytes huge = large(false, Bytes(9, 0xFF));
  tabulon::binary::Reader in2(huge);
  EXPECT_EQ(in2.getInteger().error(), "integer does not fit in 64 bits");
  EXPECT_EQ(in2.position(), 0u);
}

TEST(binary, every_finite_double_reads_back_exactly) {
  std::mt19937_64 gen(99);
  for (int i = 0; i < 50000; ++i) {
    double x = std::bit_cast<double>(gen());
    // The shift clears the sign and all 11 exponent bits, leaving a 52-bit fraction: a subnormal,
    // or rarely zero. Unshifted random bits would almost never give one.
    if (i % 4 == 0) x = std::bit_cast<double>(gen() >> 12);  // subnormals
    if (!std::isfinite(x)) continue;
    const Bytes b = encode(x);
    ASSERT_EQ(b.size(), x == 0.0 ? 13u : 25u);
    EXPECT_BITS(x == 0.0 ? 0.0 : x, *decode<double>(b));
  }
  // The smallest subnormal keeps 53 significant bits: m = 2^52, e = −1126.
  EXPECT_EQ(encode(5e-324), cat({large(false, {0, 0, 0, 0, 0, 0, 0x10}), int64_bytes(-1126)}));
}

TEST(binary, non_finite_values_read_back) {
  // ±∞ is the first pair beyond the range (2^52 * 2^972 = 2^1024).
  EXPECT_EQ(encode(INFINITY), cat({large(false, {0, 0, 0, 0, 0, 0, 0x10}), int64_bytes(972)}));
  EXPECT_EQ(encode(-INFINITY), cat({large(true, {0, 0, 0, 0, 0, 0, 0x10}), int64_bytes(972)}));
  // NaN shares the exponent of ∞ and differs only in its magnitude, 1.5·2^52 instead of 2^52.
  EXPECT_EQ(encode(NAN), cat({large(false, {0, 0, 0, 0, 0, 0, 0x18}), int64_bytes(972)}));
  EXPECT_EQ(decode<double>(encode(INFINITY)), INFINITY);
  EXPECT_EQ(decode<double>(encode(-INFINITY)), -INFINITY);
  EXPECT_TRUE(std::isnan(*decode<double>(encode(-NAN))));
}

TEST(binary, pairs_the_writer_never_makes_round_to_nearest) {
  auto pair = [](bool negative, Bytes magnitude, std::int64_t e) {
    return *decode<double>(cat({large(negative, std::move(magnitude)), int64_bytes(e)}));
  };
  // Writes the small form by hand, since encode uses it in a double only for zero. The value is
  // m·2^e, so small(-3, -2) is −0.75.
  auto small = [](std::int32_t m, std::int64_t e) {
    Bytes out;
    tabulon::binary::Writer w(out);
    w.putByte(0);
    w.putInt32(m);
    w.putInt64(e);
    return *decode<double>(out);
  };
  const double ulp1 = std::ldexp(1.0, -52);
  EXPECT_BITS(3.0, small(3, 0));
  EXPECT_BITS(-0.75, small(-3, -2));
  EXPECT_BITS(9007199254740992.0, pair(false, {1, 0, 0, 0, 0, 0, 0x20}, 0));  // 2^53 + 1: tie, even
  EXPECT_BITS(9007199254740996.0, pair(false, {3, 0, 0, 0, 0, 0, 0x20}, 0));  // 2^53 + 3: up
  // 13-byte magnitudes (2^100 and neighbours) go through GMP.
  Bytes p100(13, 0);
  // Byte 12 starts at bit 96, so 0x10 there is 2^100. The exponent −100 brings the results back to
  // around 1.
  p100[12] = 0x10;
  EXPECT_BITS(1.0, pair(false, p100, -100));
  Bytes just_above_half = p100;
  // This lowest bit alone lifts the value above the tie, so rounding must not drop it before
  // deciding. Without it, as in the tie below, the result is the even neighbour 1.0.
  just_above_half[0] = 1;     // + 1
  just_above_half[5] = 0x80;  // + 2^47, half an ulp of 2^100
  EXPECT_BITS(1.0 + ulp1, pair(false, just_above_half, -100));
  Bytes tie = p100;
  tie[5] = 0x80;
  EXPECT_BITS(1.0, pair(true, tie, -100) * -1.0);
  Bytes with_zero_top = {5, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // zero bytes at the top are tolerated
  EXPECT_BITS(5.0, pair(false, with_zero_top, 0));
  // Subnormal results round once, at their own precision.
  EXPECT_BITS(5e-324, small(3, -1076));  // 0.75 of the smallest subnormal
  EXPECT_BITS(0.0, small(1, -1075));     // half of it: tie, to even
  EXPECT_BITS(1e-323, small(3, -1075));  // 1.5 of it: tie, to even (2 of it)
  EXPECT_BITS(5e-324, small(5, -1077));  // 1.25 of it: down
  // Beyond the range: ±∞ and 0, whatever the exponent.
  EXPECT_EQ(small(1, std::numeric_limits<std::int64_t>::max()), INFINITY);
  EXPECT_EQ(small(-1, 1024), -INFINITY);
  EXPECT_BITS(0.0, small(1, std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(pair(false, Bytes(300, 0xFF), 0), INFINITY);
  // The largest finite double is (2^53 − 1)·2^971, so this pair must not tip over to ∞.
  EXPECT_BITS(std::numeric_limits<double>::max(),
              pair(false, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, 971));
}

TEST(binary, failures) {
  struct Row {
    const char* what;
    Bytes bytes;
    Failure failure;
  };
  // The 25 bytes are 10 of header, 7 of magnitude and 8 of exponent, so keeping 12 cuts inside the
  // magnitude. Every cut reports position 0, the start of the double, wherever the bytes ran out.
  const Bytes one = encode(1.0);
  const Row rows[] = {
      {"empty", {}, {"not enough bytes", 0}},
      {"cut in the mantissa", Bytes(one.begin(), one.begin() + 12), {"not enough bytes", 0}},
      {"cut in the exponent", Bytes(one.begin(), one.end() - 1), {"not enough bytes", 0}},
      {"negative magnitude count",
       cat({{0x01, 0x01}, int64_bytes(-1), Bytes(20, 0)}),
       {"not enough bytes", 0}},
      {"huge magnitude count",
       cat({{0x01, 0x01}, int64_bytes(1LL << 62), Bytes(20, 0)}),
       {"not enough bytes", 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(decode<double>(row.bytes).error(), row.failure);
  }
  EXPECT_EQ(decode<bool>(Bytes{2}).error(), (Failure{"Could not map value 2 to Bool", 0}));
  // The byte is reported unsigned, as 255 and not −1.
  EXPECT_EQ(decode<bool>(Bytes{255}).error().message, "Could not map value 255 to Bool");
  EXPECT_EQ(decode<std::int64_t>(Bytes(7, 0)).error(), (Failure{"not enough bytes", 0}));
  // The entry point wants the whole input; decodePrefix tells what it used.
  const Bytes two = cat({one, Bytes{0x2A}});
  // Position 25 is where the leftover byte begins, just past the complete double.
  EXPECT_EQ(decode<double>(two).error(), (Failure{"1 bytes left over", 25}));
  EXPECT_EQ(decodePrefix<double>(two)->second, 25u);
}

TEST(binary, list_counts_are_checked_before_anything_is_reserved) {
  // A nonzero double takes 25 bytes, so 33 in the rows below is the 8-byte count plus the first
  // element. The count is judged only after that element is read: −1 with nothing behind it fails
  // at 8 for lack of bytes, not for being negative.
  const Bytes d = encode(2.0);
  struct Row {
    const char* what;
    Bytes bytes;
    Failure failure;
  };
  const Row rows[] = {
      {"count -1 with one double", cat({int64_bytes(-1), d}), {"negative length: -1", 33}},
      {"count 2^60 with one double",
       cat({int64_bytes(1LL << 60), d}),
       {"length too large: 1152921504606846976", 33}},
      {"count 10^12 with two doubles",
       cat({int64_bytes(1000000000000LL), d, d}),
       {"not enough bytes", 33}},
      {"count 3 with two doubles", cat({int64_bytes(3), d, d}), {"not enough bytes", 33}},
      {"count -1, nothing after it", int64_bytes(-1), {"not enough bytes", 8}},
      {"count cut", Bytes(5, 0), {"not enough bytes", 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(decode<std::vector<double>>(row.bytes).error(), row.failure);
  }
  // A count of zero needs no element after it, so eight zero bytes are a complete empty list.
  EXPECT_EQ(decode<std::vector<double>>(Bytes(8, 0)), std::vector<double>{});
  // A NaN in this list would fail the comparison even if read back correctly, as NaN never equals
  // itself.
  const std::vector<double> xs = {1.0, -0.5, INFINITY, 5e-324};
  EXPECT_EQ(decode<std::vector<double>>(encode(xs)), xs);
  // Each inner list carries its own count, so the empty one still takes 8 bytes and the whole is 8
  // + 24 + 8 + 16 = 56.
  const std::vector<std::vector<std::int64_t>> nested = {{1, 2}, {}, {-3}};
  EXPECT_EQ(decode<std::vector<std::vector<std::int64_t>>>(encode(nested)), nested);
}

}  // namespace
