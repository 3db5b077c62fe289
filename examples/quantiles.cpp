// Quantiles of a sample by the continuous sample method, with two of the
// named parameter sets.
#include <cstdio>
#include <vector>

#include "tabulon/quantile.hpp"

int main() {
  namespace q = tabulon::quantile;
  const std::vector<double> xs{2.5, 3.1, 4.7, 1.9, 3.3, 5.2, 2.8, 3.9, 4.1, 3.0, 6.4, 2.2};
  std::printf("median (s)              %.17g\n", q::median(q::s, xs));
  std::printf("median (medianUnbiased) %.17g\n", q::median(q::medianUnbiased, xs));
  std::printf("first quartile (s)      %.17g\n", q::quantile(q::s, 1, 4, xs));
  std::printf("midspread (s)           %.17g\n", q::midspread(q::s, 4, xs));
  std::printf("mad (s)                 %.17g\n", q::mad(q::s, xs));
}
