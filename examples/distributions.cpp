// A continuous and a discrete distribution: tails, quantiles, moments, and
// the generic functions that work on any distribution record.
#include <cstdio>

#include "tabulon/distribution.hpp"
#include "tabulon/distribution/binomial.hpp"
#include "tabulon/distribution/normal.hpp"

int main() {
  namespace dist = tabulon::distribution;
  const auto n = dist::normal::normalDistr(10.0, 2.0);
  std::printf("P(X <= 13)      %.17g\n", n.cumulative(13.0));
  std::printf("P(X > 13)       %.17g\n", n.complCumulative(13.0));
  std::printf("density(13)     %.17g\n", n.density(13.0));
  std::printf("quantile(0.975) %.17g\n", n.quantile(0.975));

  const auto b = dist::binomial::binomial(20, 0.3);
  std::printf("P(K = 6)        %.17g\n", b.probability(6));
  std::printf("P(K <= 6)       %.17g\n", b.cumulative(6.0));
  // Free functions take any record; maybe… operations are empty where a
  // moment does not exist.
  std::printf("mean            %.17g\n", *dist::maybeMean(b));
  std::printf("stdDev          %.17g\n", dist::stdDev(b));
  std::printf("entropy         %.17g\n", dist::entropy(b));
}
