// The rank tests: Mann–Whitney U of two small samples (an exact critical
// value from the shared count table), the Wilcoxon signed-rank test of paired
// measurements, and the Kruskal–Wallis test of three groups.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "tabulon/test/kruskal_wallis.hpp"
#include "tabulon/test/mann_whitney_u.hpp"
#include "tabulon/test/wilcoxon_t.hpp"

namespace {

using tabulon::test::types::PositionTest;
using tabulon::test::types::TestResult;

// The empty case must be tested before the dereference; it keeps a test that reached no decision
// apart from NotSignificant.
const char* verdict(std::optional<TestResult> r) {
  if (!r) return "no verdict";
  return *r == TestResult::Significant ? "Significant" : "NotSignificant";
}

}  // namespace

int main() {
  namespace mw = tabulon::test::mann_whitney_u;
  namespace wt = tabulon::test::wilcoxon_t;
  namespace kw = tabulon::test::kruskal_wallis;
  const auto p = tabulon::types::mkPValue(0.05);

  const std::vector<double> a{1, 2, 3, 5, 7};
  const std::vector<double> b{4, 6, 8, 9, 10};
  // The pooled values are 1 to 10, so each value is its own rank: the sums are 18 and 37. Taking
  // off 5 * 6 / 2 = 15 leaves U values of 3 and 22, which add up to 5 * 5.
  const auto [ra, rb] = mw::wilcoxonRankSums(a, b);
  const auto [ua, ub] = mw::mannWhitneyU(a, b);
  std::printf("rank sums %g %g, U %g %g\n", ra, rb, ua, ub);
  for (std::int64_t u = 0; u <= 4; ++u) {
    std::printf("F(10, 5, %lld) = %g\n", static_cast<long long>(u), mw::alookup(10, 5, u));
  }
  // Of the 252 ways to pick 5 ranks from 10, 12 give U <= 4 (0.048) and 19 give U <= 5 (0.075), so
  // 4 is the one-sided limit at 0.05.
  std::printf("critical value (5, 5) at 0.05: %lld\n",
              static_cast<long long>(*mw::mannWhitneyUCriticalValue({5, 5}, p)));
  std::printf("B greater:      %s\n",
              verdict(mw::mannWhitneyUtest(PositionTest::BGreater, p, a, b)));
  // U <= 3 has probability 7 / 252 = 0.028 on one side but 0.056 on both, so the same data can
  // pass the one-sided test and miss this one.
  std::printf("samples differ: %s\n",
              verdict(mw::mannWhitneyUtest(PositionTest::SamplesDiffer, p, a, b)));

  // Before and after a treatment.
  const std::vector<std::pair<double, double>> pairs{{125, 110}, {115, 122}, {130, 125}, {140, 120},
                                                     {140, 140}, {115, 124}, {140, 123}, {125, 137},
                                                     {140, 135}, {135, 145}};
  // The pair (140, 140) has difference 0 and no sign, which leaves nine ranks. The two differences
  // of 5 share rank 1.5, and the rank sums have sizes 27 and 18, together 45.
  const auto ranks = wt::wilcoxonMatchedPairSignedRank(pairs);
  std::printf("signed ranks n %lld, T+ %g, T- %g\n", static_cast<long long>(std::get<0>(ranks)),
              std::get<1>(ranks), std::get<2>(ranks));
  const auto t = wt::wilcoxonMatchedPairTest(PositionTest::SamplesDiffer, pairs);
  std::printf("signed-rank test: statistic %g, p %.17g\n", t.testStatistics(),
              t.testSignificance().pValue());
  std::printf("verdict at 0.05:  %s\n",
              verdict(wt::wilcoxonMatchedPairSignificant(PositionTest::SamplesDiffer, p, ranks)));

  const std::vector<std::vector<double>> groups{
      {2.9, 3.0, 2.5, 2.6, 3.2}, {3.8, 2.7, 4.0, 2.4, 4.1}, {2.8, 3.4, 3.7, 2.2, 2.0}};
  // The groups' rank sums are 36, 51 and 33, which gives H = 12 / (15 * 16) * 4986 / 5 - 3 * 16 =
  // 1.86.
  const auto k = kw::kruskalWallisTest(groups);
  std::printf("Kruskal-Wallis: H %.17g, p %.17g\n", k->testStatistics(),
              k->testSignificance().pValue());
}
