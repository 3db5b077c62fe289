// Sums a sample with and without compensation.
#include <cstdio>
#include <vector>

#include "tabulon/detail/kbn.hpp"

int main() {
  const std::vector<double> xs{1.0, 1e100, 1.0, -1e100};
  tabulon::detail::KBNSum s;
  double plain = 0.0;
  for (double x : xs) {
    s.add(x);
    plain += x;
  }
  std::printf("compensated sum: %g\nplain sum: %g\n", s.total(), plain);
}
