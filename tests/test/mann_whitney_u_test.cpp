#include "tabulon/test/mann_whitney_u.hpp"

#include <gtest/gtest.h>

#include <malloc.h>        // mallinfo2
#include <sys/resource.h>  // setrlimit, RLIMIT_AS
#include <unistd.h>        // sysconf

#include <atomic>     // std::atomic
#include <cmath>      // std::nan
#include <cstdint>    // std::int64_t
#include <cstdio>     // std::fopen, std::fscanf
#include <cstdlib>    // std::malloc, std::free, std::_Exit
#include <limits>     // std::numeric_limits
#include <new>        // std::bad_alloc
#include <optional>   // std::optional, std::nullopt
#include <span>       // std::span
#include <stdexcept>  // std::length_error, std::out_of_range
#include <string>     // std::string
#include <thread>     // std::thread
#include <utility>    // std::pair
#include <vector>     // std::vector

#include "tabulon/error.hpp"
#include "test_util.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define TABULON_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TABULON_TEST_ASAN 1
#endif
#endif

namespace {
// The number of allocations that still succeed before one fails; negative:
// none fails. Set only while a single thread runs.
std::atomic<std::int64_t> allocations_before_failure{-1};
}  // namespace

// This program's allocations, with one failure on request. Out of line, so
// that the compiler does not pair a new expression with the free inside.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (allocations_before_failure.load() >= 0 && allocations_before_failure.fetch_sub(1) == 0) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace mw = tabulon::test::mann_whitney_u;
using tabulon::test::types::PositionTest;
using tabulon::test::types::TestResult;
using tabulon::types::mkPValue;
using V = std::vector<double>;
using Sizes = std::pair<std::int64_t, std::int64_t>;

struct Critical {
  Sizes sizes;
  double p;
  std::optional<std::int64_t> u;
};

// R 4.2: qwilcox(p, m, n) − 1, the largest u with P(U ≤ u) < p.
const Critical critical_values[] = {
    {{5, 5}, 0.05, 4},
    {{5, 5}, 0.025, 2},
    {{4, 6}, 0.05, 3},
    {{6, 4}, 0.05, 3},
    {{10, 10}, 0.05, 27},
    {{10, 10}, 0.025, 23},
    {{20, 20}, 0.05, 138},
    {{20, 20}, 0.025, 127},
    {{20, 20}, 0.01, 114},
    {{12, 15}, 0.05, 55},
    {{12, 15}, 0.01, 42},
    {{20, 13}, 0.025, 76},
    {{17, 17}, 0.01, 77},
    {{2, 19}, 0.01, 1},
    {{3, 7}, 0.01, 0},
    {{1, 20}, 0.05, 0},
    {{3, 3}, 0.05, std::nullopt},  // C(6, 3)·0.05 = 1 is not above 1
    {{2, 2}, 0.05, std::nullopt},
    {{0, 5}, 0.05, std::nullopt},
    {{7, 9}, 0.0, std::nullopt}};

