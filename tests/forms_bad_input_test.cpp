// Every reader answers any input with a value or a failure: random bytes,
// truncated and corrupted encodings, wrong JSON kinds and garbage text never
// make one throw or crash (the sanitizer build checks the memory side).
#include <bit>         // std::bit_cast
#include <cmath>       // NAN, INFINITY
#include <cstdint>     // std::uint8_t
#include <cstdlib>     // std::getenv
#include <filesystem>  // std::filesystem
#include <fstream>     // std::ifstream
#include <iterator>    // std::istreambuf_iterator
#include <limits>      // std::numeric_limits
#include <random>      // std::mt19937_64
#include <string>      // std::string
#include <vector>      // std::vector

#include "fuzz/fuzz_checks.hpp"
#include "fuzz/fuzz_types.hpp"
#include "test_util.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tabulon::json::Json;
using tabulon::quantile::ContParam;
using tabulon::sample::powers::Powers;

using tabulon::fuzz::Types;
using Readable = tabulon::fuzz::All;
using TextReadable = tabulon::fuzz::Text;

// Decodes b as each type in Ts, one after another, by a fold over the comma operator. The Types
// argument only carries the pack. The lambda is called on the spot because a fold takes
// expressions, while the gtest macros expand to statements.
template <class... Ts>
void decode_all(Types<Ts...>, const Bytes& b) {
  (
      [&] {
        EXPECT_NO_THROW({
          const auto r = tabulon::binary::decode<Ts>(b);
          if (!r) {
            // A failure may not claim more bytes than it was given, as a reader would that moves
            // on before it checks the length.
            EXPECT_LE(r.error().consumed, b.size());
          }
        });
      }(),
      ...);
}

template <class... Ts>
void from_json_all(Types<Ts...>, const Json& j) {
  ([&] { EXPECT_NO_THROW((void)tabulon::json::fromJson<Ts>(j)); }(), ...);
}

template <class... Ts>
void read_all(Types<Ts...>, const std::string& t) {
  ([&] { EXPECT_NO_THROW((void)tabulon::text::read<Ts>(t)); }(), ...);
}

// Joins encodings of lists, distributions and nested records into one byte string without
// separators. binary_readers decodes its prefixes as every Readable type, so the cost grows with
// about the square of the length: keep additions small.
Bytes valid_encodings() {
  Bytes all;
  auto add = [&](const Bytes& b) { all.insert(all.end(), b.begin(), b.end()); };
  add(tabulon::binary::encode(std::vector<double>{1.0, -0.05, 5e-324, INFINITY, NAN}));
  add(tabulon::binary::encode(tabulon::sample::powers::powers(3, std::vector<double>{1, 2})));
  add(tabulon::binary::encode(std::vector<ContParam>{tabulon::quantile::hazen}));
  add(tabulon::binary::encode(tabulon::sample::kernel_density::simple::Points({2.0, -0.5})));
  namespace d = tabulon::distribution;
  add(tabulon::binary::encode(d::normal::normalDistr(-1.5, 0.5)));
  add(tabulon::binary::encode(d::binomial::binomial(10, 0.25)));
  add(tabulon::binary::encode(
      d::transform::LinearTransform(1.0, 2.0, d::student_t::studentT(3.0))));
  add(tabulon::binary::encode(
      tabulon::types::Estimate<tabulon::types::NormalErr>(2.0, tabulon::types::NormalErr(0.5))));
  add(tabulon::binary::encode(tabulon::resampling::Bootstrap(-1.5, std::vector<double>{1.0, 2.0})));
  namespace tt = tabulon::test::types;
  add(tabulon::binary::encode(tt::Test<d::chi_squared::ChiSquared>(
      tabulon::types::mkPValue(0.05), -2.5, d::chi_squared::chiSquared(3))));
  add(tabulon::binary::encode(std::vector{tt::PositionTest::BGreater, tt::PositionTest::AGreater}));
  add(tabulon::binary::encode(std::vector{tt::TestResult::Significant}));
  return all;
}

