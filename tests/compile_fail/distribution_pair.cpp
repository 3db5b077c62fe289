// A record that supplies neither operation of a pair must not compile where
// that operation is asked for: the two defaults would call each other.
#include "tabulon/distribution.hpp"

namespace {

struct OnlyCumulative {
  double cumulative(double x) const { return x < 0.0 ? 0.0 : 1.0; }
};

#ifdef TABULON_SHOULD_FAIL
struct Neither {
  double density(double) const { return 0.0; }
};
using Tested = Neither;
#else
using Tested = OnlyCumulative;
#endif

}  // namespace

double call_compl_cumulative() { return tabulon::distribution::complCumulative(Tested{}, 0.5); }
