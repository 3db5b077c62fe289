// A continuous record with a density but neither quantile operation is not a
// `ContDistr`, so asking for its quantile does not compile.
#include "tabulon/distribution.hpp"

namespace {

struct Record {
  double cumulative(double x) const { return x; }
  double density(double) const { return 1.0; }
#ifndef TABULON_SHOULD_FAIL
  double complQuantile(double p) const { return 1.0 - p; }
#endif
};

}  // namespace

double call_quantile() { return tabulon::distribution::quantile(Record{}, 0.25); }
