#include "tabulon/types.hpp"

#include "tabulon/distribution/normal.hpp"

namespace tabulon::types {

namespace {

// The lower-tail probability of the standard normal distribution at −n: its
// upper tail at n, by symmetry.
double lower_tail(double n) { return distribution::normal::standard().complCumulative(n); }

}  // namespace

CL<double> nSigma(double n) {
  if (!(n > 0)) raise("Tabulon.Extra.Error.nSigma: non-positive number of sigma");
  const double c = lower_tail(n);
  // In [0, 1] for every n > 0, so no range test.
  return detail::level_access::make(c + c);
}

CL<double> nSigma1(double n) {
  if (!(n > 0)) raise("Tabulon.Extra.Error.nSigma1: non-positive number of sigma");
  return detail::level_access::make(lower_tail(n));
}

double getNSigma(const CL<double>& cl) {
  return -distribution::normal::standard().quantile(cl.significanceLevel() / 2);
}

double getNSigma1(const CL<double>& cl) {
  return -distribution::normal::standard().quantile(cl.significanceLevel());
}

}  // namespace tabulon::types
