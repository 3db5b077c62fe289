// Association within paired data and within one series: Pearson, Spearman
// and Kendall coefficients, a correlation matrix between rows, and the
// autocorrelation with its approximate 95 % bands.
#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "tabulon/autocorrelation.hpp"
#include "tabulon/correlation.hpp"
#include "tabulon/correlation/kendall.hpp"
#include "tabulon/matrix.hpp"

int main() {
  namespace c = tabulon::correlation;
  // Hours of study and exam marks of eight students.
  const std::vector<std::pair<double, double>> marks{{2, 51}, {3, 58}, {5, 60}, {1, 45},
                                                     {4, 62}, {6, 70}, {3, 55}, {7, 66}};

  std::printf("pearson   %.17g\n", c::pearson(marks));
  std::printf("spearman  %.17g\n", c::spearman(marks));
  std::printf("kendall   %.17g\n", c::kendall::kendall(marks));

  tabulon::Matrix rows(3, 5);
  rows << 1, 2, 3, 4, 5,  //
      2, 4, 5, 4, 5,      //
      9, 7, 6, 2, 1;
  const tabulon::Matrix p = c::pearsonMatByRow(rows);
  std::printf("pearsonMatByRow\n");
  for (Eigen::Index i = 0; i < p.rows(); ++i) {
    std::printf("  %9.6f %9.6f %9.6f\n", p(i, 0), p(i, 1), p(i, 2));
  }

  const std::vector<double> series{1.2, 0.8, 1.9, 2.4, 1.1, 0.3, 0.9, 1.7, 2.2, 1.5};
  const auto [r, lower, upper] = tabulon::autocorrelation::autocorrelation(series);
  std::printf("lag  autocorrelation  band\n");
  for (std::size_t k = 0; k < 4; ++k) {
    std::printf("%3zu  %15.6f  [%.6f, %.6f]\n", k, r[k], lower[k], upper[k]);
  }
}
