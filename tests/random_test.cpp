#include "tabulon/random.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "scripted_gen.hpp"

namespace {

using tabulon::random::Gen;
using tabulon::random::initialize;
using tabulon::random::uniformR;
using tabulon::random::UniformRange;
using tabulon::testing::ScriptedGen;

std::array<std::uint32_t, 256> counting_seed() {
  std::array<std::uint32_t, 256> s{};
  for (std::uint32_t i = 0; i < 256; ++i) s[i] = i;
  return s;
}

// i·2654435761 + 12345 mod 2^32: a seed without the regularity of 0, 1, 2, …
std::array<std::uint32_t, 256> mixed_seed() {
  std::array<std::uint32_t, 256> s{};
  for (std::uint32_t i = 0; i < 256; ++i) s[i] = i * 2654435761u + 12345u;
  return s;
}

TEST(gen, seeding_sets_index_255_and_carry_362436) {
  const auto seed = mixed_seed();
  const Gen g = initialize(seed);
  const auto w = g.words();
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(w[i], seed[i]);
  EXPECT_EQ(w[256], 255u);
  EXPECT_EQ(w[257], 362436u);
}

TEST(gen, first_steps_of_a_counting_seed) {
  // The first step reads table word 0 (= 0) with the carry 362436, so it
  // yields the carry; then 1·m, 2·m, and 3·m = 2^32 + 325980182 wraps with
  // the carry 1 added. Exact integer arithmetic (python).
  Gen g = initialize(counting_seed());
  const std::uint32_t expected[] = {362436u, 1540315826u, 3080631652u, 325980183u};
  for (std::uint32_t x : expected) EXPECT_EQ(g.uniformWord32(), x);
  EXPECT_EQ(g.words()[256], 3u);
  EXPECT_EQ(g.words()[257], 1u);
  EXPECT_EQ(g.words()[3], 325980183u);
}

TEST(gen, low_half_plus_carry_wrapping_below_the_carry_adds_one_to_both) {
  // q = 16, c = 1124750558: t = 16·1540315826 + c = 6·2^32 − 2, so c' = 5 and
  // the low half 2^32 − 2 plus 5 wraps to 3 < 5: the step yields 4, carry 6.
  std::array<std::uint32_t, Gen::stateSize> w{};
  w[7] = 16;
  w[256] = 6;
  w[257] = 1124750558u;
  Gen g(w);
  EXPECT_EQ(g.uniformWord32(), 4u);
  EXPECT_EQ(g.words()[7], 4u);
  EXPECT_EQ(g.words()[256], 7u);
  EXPECT_EQ(g.words()[257], 6u);
}

TEST(gen, index_wraps_and_only_its_low_8_bits_count) {
  std::array<std::uint32_t, Gen::stateSize> w{};
  w[0] = 1;
  w[256] = 0xFFFFFFFFu;  // (2^32 − 1 + 1) mod 256 = 0
  Gen a(w);
  w[256] = 0x1FFu;  // low byte 255 as well
  Gen b(w);
  EXPECT_EQ(a.uniformWord32(), 1540315826u);
  EXPECT_EQ(b.uniformWord32(), 1540315826u);
  EXPECT_EQ(a, b);
}

TEST(gen, word64_is_two_steps_first_high) {
  Gen g = initialize(mixed_seed());
  Gen h = g;
  const std::uint64_t hi = h.uniformWord32();
  const std::uint64_t lo = h.uniformWord32();
  EXPECT_EQ(g.uniformWord64(), (hi << 32) | lo);
  EXPECT_EQ(g, h);
  // Python reference of the step, from the mixed seed.
  Gen k = initialize(mixed_seed());
  const std::uint64_t expected[] = {5922843401243617909u, 5299229516524216289u,
                                    2150216585823779482u};
  for (std::uint64_t x : expected) EXPECT_EQ(k.uniformWord64(), x);
}

TEST(gen, state_after_1000_steps) {
  // Python reference of the step.
  Gen g = initialize(mixed_seed());
  for (int i = 0; i < 1000; ++i) g.uniformWord32();
  const auto w = g.words();
  EXPECT_EQ(w[0], 643213790u);
  EXPECT_EQ(w[1], 1395885704u);
  EXPECT_EQ(w[2], 3112008161u);
  EXPECT_EQ(w[3], 2215512753u);
  EXPECT_EQ(w[256], 231u);
  EXPECT_EQ(w[257], 832102649u);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 256; ++i) sum += w[i];
  EXPECT_EQ(sum, 3148937610u);
}

TEST(uniform_r, draws_from_a_fresh_generator) {
  // uniformR(0, 9) on the counting seed: the words (362436·2^32 + m), … in
  // buckets of (2^64 − 1) div 10. Python reference.
  Gen g = initialize(counting_seed());
  for (std::int64_t x : {0, 7, 4, 1, 8}) EXPECT_EQ(uniformR(0, 9, g), x);
  Gen h = initialize(mixed_seed());
  for (std::int64_t x : {-2, -2, -4, 1, -1, 4, 2, -3}) EXPECT_EQ(uniformR(5, -5, h), x);
  EXPECT_EQ(h.words()[256], 15u);
  EXPECT_EQ(h.words()[257], 416674956u);
}

TEST(uniform_r, buckets_and_redraws) {
  constexpr std::uint64_t top = UINT64_MAX;
  struct Row {
    const char* what;
    std::int64_t lo, hi;
    std::vector<std::uint64_t> words;
    std::int64_t expected;
    std::size_t draws;
  };
  const Row rows[] = {
      // n = 4: buckets 2^62 − 1, limit 2^64 − 4; the index is x div buckets,
      // not the top two bits.
      {"n=4, word 2^62 - 1", 0, 3, {(1ULL << 62) - 1}, 1, 1},
      {"n=4, word 2^62 - 2", 0, 3, {(1ULL << 62) - 2}, 0, 1},
      {"n=4, top four words redrawn", 0, 3, {top, top - 1, top - 2, top - 3, top - 4}, 3, 5},
      // n = 3: limit 2^64 − 1, only the largest word is redrawn.
      {"n=3, largest redrawn", 10, 12, {top, top - 1}, 12, 2},
      {"n=3, word 0", 10, 12, {0}, 10, 1},
      // n = 1: buckets 2^64 − 1; only 2^64 − 1 is redrawn.
      {"n=1", 5, 5, {top, top - 1}, 5, 2},
      // Bounds in either order.
      {"reversed bounds", 3, 0, {(1ULL << 62) - 1}, 1, 1},
      // The whole range: one word read as signed.
      {"whole range", INT64_MIN, INT64_MAX, {top}, -1, 1},
      {"whole range reversed", INT64_MAX, INT64_MIN, {1ULL << 63}, INT64_MIN, 1},
      // A range wider than 2^63 wraps back into [a, b].
      {"wide range", -2, INT64_MAX, {top, (1ULL << 63) + 1}, INT64_MAX, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ScriptedGen g(row.words);
    EXPECT_EQ(uniformR(row.lo, row.hi, g), row.expected);
    EXPECT_EQ(g.draws64(), row.draws);
    EXPECT_EQ(g.draws32(), 0u);
  }
}

TEST(uniform_r, range_object_draws_as_uniform_r) {
  Gen a = initialize(mixed_seed());
  Gen b = a;
  const UniformRange pick(-7, 1000);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(pick(a), uniformR(-7, 1000, b));
  EXPECT_EQ(a, b);
}

}  // namespace
