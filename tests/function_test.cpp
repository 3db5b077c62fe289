/*
 * Exercises the helpers of tabulon::function on small inputs with known answers, chiefly through
 * tables of rows whose SCOPED_TRACE tells which row failed. Results that may hold NaN or signed
 * zeros go through expect_same_bits or EXPECT_BITS, because == never matches NaN and takes 0.0 and
 * -0.0 as equal. The long-sample test has no table: it compares minMax with a plain loop written
 * in the test.
 */
#include "tabulon/function.hpp"

#include <cmath>
#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "test_util.hpp"

namespace {

namespace fn = tabulon::function;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The size check must be an ASSERT, since the loop indexes both vectors by the expected size. It
// returns from this helper only; the calling test goes on.
void expect_same_bits(const std::vector<double>& expected, const std::vector<double>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_BITS(expected[i], actual[i]);
  }
}

TEST(Sort, AscendingCopyWithNaNsLastAndInputUntouched) {
  struct Row {
    const char* name;
    std::vector<double> xs, sorted;
  };
  const Row rows[] = {
      {"empty", {}, {}},
      {"one", {nan}, {nan}},
      {"numbers", {3, -1, 2, -inf, inf, 0.5}, {-inf, -1, 0.5, 2, 3, inf}},
      {"nans", {nan, 2, nan, -5, 1}, {-5, 1, 2, nan, nan}},
      {"all nan", {nan, nan, nan}, {nan, nan, nan}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Copied before the calls, so that a sort working in place would show as a difference.
    const std::vector<double> before = r.xs;
    expect_same_bits(r.sorted, fn::sort(r.xs));
    expect_same_bits(before, r.xs);
    expect_same_bits(r.sorted, fn::gsort(r.xs));
    expect_same_bits(r.sorted, fn::sort(std::deque<double>(r.xs.begin(), r.xs.end())));
  }
}

TEST(GSort, SortsAnyWeaklyOrderedType) {
  EXPECT_EQ(fn::gsort(std::vector<int>{3, 1, 2, 1}), (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(fn::gsort(std::deque<std::string>{"pear", "apple", "fig"}),
            (std::vector<std::string>{"apple", "fig", "pear"}));
  // Floats with NaN take their weak order: a valid sort, numbers ascending.
  const auto fs = fn::gsort(std::vector<float>{2.0f, std::nanf(""), -1.0f, 0.5f});
  // Compared one by one, because a vector comparison would fail on the NaN at the end even when
  // the order is right.
  EXPECT_EQ(fs[0], -1.0f);
  EXPECT_EQ(fs[1], 0.5f);
  EXPECT_EQ(fs[2], 2.0f);
  EXPECT_TRUE(std::isnan(fs[3]));
}

// A comparison that may answer "unordered" is not a strict weak order and is
// rejected at compile time; one that answers a weak or strong order sorts.
template <class Cmp>
concept SortableBy = requires(Cmp c, std::vector<double> v) { fn::sortBy(c, v); };
static_assert(!SortableBy<decltype([](double a, double b) { return a <=> b; })>);
static_assert(SortableBy<decltype([](double a, double b) { return std::weak_order(a, b); })>);

TEST(SortBy, SortsByTheGivenComparison) {
  // Swapping the operands reverses the order: for 1 and 3 it evaluates 3 <=> 1, which is greater,
  // so 1 goes after 3.
  const auto descending = [](int a, int b) { return b <=> a; };
  EXPECT_EQ(fn::sortBy(descending, std::vector<int>{1, 3, 2}), (std::vector<int>{3, 2, 1}));
  using P = std::pair<int, char>;
  const auto by_second = [](const P& a, const P& b) { return a.second <=> b.second; };
  EXPECT_EQ(fn::sortBy(by_second, std::vector<P>{{1, 'c'}, {2, 'a'}, {3, 'b'}}),
            (std::vector<P>{{2, 'a'}, {3, 'b'}, {1, 'c'}}));
  EXPECT_TRUE(fn::sortBy(descending, std::vector<int>{}).empty());
}

TEST(PartialSort, SmallestFirstAscending) {
  // Five numbers and one NaN: a count of 5 stops just before the NaN, 6 takes in everything and
  // 100 exceeds the size.
  const std::vector<double> xs{5, nan, 3, 9, 1, 7};
  struct Row {
    std::int64_t k;
    std::vector<double> head;
  };
  const Row rows[] = {
      {0, {}},
      {-4, {}},  // a negative count sorts nothing
      {2, {1, 3}},
      {5, {1, 3, 5, 7, 9}},
      {6, {1, 3, 5, 7, 9, nan}},
      {100, {1, 3, 5, 7, 9, nan}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.k);
    // A braced list needs one element type, so this also compiles only if the vector and the deque
    // give the same result type.
    for (const auto& got : {fn::partialSort(r.k, xs),
                            fn::partialSort(r.k, std::deque<double>(xs.begin(), xs.end()))}) {
      // Must stop the test on a mismatch, as the next line forms an iterator up to the head's
      // length.
      ASSERT_EQ(got.size(), xs.size());
      expect_same_bits(r.head, std::vector<double>(got.begin(), got.begin() + std::ssize(r.head)));
      // The same elements as the input, in whatever order.
      expect_same_bits(fn::sort(xs), fn::sort(got));
    }
  }
  const auto ints = fn::partialSort(2, std::vector<int>{4, 2, 8, 1});
  EXPECT_EQ(ints[0], 1);
  EXPECT_EQ(ints[1], 2);
}

TEST(Indices, CountAndPairWithElements) {
  EXPECT_EQ(fn::indices(std::vector<std::string>{"a", "b", "c"}),
            (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_TRUE(fn::indices(std::vector<int>{}).empty());
  using P = std::pair<std::int64_t, char>;
  EXPECT_EQ(fn::indexed(std::deque<char>{'x', 'y'}), (std::vector<P>{{0, 'x'}, {1, 'y'}}));
  EXPECT_TRUE(fn::indexed(std::vector<char>{}).empty());
}

TEST(MinMax, NaNRulesOfTheExactTests) {
  struct Row {
    const char* name;
    std::vector<double> xs;
    double lo, hi;
  };
  // The minimum restarts after a NaN while the maximum skips it. For {3, nan, 2, 5} the minimum
  // goes 3, nan, 2 and stays 2; the maximum goes 3, 3, 3, 5.
  const Row rows[] = {
      {"empty", {}, inf, -inf},
      {"numbers", {2, -3, 7, 0}, -3, 7},
      {"only nan", {nan}, nan, -inf},
      {"nan inside", {1, nan, 2}, 2, 2},
      {"smallest after last nan", {3, nan, 2, 5}, 2, 5},
      {"nan last", {1, 4, nan}, nan, 4},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto [lo, hi] = fn::minMax(r.xs);
    EXPECT_BITS(r.lo, lo);
    EXPECT_BITS(r.hi, hi);
    // The wrappers refer to the elements of r.xs, so this range holds no doubles of its own and
    // must still give the same bits.
    const std::vector<std::reference_wrapper<const double>> refs(r.xs.begin(), r.xs.end());
    const auto [rlo, rhi] = fn::minMax(refs);
    EXPECT_BITS(r.lo, rlo);
    EXPECT_BITS(r.hi, rhi);
  }
}

// Long samples take the wide loop; every element position relative to the
// lanes must give the ordered loop's answer, including which of two equal
// zeros wins (the first for the minimum, the last for the maximum), NaN and
// infinities anywhere.
TEST(MinMax, LongSamplesMatchTheOrderedLoop) {
  const auto ordered = [](const std::vector<double>& xs) {
    double lo = inf;
    double hi = -inf;
    for (const double x : xs) {
      // Negated on purpose: a NaN x is taken, and a NaN lo gives way to whatever follows. Writing
      // x < lo would do neither. Equal values keep the earlier one.
      if (!(lo <= x)) lo = x;
      // False for a NaN x, which is therefore skipped; true for equal values, so the later one is
      // taken.
      if (hi <= x) hi = x;
    }
    return std::pair{lo, hi};
  };
  std::vector<std::vector<double>> cases;
  for (std::size_t n : {8u, 9u, 17u, 31u}) {
    std::vector<double> base(n);
    // As 7 and 11 share no factor, any 11 neighbours are distinct values from -5 to 5. Index 7
    // gives 49 % 11 - 5 = 0, so each length has a zero for the signed zeros below to tie with.
    for (std::size_t i = 0; i < n; ++i) base[i] = static_cast<double>((i * 7) % 11) - 5.0;
    cases.push_back(base);
    for (std::size_t at = 0; at < n; ++at) {
      for (const double special : {nan, inf, -inf, 0.0, -0.0, 1e300, -1e300}) {
        auto v = base;
        v[at] = special;
        cases.push_back(v);
      }
    }
    std::vector<double> zeros(n, 0.0);
    for (std::size_t at = 0; at < n; ++at) {
      auto v = zeros;
      v[at] = -0.0;
      cases.push_back(v);
      // Flips every sign, leaving a single 0.0 among -0.0.
      for (double& x : v) x = -x;
      cases.push_back(v);
    }
  }
  for (const auto& xs : cases) {
    const auto [lo, hi] = fn::minMax(xs);
    const auto [elo, ehi] = ordered(xs);
    EXPECT_BITS(elo, lo);
    EXPECT_BITS(ehi, hi);
  }
}

TEST(NextHighestPowerOfTwo, PowersAndNonPositiveInputs) {
  struct Row {
    std::int64_t n, expected;
  };
  // The largest power of two an int64_t can hold, hence the largest input here with an answer.
  constexpr std::int64_t p62 = std::int64_t{1} << 62;
  const Row rows[] = {
      {1, 1},     {2, 2}, {3, 4},  {5, 8},  {1024, 1024},   {1025, 2048}, {p62 - 1, p62},
      {p62, p62}, {0, 0}, {-7, 0}, {-1, 0}, {INT64_MIN, 0},  // n − 1 would overflow in signed
                                                             // arithmetic
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n);
    EXPECT_EQ(fn::nextHighestPowerOfTwo(r.n), r.expected);
  }
  static_assert(fn::nextHighestPowerOfTwo(17) == 32);
}

TEST(Square, OneMultiplication) {
  EXPECT_BITS(0.010000000000000002, fn::square(0.1));  // 0.1 · 0.1 rounded once
  // The exact square, 1e400, is beyond the range of double and rounds to infinity.
  EXPECT_BITS(inf, fn::square(-1e200));
  static_assert(fn::square(-3.0) == 9.0);
}

TEST(UnsafeModify, UpdatesOneElement) {
  std::vector<double> v{1, 2, 3};
  fn::unsafeModify(v, 1, [](double x) { return x * 10; });
  EXPECT_EQ(v, (std::vector<double>{1, 20, 3}));
}

#ifndef NDEBUG
// Built only without NDEBUG, which turns assert into nothing. Index 3 is the first past the end.
TEST(UnsafeModifyDeathTest, AssertsItsIndexInDebugBuilds) {
  std::vector<double> v{1, 2, 3};
  const auto id = [](double x) { return x; };
  EXPECT_DEATH(fn::unsafeModify(v, 3, id), "index out of range");
  EXPECT_DEATH(fn::unsafeModify(v, -1, id), "index out of range");
}
#endif

TEST(ForLoops, RunForwardAndBackward) {
  std::vector<std::int64_t> seen;
  const auto record = [&seen](std::int64_t i) { seen.push_back(i); };
  // Equal bounds make an empty range; both loops share one recorder, so a single check covers
  // them.
  fn::for_(3, 3, record);
  fn::rfor(3, 3, record);
  EXPECT_TRUE(seen.empty());
  fn::for_(-1, 2, record);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{-1, 0, 1}));
  seen.clear();
  // Here the upper bound comes first and is excluded, while the lower one is visited: 3, 0 gives
  // 2, 1, 0.
  fn::rfor(3, 0, record);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{2, 1, 0}));
}

}  // namespace
