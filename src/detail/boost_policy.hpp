#pragma once

// The one Boost.Math policy of the library. Doubles are computed in double
// (no promotion to long double), and the policy never throws: every wrapper
// in the special_*.cpp files checks its arguments first and raises
// tabulon::Error with a message of its own, so what is left for the policy
// to report (an overflow to infinity, an underflow) is answered with the
// value itself.
//
// Include only where Boost.Math is used (the special_*.cpp files,
// benchmarks).

#include <boost/math/policies/policy.hpp>

namespace tabulon::detail::special {

using BoostPolicy = boost::math::policies::policy<
    boost::math::policies::promote_float<false>, boost::math::policies::promote_double<false>,
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>,
    boost::math::policies::indeterminate_result_error<boost::math::policies::ignore_error>>;

}  // namespace tabulon::detail::special
