/*
 * Compensated sums over a sample, plain and of squared deviations from a given centre m; an empty
 * sample adds nothing to either.
 */
#include "tabulon/sample/internal.hpp"

#include "tabulon/detail/kbn.hpp"  // detail::KBNSum

namespace tabulon::sample::internal {

double sum(Sample xs) noexcept {
  detail::KBNSum s;
  for (const double x : xs) s.add(x);
  return s.total();
}

double robustSumVar(double m, Sample xs) noexcept {
  detail::KBNSum s;
  for (const double x : xs) {
    const double d = x - m;
    s.add(d * d);
  }
  return s.total();
}

}  // namespace tabulon::sample::internal