TEST(forms_bad_input, binary_readers) {
  // std::mt19937_64 gives the same sequence for the same seed on every platform, so a failing
  // input comes back. Adding or removing a draw shifts the inputs after it.
  std::mt19937_64 gen(1);
  const Bytes valid = valid_encodings();
  // Every prefix, and every prefix with one byte changed.
  for (std::size_t n = 0; n <= valid.size(); ++n) {
    Bytes b(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n));
    decode_all(Readable{}, b);
    // The empty prefix has no byte to change, and gen() % 0 would be undefined.
    if (n > 0) {
      // The right side of an assignment is evaluated first, so the first draw gives the new byte
      // and the second its position.
      b[gen() % n] = static_cast<std::uint8_t>(gen());
      decode_all(Readable{}, b);
    }
  }
  // Random bytes, biased towards the bytes that encodings start with.
  const std::uint8_t likely[] = {0x00, 0x01, 0xFF, 0x7F, 0x80, 0x07, 0x02};
  for (int i = 0; i < 3000; ++i) {
    Bytes b(gen() % 64);
    // About half of the bytes come from the table. The 7 is its number of entries; change both
    // together.
    for (auto& x : b) x = gen() % 2 ? likely[gen() % 7] : static_cast<std::uint8_t>(gen());
    decode_all(Readable{}, b);
  }
  // Counts that promise more than the input holds: huge, negative, extreme.
  for (std::int64_t count :
       {std::int64_t{-1}, std::int64_t{1} << 59, std::int64_t{1} << 62,
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    // An encoded std::int64_t has the form of a list's length prefix, so this reads as a list that
    // claims count elements but holds one double. Multiplying such a count by an element size can
    // overflow: 2^62 * 4 is 0 modulo 2^64.
    Bytes b = tabulon::binary::encode(count);
    const Bytes one = tabulon::binary::encode(1.0);
    b.insert(b.end(), one.begin(), one.end());
    decode_all(Readable{}, b);
    // Here a failure is required, not just the absence of an exception. A negative count must fail
    // too and not pass for an empty list.
    EXPECT_FALSE(tabulon::binary::decode<std::vector<double>>(b));
  }
}

// Builds a random tree by recursion: cases 0 to 5 are scalars, 6 is an array and 7 an object.
// Containers are drawn only at depths 0 to 3, so a value at depth 4 is a leaf and the recursion
// ends.
Json random_json(std::mt19937_64& gen, int depth) {
  switch (gen() % (depth > 3 ? 6 : 8)) {
    case 0:
      return nullptr;
    case 1:
      return gen() % 2 == 0;
    case 2:
      return static_cast<std::int64_t>(gen());
    case 3:
      return std::bit_cast<double>(gen());  // NaN and ∞ included
    case 4:
      // Eighths from -125 to 124.875, which a double holds exactly: a draw of 1004 gives 4 / 8 =
      // 0.5. The cast to signed must come before the subtraction, since an unsigned 3 - 1000 would
      // wrap to a huge number.
      return static_cast<double>(static_cast<std::int64_t>(gen() % 2000) - 1000) / 8;
    case 5: {
      const char* strings[] = {"NaN", "Infinity", "-Infinity",   "",
                               "1.0", "x",        "Significant", "AGreater"};
      return strings[gen() % std::size(strings)];
    }
    case 6: {
      Json a = Json::array();
      for (std::uint64_t i = gen() % 4; i > 0; --i) a.push_back(random_json(gen, depth + 1));
      return a;
    }
    default: {
      Json o = Json::object();
      const char* keys[] = {"fromPoints",
                            "alpha",
                            "x",
                            "0",
                            "mean",
                            "stdDev",
                            "estPoint",
                            "estError",
                            "normalError",
                            "linTransDistr",
                            "studentTndf",
                            "testSignificance",
                            "testStatistics",
                            "testDistribution",
                            "chiSquaredNDF",
                            "fromResample",
                            "fullSample",
                            "resamples"};
      for (std::uint64_t i = gen() % 4; i > 0; --i) {
        // A key drawn twice overwrites its earlier value, so an object can end up with fewer
        // members than the 0 to 3 drawn.
        o[keys[gen() % std::size(keys)]] = random_json(gen, depth + 1);
      }
      return o;
    }
  }
}

