/*
 * Runs two-sample t tests with pooled or separate variances, and a paired test on differences.
 * Each reduces its input to a statistic t and degrees of freedom, then passes both to one helper
 * that adds the p-value and the distribution. Fewer than two values or pairs give an empty result.
 */
#include "tabulon/test/student_t.hpp"

#include <cmath>  // std::sqrt, std::fabs

namespace tabulon::test::student_t {
namespace {

using distribution::student_t::studentT;
using types::PositionTest;

StudentTTest outcome(PositionTest test, double t, double ndf) {
  const auto p = significance(test, t, ndf);
  return StudentTTest(p, t, studentT(ndf));
}

}  // namespace

tabulon::types::PValue<double> significance(PositionTest test, double t, double ndf) {
  const auto d = studentT(ndf);
  double p = 0.0;
  switch (test) {
    case PositionTest::SamplesDiffer:
      // Symmetry lets the lower tail at −|t| stand for both tails; t = 0 gives 2 · 0.5 = 1.
      p = 2.0 * d.cumulative(-std::fabs(t));
      break;
    case PositionTest::AGreater:
      // The upper tail, read as the lower tail at −t, so a tiny p is not lost to cancellation in 1
      // − cumulative(t).
      p = d.cumulative(-t);
      break;
    case PositionTest::BGreater:
      p = d.cumulative(t);
      break;
  }
  return tabulon::types::mkPValue(p);
}

std::optional<StudentTTest> studentTTest(PositionTest test, Sample a, Sample b) {
  if (a.size() < 2 || b.size() < 2) return std::nullopt;
  const auto na = static_cast<double>(a.size());
  const auto nb = static_cast<double>(b.size());
  const double ndf = na + nb - 2.0;
  const double va = sample::varianceUnbiased(a);
  const double vb = sample::varianceUnbiased(b);
  // Variances are weighted by size less one: sizes 3 and 5 weigh 2/6 and 4/6.
  const double sp2 = ((na - 1.0) * va + (nb - 1.0) * vb) / ndf;
  const double t = (sample::mean(a) - sample::mean(b)) / std::sqrt(sp2 * (1.0 / na + 1.0 / nb));
  return outcome(test, t, ndf);
}

std::optional<StudentTTest> welchTTest(PositionTest test, Sample a, Sample b) {
  if (a.size() < 2 || b.size() < 2) return std::nullopt;
  const auto na = static_cast<double>(a.size());
  const auto nb = static_cast<double>(b.size());
  const double va = sample::varianceUnbiased(a);
  const double vb = sample::varianceUnbiased(b);
  const double g = va / na + vb / nb;
  // Welch–Satterthwaite degrees of freedom, generally fractional; sizes of 2 with variances 4 give
  // 16 / (4 + 4) = 2.
  const double ndf = g * g / (va * va / (na * na * (na - 1.0)) + vb * vb / (nb * nb * (nb - 1.0)));
  const double t = (sample::mean(a) - sample::mean(b)) / std::sqrt(g);
  return outcome(test, t, ndf);
}

std::optional<StudentTTest> pairedTTest(PositionTest test,
                                        std::span<const std::pair<double, double>> pairs) {
  if (pairs.size() < 2) return std::nullopt;
  const auto n = static_cast<double>(pairs.size());
  // Both plain sums run in pair order in one pass; no buffer of differences
  // is needed for the same additions.
  double s = 0.0;
  double q = 0.0;
  for (const auto& [x, y] : pairs) {
    const double d = x - y;
    s += d;
    q += d * d;
  }
  // Equals mean difference over its standard error: differences 1, 2, 3 give 6 / √((42 − 36) / 2)
  // ≈ 3.46.
  const double t = s / std::sqrt((n * q - s * s) / (n - 1.0));
  return outcome(test, t, n - 1.0);
}

}  // namespace tabulon::test::student_t