// Runs first, on a table no other test has filled yet: threads asking for
// mixed sizes at once grow the shared table together and all get the
// answers of a lone caller.
TEST(MannWhitneyU, CriticalValuesFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i, &wrong] {
      const std::size_t rows = std::size(critical_values);
      for (std::size_t r = 0; r < 3 * rows; ++r) {
        const Critical& c = critical_values[(r * 7 + static_cast<std::size_t>(i) * 5) % rows];
        if (mw::mannWhitneyUCriticalValue(c.sizes, mkPValue(c.p)) != c.u) ++wrong[i];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(MannWhitneyU, CriticalValues) {
  for (const Critical& c : critical_values) {
    SCOPED_TRACE(testing::Message() << c.sizes.first << ", " << c.sizes.second << " at " << c.p);
    EXPECT_EQ(mw::mannWhitneyUCriticalValue(c.sizes, mkPValue(c.p)), c.u);
  }
  // At p = 0 no count is below C(m + n, n)·0, at once, though C(2000, 1000)
  // passes the doubles.
  EXPECT_EQ(mw::mannWhitneyUCriticalValue({1000, 1000}, mkPValue(0.0)), std::nullopt);
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  EXPECT_THROW(mw::mannWhitneyUCriticalValue({big, 1}, mkPValue(0.05)), std::length_error);
  EXPECT_THROW(
      mw::mannWhitneyUCriticalValue({std::int64_t{1} << 32, std::int64_t{1} << 32}, mkPValue(0.05)),
      std::length_error);
  // ⌊u/2⌋ + 1 arrangements of a group of 2 have U = u: 484 have U ≤ 42 and
  // 506 have U ≤ 43, about C(10^9 + 2, 2)·10^-15 ≈ 500 between them.
  EXPECT_EQ(mw::mannWhitneyUCriticalValue({2, 1'000'000'000}, mkPValue(1e-15)), 42);
}

// Any sizes get their critical value, in time and memory that follow the
// answer u*: groups of one and two from closed forms, larger ones from exact
// counts up to u* + 1 (python: the cumulative coefficients of the Gaussian
// binomial [m + n choose k]_q in integers, compared with t = C(m + n, n)·p
// formed in doubles as the library forms it; in each row t lies at least
// 1.6e-6, relatively, from the two counts that decide, far beyond what the
// table's sums of doubles round, so they decide the same).
const Critical large_critical_values[] = {
    {{1, 3'000'000}, 0.05, 149999},
    {{3'000'000, 1}, 0.05, 149999},
    {{2, 250'000}, 0.05, 79055},
    {{3, 150'000}, 0.05, 100412},
    {{4, 100'000}, 0.05, 104661},
    {{5, 1000}, 0.01, 1032},
    {{7, 300}, 0.05, 666},
    {{12, 400}, 0.025, 1605},
    {{25, 60}, 0.05, 578},
    {{50, 80}, 0.001, 1359},
    {{100, 150}, 0.05, 6577},
    {{60, 3000}, 0.05, 78851},
    {{9, 20'000}, 1e-6, 17851},
    // python: the first u with u + 1 ≥ t in doubles, where u + 1 rounds to u.
    {{1, 4'000'000'000'000'000'000}, 0.5, 1999999999999999871},
    // python: the table's sums for a group of two, each a chain of additions
    // (u − r + 1 for r = ⌈u/2⌉ … u, onto C(⌈u/2⌉ + 1, 2)) that rounds past
    // 2^53; the exact counts would give 316227764.
    {{2, 1'000'000'000}, 0.05, 316227763},
};

// Where C(m + n, n) passes the doubles (or `choose`'s products do, as for
// C(1026, 513) ≈ 2^1021), t = C·p is formed with an exponent of its own, C
// by the products of `choose`, and the exact counts decide (python: the
// cumulative coefficients of the Gaussian binomial in integers, compared
// with that t as an exact rational).
const Critical scaled_critical_values[] = {
    {{513, 513}, 1e-250, 2893},
    {{500, 600}, 1e-250, 5201},
    {{2000, 300}, 1e-300, 6270},
    {{300, 2000}, 1e-300, 6270},
};

// At p = 1 the critical value is m·n − 1 at every size: P(U ≤ u) < 1 for
// every u below m·n, though the table's sums of doubles can reach
// C(m + n, n) below the top.
const Critical top_critical_values[] = {
    {{37, 37}, 1.0, 1368}, {{40, 40}, 1.0, 1599},
    {{23, 39}, 1.0, 896},  {{21, 42}, 1.0, 881},
    {{30, 30}, 1.0, 899},  {{22, 38}, 1.0, 835},
    {{60, 42}, 1.0, 2519}, {{60, 46}, 1.0, 2759},
    {{60, 47}, 1.0, 2819}, {{3, 1'000'000}, 1.0, 2'999'999},
};

// Where t lies between a count and the table's sum of doubles for it, the
// exact counts and the table decide differently; the table decides. Python:
// the table's rules in doubles; the exact counts' answer in the comment.
const Critical tied_critical_values[] = {
    {{30, 30}, 0.98143747003552473, 589},     // 590
    {{28, 35}, 0.74308694000642939, 537},     // 536
    {{40, 40}, 0.00010374893067011112, 421},  // 422
    {{40, 40}, 0.0053444309237091316, 536},   // 535
    {{36, 40}, 0.00031845040760887988, 397},  // 396
    {{6, 2000}, 0.18817208059771862, 4721},   // 4722
    {{2000, 6}, 0.21903859603720402, 4877},   // 4878
    // A group of two: the chain of sums for u = 250,000,000 is above the
    // exact count, and t between them.
    {{2, 150'000'000}, 0.9444444436676909, 249999999},  // 250000000
};

// Near p = 1 t = C(m + n, n)·p rounded, and the table's sums near C, lie
// within their rounding of the level C·(1 − p) from C, and the exact counts
// against the exact C·p decide (python: the null frequencies of U by the
// recurrence f(i, j) = f(i − 1, j) shifted by j + f(i, j − 1) in integers,
// checked against closed forms for groups of one and two, with C·p and
// C·(1 − p) as fractions; u* the largest u below m·n whose count is below
// C·p, through C − F(u) = F(m·n − 1 − u)). C(24 + 55, 24) rounds (by
// `choose`'s products) 25,476 above C, so t at 1 − 2^-53 lies above every
// count below C: m·n − 1 = 1319 would be P(U ≤ u*) = 1 − 1/C > p.
const double one_less = 1.0 - 0x1p-53;
const Critical near_one_critical_values[] = {
    {{5, 5}, one_less, 24},
    {{5, 5}, 1.0 - 1e-9, 24},
    {{4, 9}, 1.0 - 1e-9, 35},
    {{20, 20}, one_less, 399},
    {{20, 20}, 1.0 - 1e-12, 399},
    {{20, 20}, 1.0 - 1e-9, 389},
    {{24, 55}, one_less, 1292},
    {{55, 24}, one_less, 1292},
    {{24, 55}, 1.0 - 0x1p-52, 1289},
    {{24, 55}, 1.0 - 3 * 0x1p-53, 1287},
    {{24, 55}, 1.0 - 0x1p-50, 1282},
    {{24, 55}, 1.0 - 0x1p-43, 1254},
    {{24, 55}, 1.0 - 1e-12, 1238},
    {{24, 55}, 1.0 - 1e-9, 1174},
    {{30, 30}, one_less, 894},
    {{30, 30}, 1.0 - 1e-12, 862},
    {{30, 30}, 1.0 - 1e-9, 818},
    {{40, 40}, one_less, 1535},
    {{40, 40}, 1.0 - 1e-12, 1460},
    {{40, 40}, 1.0 - 1e-9, 1381},
    {{60, 70}, one_less, 3715},
    {{60, 70}, 1.0 - 1e-12, 3519},
    {{60, 70}, 1.0 - 1e-9, 3332},
    {{3, 200}, one_less, 599},
    {{3, 200}, 1.0 - 1e-9, 599},
    {{1, 1'000'000}, one_less, 999999},
    {{1, std::int64_t{1} << 60}, one_less, 1152921504606846847},
    {{2, 1'000'000'000}, one_less, 1999999986},
    {{2, 1'000'000'000}, 1.0 - 1e-12, 1999998586},
    {{2, 1'000'000'000}, 1.0 - 1e-9, 1999955279},
    {{2, std::int64_t{1} << 40}, one_less, 2199023239168},
    {{2, std::int64_t{1} << 40}, 1.0 - 1e-12, 2199021700625},
    {{2, std::int64_t{1} << 40}, 1.0 - 1e-9, 2198974083898},
};

TEST(MannWhitneyU, CriticalValuesOfAnySize) {
  for (const auto& table : {std::span<const Critical>(large_critical_values),
                            std::span<const Critical>(scaled_critical_values),
                            std::span<const Critical>(top_critical_values),
                            std::span<const Critical>(near_one_critical_values),
                            std::span<const Critical>(tied_critical_values)}) {
    for (const Critical& c : table) {
      SCOPED_TRACE(testing::Message() << c.sizes.first << ", " << c.sizes.second << " at " << c.p);
      EXPECT_EQ(mw::mannWhitneyUCriticalValue(c.sizes, mkPValue(c.p)), c.u);
    }
  }
}

// Threads asking at once for sizes past the exact path, each at several
// levels, share the leads of the exact counts that the first call for a
// size keeps, and get the answers of a lone caller (python, as above: the
// cumulative coefficients of the Gaussian binomial in integers).
TEST(MannWhitneyU, KeptCountsFromManyThreadsAtOnce) {
  const Critical rows[] = {
      {{100, 150}, 0.01, 6198}, {{100, 150}, 0.1, 6781},    {{100, 150}, 0.5, 7499},
      {{60, 70}, 0.05, 1747},   {{60, 70}, 0.001, 1442},    {{60, 70}, 0.3, 1986},
      {{70, 60}, 0.05, 1747},   {{513, 513}, 1e-250, 2893},
  };
  std::vector<std::thread> threads;
  std::vector<int> wrong(6, 0);
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([i, &rows, &wrong] {
      const std::size_t n = std::size(rows);
      for (std::size_t r = 0; r < 3 * n; ++r) {
        const Critical& c = rows[(r * 5 + static_cast<std::size_t>(i) * 3) % n];
        if (mw::mannWhitneyUCriticalValue(c.sizes, mkPValue(c.p)) != c.u) ++wrong[i];
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(6, 0));
}

// Sizes whose counts no machine's memory could hold raise std::bad_alloc at
// once, naming the sizes, before the min(m, n) products of C(m + n, n).
TEST(MannWhitneyU, CriticalValueBeyondMemory) {
  const Sizes sizes[] = {{1'000'000, 1'000'000},
                         {1'000'000'000, 1'000'000'000},
                         {std::int64_t{1} << 31, std::int64_t{1} << 31},
                         {3'000'000'000, 1'000'000'000}};
  for (const auto& [m, n] : sizes) {
    for (const double p : {0.05, 1e-300, 0.999, one_less}) {
      std::string what;
      try {
        mw::mannWhitneyUCriticalValue({m, n}, mkPValue(p));
      } catch (const std::bad_alloc& e) {
        what = e.what();
      }
      const std::string head = "Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes (" +
                               std::to_string(m) + ", " + std::to_string(n) + "): the counts need ";
      const std::string tail = " GB, more than the machine's memory";
      ASSERT_GT(what.size(), head.size() + tail.size()) << what;
      EXPECT_EQ(what.substr(0, head.size()), head);
      EXPECT_EQ(what.substr(what.size() - tail.size()), tail);
    }
  }
}

TEST(MannWhitneyU, CountTable) {
  const double entry[] = {1,   2,   4,   7,   12,  19,  28,  39,  53,  69,  87,  106, 126,
                          146, 165, 183, 199, 213, 224, 233, 240, 245, 248, 250, 251, 252};
  for (std::int64_t u = 0; u < 26; ++u) EXPECT_EQ(mw::alookup(10, 5, u), entry[u]) << u;
  for (std::int64_t u : {26, 27, 1000}) EXPECT_EQ(mw::alookup(10, 5, u), 252.0);
  EXPECT_EQ(mw::alookup(2, 1, 0), 1.0);
  EXPECT_EQ(mw::alookup(2, 1, 1), 2.0);
  EXPECT_EQ(mw::alookup(2, 1, 5), 2.0);
  // python: the counts of the 40-choose-20 arrangements, at the middle and end.
  EXPECT_EQ(mw::alookup(40, 20, 200), 69658563081.0);
  EXPECT_EQ(mw::alookup(40, 20, 400), 137846528820.0);
  // python: exact counts rounded to doubles, which the sums of doubles also
  // give, except at (120, 100, 1000): there the recursion's own roundings
  // leave it 2 ulp above the exact 0x1.90668de67a5a0p+73, and the table
  // keeps the recursion's value.
  struct Count {
    std::int64_t N, k, u;
    double f;
  };
  const Count counts[] = {
      {100, 50, 1250, 0x1.46e3d8f791622p+95},   // the middle of (100, 50)
      {120, 100, 1000, 0x1.90668de67a5a2p+73},  // more in the group than out
      {250, 125, 7000, 0x1.0147a43b5da64p+242},
      {250, 3, 200, 234073},
      {600, 590, 50, 493971},
      {2000, 1000, 100, 1642992568},  // the partitions of 0 … 100
      // A group of two beside 2·10^8: exact below 2^53; past it the
      // table's chain of sums, 3.6e-8 above the exact 10000000200000001 at
      // the middle.
      {200'000'002, 2, 123'456'789, 3810394811004420},
      {200'000'002, 2, 200'000'000, 0x1.1c3793e805cb8p+53},
      {200'000'002, 2, 399'999'000, 0x1.1c3793c57f45ep+54},
      // u + 1 in doubles (python), u rounding down to a multiple of 512.
      {4'000'000'000'000'000'001, 1, 3'999'999'999'999'999'000, 0x1.bc16d674ec7fep+61},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(testing::Message() << c.N << ", " << c.k << ", " << c.u);
    EXPECT_BITS(c.f, mw::alookup(c.N, c.k, c.u));
  }
  EXPECT_THROW(mw::alookup(1, 1, 0), std::out_of_range);
  EXPECT_THROW(mw::alookup(5, 5, 0), std::out_of_range);
  EXPECT_THROW(mw::alookup(5, 0, 0), std::out_of_range);
  EXPECT_THROW(mw::alookup(5, 2, -1), std::out_of_range);
  EXPECT_THROW(mw::alookup(std::int64_t{1} << 40, std::int64_t{1} << 39, 0), std::length_error);
  // Sums of doubles that no machine's memory could hold raise
  // std::bad_alloc at once, rather than being granted address space that
  // the process would be killed for using.
  EXPECT_THROW(mw::alookup(2'000'000'000, 1'000'000'000, 1'000'000'000), std::bad_alloc);
}

// Calls f with each of its allocations failing in turn, from the first on,
// until it runs through; `between` runs after each failure. Returns the
// number of failures.
template <class F, class G>
int fail_each_allocation(F f, G between) {
  for (std::int64_t before = 0;; ++before) {
    allocations_before_failure = before;
    bool failed = false;
    try {
      f();
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    allocations_before_failure = -1;
    if (!failed) return static_cast<int>(before);
    between();
  }
}

// An allocation that fails while the count table grows raises
// std::bad_alloc and leaves the table as it was: no later read meets a
// half-built entry, and the call, with each of its allocations failing in
// turn, ends with the right counts. Both a new entry, beside its two
// neighbours in the recursion, and the lengthening of a kept one.
TEST(MannWhitneyU, FailedAllocationLeavesTheTableAsItWas) {
  // python: exact counts of (50, 20) and of its two neighbours, all below 2^53.
  constexpr double at10 = 139, at150 = 59238189404, at400 = 46048373311665;
  EXPECT_EQ(mw::alookup(49, 20, 150), 54606563313.0);
  EXPECT_EQ(mw::alookup(49, 19, 150), 47201788700.0);
  double got = 0;
  EXPECT_GT(fail_each_allocation([&] { got = mw::alookup(50, 20, 150); }, [] {}), 0);
  EXPECT_EQ(got, at150);
  EXPECT_EQ(mw::alookup(50, 20, 10), at10);
  EXPECT_GT(fail_each_allocation([&] { got = mw::alookup(50, 20, 400); },
                                 [&] {
                                   EXPECT_EQ(mw::alookup(50, 20, 10), at10);
                                   EXPECT_EQ(mw::alookup(50, 20, 150), at150);
                                 }),
            0);
  EXPECT_EQ(got, at400);
  // R 4.2: qwilcox(0.05, 20, 30) − 1, from the same entry.
  EXPECT_EQ(mw::mannWhitneyUCriticalValue({20, 30}, mkPValue(0.05)), 216);
}

#ifndef TABULON_TEST_ASAN
std::size_t address_space() {
  unsigned long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}
#endif

// The critical values of (200, 200) at 0.05 (about 18,700 counts of an
// entry of C(400, 200) arrangements) and of lopsided sizes, and a short
// prefix of (2000, 1000), are formed within 400 MB of address space beyond
// what the process holds, and what the table keeps afterwards stays within
// its stated bound (2^20 counts beside those of the exact path). In a child
// process, whose address space is limited.
TEST(MannWhitneyU, LargeSizesWithinBoundedMemory) {
#ifdef TABULON_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#else
  const auto child = [] {
    const rlimit limit{address_space() + (std::size_t{400} << 20),
                       address_space() + (std::size_t{400} << 20)};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
    const std::size_t before = heap_in_use();
    try {
      // R 4.2: qwilcox(0.05, 200, 200) − 1; python's exact counts agree.
      if (mw::mannWhitneyUCriticalValue({200, 200}, mkPValue(0.05)) != 18097) std::_Exit(1);
      if (mw::alookup(2000, 1000, 100) != 1642992568.0) std::_Exit(1);
      for (const Critical& c : std::span(large_critical_values).first(4)) {
        if (mw::mannWhitneyUCriticalValue(c.sizes, mkPValue(c.p)) != c.u) std::_Exit(1);
      }
    } catch (const std::bad_alloc&) {
      std::_Exit(2);
    }
    std::_Exit(heap_in_use() - before <= (std::size_t{9} << 20) ? 0 : 3);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
#endif
}

TEST(MannWhitneyU, RankSumsAndU) {
  using P = std::pair<double, double>;
  EXPECT_EQ(mw::wilcoxonRankSums(V{1, 2, 3}, V{4, 5, 6}), (P{6, 15}));
  EXPECT_EQ(mw::mannWhitneyU(V{1, 2, 3}, V{4, 5, 6}), (P{0, 9}));
  // The three 2s share rank 3.
  EXPECT_EQ(mw::wilcoxonRankSums(V{1, 2, 2, 3}, V{2, 4}), (P{12, 9}));
  EXPECT_EQ(mw::mannWhitneyU(V{1, 2, 2, 3}, V{2, 4}), (P{2, 6}));
  EXPECT_EQ(mw::wilcoxonRankSums(V{}, V{}), (P{0, 0}));
  EXPECT_EQ(mw::wilcoxonRankSums(V{}, V{5, 7}), (P{0, 3}));
  // Any ordered element type.
  EXPECT_EQ(mw::wilcoxonRankSums(std::vector<int>{1, 2, 2, 3}, std::vector<int>{2, 4}), (P{12, 9}));
  EXPECT_THROW_MSG(mw::wilcoxonRankSums(V{1, std::nan("")}, V{2}), tabulon::Error,
                   "Tabulon.Test.Internal.rank: value not equal to itself");
  EXPECT_THROW_MSG(
      mw::mannWhitneyUtest(PositionTest::SamplesDiffer, mkPValue(0.05), V{1}, V{std::nan(""), 2}),
      tabulon::Error, "Tabulon.Test.Internal.rank: value not equal to itself");
}

TEST(MannWhitneyU, Verdicts) {
  struct Row {
    V a, b;
    PositionTest alt;
    std::optional<TestResult> verdict;
  };
  V low, high;
  for (int i = 1; i <= 21; ++i) {
    low.push_back(i);
    high.push_back(i + 21);
  }
  const V a{1, 2, 3, 5, 7}, b{4, 6, 8, 9, 10}, a0{1, 2, 3, 4, 5}, b0{6, 7, 8, 9, 10};
  constexpr auto S = TestResult::Significant;
  constexpr auto N = TestResult::NotSignificant;
  const Row rows[] = {
      // (UA, UB) = (3, 22); the two-sided critical value at 0.025 is 2.
      {a, b, PositionTest::BGreater, S},
      {a, b, PositionTest::AGreater, N},
      {a, b, PositionTest::SamplesDiffer, N},
      {a0, b0, PositionTest::SamplesDiffer, S},
      {a0, b0, PositionTest::BGreater, S},
      {a0, b0, PositionTest::AGreater, N},
      // Normal path: UA = 0, z ≈ 5.5468.
      {low, high, PositionTest::SamplesDiffer, S},
      {low, high, PositionTest::BGreater, S},
      {low, high, PositionTest::AGreater, N},
      // Empty samples: no verdict beside at most 20 values, NotSignificant beside 21.
      {V{}, a, PositionTest::SamplesDiffer, std::nullopt},
      {V{}, low, PositionTest::SamplesDiffer, N},
      {low, V{}, PositionTest::AGreater, N},
      {V{}, low, PositionTest::BGreater, N},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << r.a.size() << " " << r.b.size() << " " << static_cast<int>(r.alt));
    EXPECT_EQ(mw::mannWhitneyUtest(r.alt, mkPValue(0.05), r.a, r.b), r.verdict);
  }
  // On the normal path p = 0 never rejects; p = 1 rejects one-sided for any finite z.
  for (PositionTest alt :
       {PositionTest::SamplesDiffer, PositionTest::AGreater, PositionTest::BGreater}) {
    EXPECT_EQ(mw::mannWhitneyUtest(alt, mkPValue(0.0), low, high), N);
  }
  EXPECT_EQ(mw::mannWhitneyUtest(PositionTest::AGreater, mkPValue(1.0), low, high), S);
  // (20, 20) takes the exact path, (21, 5) and (5, 21) the normal one.
  EXPECT_EQ(
      mw::mannWhitneyUSignificant(PositionTest::BGreater, {20, 20}, mkPValue(0.05), {138, 262}), S);
  EXPECT_EQ(
      mw::mannWhitneyUSignificant(PositionTest::BGreater, {20, 20}, mkPValue(0.05), {139, 261}), N);
  EXPECT_EQ(
      mw::mannWhitneyUSignificant(PositionTest::BGreater, {21, 5}, mkPValue(1e-300), {0, 105}), N);
  EXPECT_EQ(mw::mannWhitneyUSignificant(PositionTest::BGreater, {5, 21}, mkPValue(0.05), {0, 105}),
            S);
}

}  // namespace