TEST(forms_bad_input, json_readers) {
  std::mt19937_64 gen(2);
  for (int i = 0; i < 5000; ++i) from_json_all(Readable{}, random_json(gen, 0));
  // 18446744073709551615 is 2^64 - 1, beyond std::int64_t; random_json makes signed integers only.
  for (const char* text : {"[1, 2]", "[[1, 2], [3]]", "[18446744073709551615, -1]",
                           "[[1.5, \"NaN\"]]", "[5.5]", "{}"}) {
    from_json_all(Readable{}, Json::parse(text));
  }
}

TEST(forms_bad_input, text_readers) {
  std::mt19937_64 gen(3);
  // 1e999 is beyond the largest double, 9223372036854775808 is 2^63, one past the largest
  // std::int64_t, and \xff is a byte that never occurs in UTF-8.
  const char* pieces[] = {"(",
                          ")",
                          "[",
                          "]",
                          ",",
                          " ",
                          "-",
                          "1.0",
                          "5",
                          "1e999",
                          "NaN",
                          "Infinity",
                          "Powers",
                          "ContParam",
                          "True",
                          "x",
                          "=",
                          "{",
                          "}",
                          "\"",
                          "\xff",
                          "9223372036854775808",
                          "0.5e-3",
                          "--",
                          "normalDistr",
                          "binomial",
                          "mkPValue",
                          "Estimate",
                          "estPoint",
                          "LinearTransform",
                          "studentT",
                          "Resample",
                          "fromResample",
                          "Bootstrap",
                          "fullSample",
                          "resamples",
                          "Points",
                          "fromPoints"};
  // Joins 0 to 11 pieces with no separator but the space piece itself, so tokens also run
  // together, as in 1.0NaN.
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    for (std::uint64_t n = gen() % 12; n > 0; --n) t += pieces[gen() % std::size(pieces)];
    read_all(TextReadable{}, t);
  }
  // Random bytes, and the written forms cut short.
  for (int i = 0; i < 2000; ++i) {
    std::string t(gen() % 32, ' ');
    for (char& c : t) c = static_cast<char>(gen());
    read_all(TextReadable{}, t);
  }
  const std::string written =
      tabulon::text::show(std::vector<Powers>{Powers({1.0, -2.5}), Powers({})});
  for (std::size_t n = 0; n <= written.size(); ++n) read_all(TextReadable{}, written.substr(0, n));
}

// Every input kept in the fuzz corpora (the seeds, and each input that ever
// broke a reader) passes the fuzz targets' checks here as well, so that the
// g++ and sanitizer builds hold them too. ctest names the corpus directory.
TEST(forms_bad_input, fuzz_corpus) {
  const char* root = std::getenv("TABULON_FUZZ_CORPUS");
  if (root == nullptr) GTEST_SKIP() << "TABULON_FUZZ_CORPUS is not set (ctest sets it)";
  using Check = std::string (*)(std::span<const std::uint8_t>);
  const std::pair<const char*, Check> forms[] = {{"binary", tabulon::fuzz::check_binary},
                                                 {"json", tabulon::fuzz::check_json},
                                                 {"text", tabulon::fuzz::check_text}};
  // A check returns an empty string when the input passes. A missing subdirectory makes
  // directory_iterator throw, which fails the test.
  for (const auto& [form, check] : forms) {
    int replayed = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(root) / form)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const Bytes b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_EQ("", check(b)) << entry.path();
      ++replayed;
    }
    // An empty directory would run no check at all and still pass, so each form needs at least one
    // input.
    EXPECT_GT(replayed, 0) << form;
  }
}

}  // namespace
