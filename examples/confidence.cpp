// Confidence levels, p-values and interval estimates for counts.
#include <cstdio>

#include "tabulon/confidence_int.hpp"
#include "tabulon/types.hpp"

int main() {
  namespace t = tabulon::types;
  namespace ci = tabulon::confidence_int;
  std::printf("cl95 confidence     %.17g\n", t::cl95.confidenceLevel());
  std::printf("3 sigma two-sided   %.17g\n", t::nSigma(3.0).significanceLevel());
  std::printf("p-value             %.17g\n", t::mkPValue(0.01).pValue());

  // 7 successes in 40 trials, exact (Clopper–Pearson) interval at 95 %.
  const auto p = ci::binomialCI(t::cl95, 40, 7);
  std::printf("proportion          %.17g\n", p.estPoint());
  std::printf("  down to           %.17g\n", p.estPoint() - p.estError().confIntLDX());
  std::printf("  up to             %.17g\n", p.estPoint() + p.estError().confIntUDX());

  // A Poisson count of 12 with its normal approximation.
  const auto r = ci::poissonNormalCI(12);
  std::printf("rate                %.17g +- %.17g\n", r.estPoint(), r.estError().normalError());
}
