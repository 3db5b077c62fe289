// Kolmogorov–Smirnov: does a sample look standard normal, and do two samples
// come from one distribution?
#include <cstdio>
#include <vector>

#include "tabulon/distribution/normal.hpp"
#include "tabulon/test/kolmogorov_smirnov.hpp"

int main() {
  namespace ks = tabulon::test::kolmogorov_smirnov;
  const std::vector<double> xs{-0.62, 1.31, 0.08, -1.54, 0.47, 2.05, -0.19, 0.93, -0.88, 0.35};
  const std::vector<double> ys{1.2, 2.7, 1.9, 3.4, 2.2, 0.8, 2.9, 3.1};

  // One sample against N(0, 1): D and the exact p-value for n = 10.
  const auto& normal = tabulon::distribution::normal::standard();
  if (const auto t = ks::kolmogorovSmirnovTest(normal, xs)) {
    std::printf("one-sample  D = %.10g  p = %.10g\n", t->testStatistics(),
                t->testSignificance().pValue());
  }

  // Two samples: the statistic reported is the scaled z, not D.
  std::printf("two-sample  D = %.10g\n", ks::kolmogorovSmirnov2D(xs, ys));
  if (const auto t = ks::kolmogorovSmirnovTest2(xs, ys)) {
    std::printf("two-sample  z = %.10g  p = %.10g\n", t->testStatistics(),
                t->testSignificance().pValue());
  }

  // The distribution of D itself: P(D_n < d).
  for (const double d : {0.1, 0.2, 0.3, 0.4}) {
    std::printf("P(D_10 < %.1f) = %.10g\n", d, ks::kolmogorovSmirnovProbability(10, d));
  }

  // An empty sample has no test.
  const std::vector<double> none;
  std::printf("empty sample tested: %s\n",
              ks::kolmogorovSmirnovTest2(none, ys).has_value() ? "yes" : "no");
}
