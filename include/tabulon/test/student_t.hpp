#pragma once

// Student's t tests of means: two independent samples with equal variances
// (`studentTTest`, pooled variance), without that assumption (`welchTTest`,
// Welch–Satterthwaite degrees of freedom), and paired observations
// (`pairedTTest`, through their differences). Each gives nothing when a
// sample has fewer than two values, otherwise the p-value for the chosen
// alternative, the t statistic and the t distribution with the degrees of
// freedom used.
//
// A t that is NaN (equal constant samples, all paired differences zero, a NaN
// in the data) makes the t distribution's cumulative function raise; the
// Welch degrees of freedom of two constant samples are 0/0 and raise the
// error of `studentT`.

#include <optional>  // std::optional
#include <span>      // std::span
#include <utility>   // std::pair

#include "tabulon/detail/sample.hpp"
#include "tabulon/distribution/student_t.hpp"
#include "tabulon/export.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/test/types.hpp"
#include "tabulon/types.hpp"

namespace tabulon::test::student_t {

/// @addtogroup tests
/// @{

/// The outcome of a t test.
using StudentTTest = types::Test<distribution::student_t::StudentT>;

/// The p-value of t under the t distribution with ν degrees of freedom, F
/// its cumulative function: 2·F(−|t|) for `SamplesDiffer`, F(−t) for
/// `AGreater`, F(t) for `BGreater`. Raises the error of `studentT` unless
/// ν > 0, and the t distribution's error for a NaN t.
TABULON_API tabulon::types::PValue<double> significance(types::PositionTest test, double t,
                                                        double ndf);

/// Pooled-variance test of two independent samples: ν = nA + nB − 2,
/// t = (x̄A − x̄B)/√(sp²·(1/nA + 1/nB)). Nothing when a sample has fewer than
/// two values. Two constant samples give t = ±∞ (p-value 0 or 1) when their
/// values differ; when they are equal t is 0/0, and a NaN t, as from a NaN or
/// infinite value in either sample, raises the t distribution's error.
TABULON_API std::optional<StudentTTest> studentTTest(types::PositionTest test, Sample a, Sample b);

/// `studentTTest` of samples in other storage.
template <sample::SampleArg A, sample::SampleArg B>
  requires(SampleRange<A> || SampleRange<B>)
std::optional<StudentTTest> studentTTest(types::PositionTest test, const A& a, const B& b) {
  return tabulon::detail::with_samples(
      a, b, [test](Sample x, Sample y) { return studentTTest(test, x, y); });
}

/// Welch's test of two independent samples: g = sA²/nA + sB²/nB,
/// ν = g²/(sA⁴/(nA²(nA − 1)) + sB⁴/(nB²(nB − 1))), t = (x̄A − x̄B)/√g.
/// Nothing when a sample has fewer than two values. ν is NaN when both
/// samples are constant (0/0, whether their values are equal or not), when
/// both variances are so small (below about 1e-162) that their squares
/// underflow, and with a NaN or infinite value in either sample; a NaN ν
/// throws the `Error` of `studentT`, "Tabulon.Distribution.StudentT.studentT:
/// non-positive number of degrees of freedom". One constant sample beside a
/// varying one is a valid test.
TABULON_API std::optional<StudentTTest> welchTTest(types::PositionTest test, Sample a, Sample b);

/// `welchTTest` of samples in other storage.
template <sample::SampleArg A, sample::SampleArg B>
  requires(SampleRange<A> || SampleRange<B>)
std::optional<StudentTTest> welchTTest(types::PositionTest test, const A& a, const B& b) {
  return tabulon::detail::with_samples(
      a, b, [test](Sample x, Sample y) { return welchTTest(test, x, y); });
}

/// Paired test of (x, y) pairs through d = x − y, summed plainly (not
/// compensated): t = S/√((n·Q − S²)/(n − 1)) with S = Σd, Q = Σd², ν = n − 1.
/// Nothing for fewer than two pairs. Equal nonzero differences give t = ±∞;
/// all differences zero make t 0/0, and a NaN t, as from a NaN or infinite
/// value, raises the t distribution's error.
TABULON_API std::optional<StudentTTest> pairedTTest(
    types::PositionTest test, std::span<const std::pair<double, double>> pairs);

/// `pairedTTest` of pairs in other storage.
template <sample::PairRange R>
std::optional<StudentTTest> pairedTTest(types::PositionTest test, const R& pairs) {
  return tabulon::detail::with_pairs(pairs, [test](std::span<const std::pair<double, double>> ps) {
    return pairedTTest(test, ps);
  });
}

/// @}

}  // namespace tabulon::test::student_t
