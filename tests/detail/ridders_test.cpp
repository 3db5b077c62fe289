/*
 * Checks the Ridders root search at two levels. Most cases go through `search`, which pulls steps
 * from the iteration and hands each to `matchRoot` until one yields a verdict; others call `next`
 * or `matchRoot` directly to pin down a single step. The iteration is stateful, so each `next`
 * call continues from the bracket the previous one left.
 */
#include "detail/ridders.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "test_util.hpp"

namespace {

namespace sf = tabulon::detail::special;
using Kind = sf::Root::Kind;

// Walks the steps as the density estimate does: at most `limit` steps, the
// first verdict wins.
template <class F>
std::optional<sf::Root> search(double lo, double hi, F f, double tol, int limit = 100) {
  auto steps = sf::riddersIterations(lo, hi, f);
  for (int i = 0; i < limit; ++i) {
    const auto step = steps.next();
    // An empty result means either that the sequence ended or that `limit` ran out with no
    // verdict, so callers assert on the optional before reading it.
    if (!step) return std::nullopt;
    if (auto verdict = sf::matchRoot({tol}, *step)) return verdict;
  }
  return std::nullopt;
}

TEST(Ridders, FindsRootsWithinTheTolerance) {
  struct Row {
    const char* name;
    double (*f)(double);
    double lo, hi, root;
  };
  const Row rows[] = {
      {"x² − 2", [](double x) { return x * x - 2.0; }, 0.0, 2.0, 1.4142135623730951},
      {"decreasing", [](double x) { return 0.5 - x; }, 0.0, 1.0, 0.5},
      {"exp(x) − 3", [](double x) { return std::exp(x) - 3.0; }, -1.0, 4.0, 1.0986122886681098},
      {"steep near 0", [](double x) { return std::tanh(1e6 * (x - 1e-3)); }, 0.0, 0.1, 1e-3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const auto v = search(r.lo, r.hi, r.f, 1e-14);
    ASSERT_TRUE(v);
    ASSERT_EQ(Kind::Found, v->kind);
    EXPECT_NEAR(r.root, v->x, 1e-14);
  }
}

TEST(Ridders, BracketAtLeastHalvesEachStep) {
  // The first step only brackets [0, 0.1]; every later one keeps at most half.
  auto steps = sf::riddersIterations(0.0, 0.1, [](double t) { return std::exp(40.0 * t) - 1.5; });
  auto s = steps.next();
  ASSERT_TRUE(s);
  EXPECT_EQ(0.1, s->err);
  int count = 1;
  while (s->err > 1e-14) {
    const double before = s->err;
    s = steps.next();
    ASSERT_TRUE(s);
    // A step of another kind carries a verdict, so the halving bound no longer applies and it is
    // not counted.
    if (s->kind != sf::RiddersStep::Kind::Bracket) break;
    // The slight excess over 0.5 leaves room for rounding in the bracket's ends.
    EXPECT_LE(s->err, before * 0.5000001);
    ++count;
  }
  // Going from 0.1 to 1e-14 is a factor of 1e13, about 2^43.2, so 44 halvings suffice; with the
  // first step that makes 45.
  EXPECT_LE(count, 45);
}

TEST(Ridders, Verdicts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // No sign change on the bracket.
  auto v = search(0.0, 1.0, [](double x) { return x + 1.0; }, 1e-14);
  ASSERT_TRUE(v);
  EXPECT_EQ(Kind::NotBracketed, v->kind);
  // A NaN at an end, or inside.
  v = search(0.0, 1.0, [nan](double x) { return x == 0.0 ? nan : x; }, 1e-14);
  ASSERT_TRUE(v);
  EXPECT_EQ(Kind::SearchFailed, v->kind);
  v = search(0.0, 1.0, [nan](double x) { return x > 0.2 && x < 0.8 ? nan : x - 0.5; }, 1e-14);
  ASSERT_TRUE(v);
  // The ends give -0.5 and 0.5, a valid sign change, so the failure comes from a NaN met inside.
  EXPECT_EQ(Kind::SearchFailed, v->kind);
  // An end that is a root.
  v = search(0.0, 1.0, [](double x) { return x; }, 1e-14);
  ASSERT_TRUE(v);
  EXPECT_EQ(Kind::Found, v->kind);
  EXPECT_EQ(0.0, v->x);
  // A tolerance below what doubles can resolve ends in no progress.
  v = search(1.0, 2.0, [](double x) { return x - 1.5000000000000002; }, 0.0, 2000);
  ASSERT_TRUE(v);
  // With a tolerance of 0 either Found or SearchFailed will do; the ends differ in sign, which
  // rules out only NotBracketed.
  EXPECT_NE(Kind::NotBracketed, v->kind);
}

TEST(Ridders, SequenceEndsAfterAVerdictStep) {
  auto steps = sf::riddersIterations(0.0, 1.0, [](double x) { return x + 1.0; });
  const auto first = steps.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(sf::RiddersStep::Kind::NotBracketed, first->kind);
  EXPECT_FALSE(steps.next());
}

TEST(Ridders, MatchRootWaitsForTheTolerance) {
  const sf::RiddersStep wide{sf::RiddersStep::Kind::Bracket, 0.25, 1e-3};
  EXPECT_FALSE(sf::matchRoot({1e-14}, wide));
  // An error equal to the tolerance is already accepted.
  const auto v = sf::matchRoot({1e-3}, wide);
  ASSERT_TRUE(v);
  EXPECT_EQ(0.25, v->x);
}

}  // namespace
