// Summaries of a small fixed sample through the public headers.
#include <cstddef>
#include <cstdio>
#include <vector>

#include "tabulon/sample.hpp"
#include "tabulon/sample/histogram.hpp"

int main() {
  namespace s = tabulon::sample;
  const std::vector<double> xs{2.5, 3.1, 4.7, 1.9, 3.3, 5.2, 2.8, 3.9, 4.1, 3.0, 6.4, 2.2};

  // Seventeen significant digits are enough to tell any two doubles apart, so the `%.17g` lines
  // expose even a last-bit change in a result.
  std::printf("n         %zu\n", xs.size());
  std::printf("mean      %.17g\n", s::mean(xs));
  std::printf("variance  %.17g\n", s::variance(xs));
  std::printf("stdDev    %.17g\n", s::stdDev(xs));
  std::printf("skewness  %.17g\n", s::skewness(xs));
  std::printf("kurtosis  %.17g\n", s::kurtosis(xs));

  const auto [bounds, counts] = s::histogram::histogram(5, xs);
  std::printf("histogram (bin lower bound: count)\n");
  // One index walks both vectors, so counts needs an entry for each lower bound in bounds.
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    std::printf("  %8.4f: %lld\n", bounds[i], static_cast<long long>(counts[i]));
  }
}
