// Hypothesis tests through the public headers: a chi-squared test of die
// rolls, the three t tests of two small samples, ranks with ties, and the
// forms of a test outcome.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tabulon/json.hpp"
#include "tabulon/test/chi_squared.hpp"
#include "tabulon/test/internal.hpp"
#include "tabulon/test/student_t.hpp"
#include "tabulon/test/types.hpp"
#include "tabulon/text.hpp"

namespace {

using tabulon::test::types::PositionTest;
using tabulon::test::types::TestResult;

// Anything but Significant prints as NotSignificant, so a further enumerator would need its own
// branch.
const char* verdict(TestResult r) {
  return r == TestResult::Significant ? "Significant" : "NotSignificant";
}

template <class D>
void report(const char* name, const tabulon::test::types::Test<D>& t) {
  const auto at5 = tabulon::test::types::isSignificant(tabulon::types::mkPValue(0.05), t);
  std::printf("%-8s statistic %.17g  p %.6g  at 0.05: %s\n", name, t.testStatistics(),
              t.testSignificance().pValue(), verdict(at5));
}

}  // namespace

int main() {
  namespace chi = tabulon::test::chi_squared;
  namespace st = tabulon::test::student_t;

  // 120 rolls of a die, 20 expected per face.
  const std::vector<chi::Count> rolls{{25, 20.0}, {17, 20.0}, {15, 20.0},
                                      {23, 20.0}, {24, 20.0}, {16, 20.0}};
  // The squared deviations from 20 are 25, 9, 25, 9, 16 and 16, so the statistic is 100 / 20 = 5.
  const auto die = chi::chi2test(0, rolls);
  report("die", *die);
  std::printf("         degrees of freedom %lld\n",
              static_cast<long long>(die->testDistribution().chiSquaredNDF()));

  const std::vector<double> a{5.1, 4.9, 5.6, 5.8, 6.0, 5.4};
  const std::vector<double> b{4.8, 4.7, 5.0, 5.3, 4.6, 5.1};
  report("pooled", *st::studentTTest(PositionTest::AGreater, a, b));
  // With equal sample sizes the pooled and Welch statistics agree up to rounding. The degrees of
  // freedom differ, and Welch's are generally fractional, hence the floating-point format below.
  const auto welch = st::welchTTest(PositionTest::SamplesDiffer, a, b);
  report("welch", *welch);
  std::printf("         degrees of freedom %.17g\n", welch->testDistribution().studentTndf());
  std::vector<std::pair<double, double>> pairs;
  // Pairs form by position, so b must be at least as long as a. The differences average 3.3 / 6 =
  // 0.55.
  for (std::size_t i = 0; i < a.size(); ++i) pairs.emplace_back(a[i], b[i]);
  report("paired", *st::pairedTTest(PositionTest::AGreater, pairs));

  std::printf("ranks   ");
  const std::vector<double> digits{3, 1, 4, 1, 5, 9, 2, 6, 5};
  // Ties share the mean of the ranks they span: the two 1s cover ranks 1 and 2 and get 1.5, the
  // two 5s cover 6 and 7 and get 6.5.
  for (double r : tabulon::test::internal::rankUnsorted(digits)) std::printf(" %g", r);
  std::printf("\n");

  const tabulon::test::types::Test<tabulon::test::types::Unit> t(tabulon::types::mkPValue(0.05),
                                                                 2.5, {});
  std::printf("text     %s\n", tabulon::text::show(t).c_str());
  std::printf("json     %s\n", tabulon::json::toJson(t).dump().c_str());
}
