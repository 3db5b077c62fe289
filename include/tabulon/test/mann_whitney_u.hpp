#pragma once

// The Mann–Whitney U test of two independent samples A (size m) and B (size
// n). The pooled values are ranked (ties share their mean rank), each
// sample's ranks summed, and the rank sums turned into UA and UB. Up to 20
// values in each sample the verdict comes from an exact critical value, found
// in the process-wide count table `alookup`; beyond, from the normal
// approximation. The test gives a verdict only, no p-value, and no verdict
// where the exact method cannot reach the level asked for.
//
// The count table is the only state that grows between calls. It holds, for
// each (N, k) asked for, the counts up to the largest u formed so far:
// always for k and N − k up to 20 (the exact path; 44,500 counts at most),
// and for all other entries together at most 2^20 counts (8 MiB); an entry
// that would pass that is formed for its call and dropped. Beside it, the
// leading 64 bits of the exact counts that critical values were found from
// are kept, all entries together at most 2^21 counts (32 MiB), so that a
// later call with the same sizes costs a bisection of them (about a
// microsecond at (50, 50), ten at (520, 520)) unless t lies within 2^-50 of
// a count, or of the table's rounding of it, or past what they hold.
//
// F(N, k, u) counts the partitions of 0 … u into at most k parts of at most
// N − k each. Below 2^53 the table's sums of doubles are these counts
// exactly; beyond, they round them, by at most about (3k + u)·2^-53
// relatively.
// A critical value u* comes from exact counts, with work that follows u*:
// for a group of one (F = u + 1) or two (a closed form), microseconds at any
// size; for k ≥ 3, the counts up to u* + 1 in k passes over integers of at
// most w = ⌈log2(t)/64⌉ words (t = C(m + n, n)·p), each pass within the
// half of its box below the middle, some 3·w·Σ_i min(u*, i·(N − k)/2) word
// operations (for equal sizes about 3·w·k·u*/2) in 8·w·u* bytes, freed when
// the call returns. Where C(m + n, n) is a double and t lies within the
// rounding of a count past 2^53, the table's sums decide, formed as the
// table forms them (k·min(N − k, u)·u/3 additions in 8·min(k, N − k, u)·u
// bytes; for a group of two, chains of min(u, 2n − u)/2 additions) within
// 2^35 additions (up to half a minute); past that the exact count decides.
//
// Measured (one thread, processor time, the machine heavily shared), at
// 0.05: (3, 150,000) 20 ms; (3, 10^7) 0.6 s, 90 MB; (10, 10^6) 0.5 s,
// 100 MB; (200, 200) 50 ms; (520, 520) at 0.01 0.7 s, 23 MB; (500, 600)
// 0.9 s; (1000, 1000) 11 s, 130 MB (at 1e-300: 4 s, 20 MB); (2000, 2000)
// 2.2 minutes, 1 GB; (2, 10^9) 1 s (the table's sums decide among some 20
// u), 7 s at 0.5 (2^35 additions of them, then the exact counts). Sizes
// whose counts need more than the machine's memory raise `std::bad_alloc`
// at once (before C(m + n, n) is formed), with a message that names them, and a failure to allocate raises
// it too; either leaves the table as it was.
//
// A NaN in either sample is refused by the ranking ("Tabulon.Test.Internal.
// rank: value not equal to itself").

#include <cstdint>      // std::int64_t
#include <optional>     // std::optional
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <type_traits>  // std::remove_cvref_t
#include <utility>      // std::pair
#include <vector>       // std::vector

#include "tabulon/detail/pooled_rank.hpp"
#include "tabulon/detail/sample.hpp"
#include "tabulon/export.hpp"
#include "tabulon/test/types.hpp"
#include "tabulon/types.hpp"

namespace tabulon::test::mann_whitney_u {

/// @addtogroup tests
/// @{

namespace detail {

template <class A, class B>
std::pair<double, double> rank_sums(const A& a, const B& b) {
  using T = std::remove_cvref_t<std::ranges::range_value_t<A>>;
  std::vector<tabulon::detail::Tagged<T, bool>> pool;
  pool.reserve(std::ranges::size(a) + std::ranges::size(b));
  for (const auto& x : a) pool.push_back({x, true});
  for (const auto& x : b) pool.push_back({x, false});
  return tabulon::detail::rank_sums_by_flag(pool);
}

template <class A, class B>
std::pair<double, double> u_values(const A& a, const B& b, std::pair<double, double> r) {
  const auto m = static_cast<double>(std::ranges::size(a));
  const auto n = static_cast<double>(std::ranges::size(b));
  return {r.first - m * (m + 1.0) / 2.0, r.second - n * (n + 1.0) / 2.0};
}

}  // namespace detail

/// (RA, RB): the compensated sums of the ranks of A's and of B's values among
/// the pooled values, ties sharing their mean rank. RA + RB = N(N + 1)/2.
TABULON_API std::pair<double, double> wilcoxonRankSums(Sample a, Sample b);

/// `wilcoxonRankSums` of samples of any element type ordered by `<` with
/// `==`, in any sized random-access storage.
template <std::ranges::random_access_range A, std::ranges::random_access_range B>
requires std::ranges::sized_range<A> && std::ranges::sized_range<B> &&
    (!std::convertible_to<const A&, Sample> ||
     !std::convertible_to<const B&, Sample>)std::pair<double, double> wilcoxonRankSums(const A& a,
                                                                                       const B& b) {
  return detail::rank_sums(a, b);
}

/// (UA, UB) = (RA − m(m + 1)/2, RB − n(n + 1)/2): UA counts the pairs (a, b)
/// with a > b, plus one half for each a = b. UA + UB = m·n.
TABULON_API std::pair<double, double> mannWhitneyU(Sample a, Sample b);

/// `mannWhitneyU` of samples of any ordered element type and storage.
template <std::ranges::random_access_range A, std::ranges::random_access_range B>
requires std::ranges::sized_range<A> && std::ranges::sized_range<B> &&
    (!std::convertible_to<const A&, Sample> ||
     !std::convertible_to<const B&, Sample>)std::pair<double, double> mannWhitneyU(const A& a,
                                                                                   const B& b) {
  return detail::u_values(a, b, detail::rank_sums(a, b));
}

/// F(N, k, u): of the C(N, k) ways to place a group of k among N ranked
/// positions, the number whose group U is at most u; C(N, k) (as `choose`
/// gives it) for u > k(N − k). Read from the shared count table, which forms
/// the counts it lacks first; exact for N ≤ 40 (and while the counts stay
/// below 2^53), past that the table's sums of doubles, which take the time
/// and memory stated above. Raises `std::out_of_range` unless N ≥ 2,
/// 1 ≤ k ≤ N − 1 and u ≥ 0, and `std::length_error` ("Tabulon.Test.
/// MannWhitneyU.alookup: sizes too large") when k(N − k) overflows 64 bits.
TABULON_API double alookup(std::int64_t N, std::int64_t k, std::int64_t u);

/// The critical value u* at level p for sizes (m, n): the largest u below
/// m·n with F(m + n, min(m, n), u) < t = C(m + n, n)·p, so that
/// P(U ≤ u*) < p ≤ P(U ≤ u* + 1) under the null hypothesis; C is formed by
/// `choose`'s products and t rounded once, with an exponent of their own
/// where they pass the doubles' range. Where C(m + n, n) is a double and t
/// lies within the table's rounding of a count past 2^53, the table's sums
/// decide (up to 2^35 additions of them), as above. m·n − 1 at p = 1. Near
/// 1 (1 − p within 2^10 times the rounding of t and of the table's sums near
/// C: about 1.1e-13·(5·min(m, n) + max(m, n)), 6e-14·max(m, n) for a group
/// of two, 3.4e-13 for a group of one), and wherever no count below m·n reaches t, the exact
/// counts decide against the exact C·p, formed in the lower tail: there
/// P(U ≤ u*) < p ≤ P(U ≤ u* + 1) exactly.
/// Nothing when a size is below 1 or t is not above 1 (or NaN). Any sizes,
/// in the time and memory stated above. Raises `std::length_error`
/// ("Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes too large")
/// for sizes whose m + n or m·n overflows 64 bits, and `std::bad_alloc`
/// ("Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes (m, n): the
/// counts need … GB, more than the machine's memory") beyond it.
TABULON_API std::optional<std::int64_t> mannWhitneyUCriticalValue(
    std::pair<std::int64_t, std::int64_t> sizes, tabulon::types::PValue<double> p);

/// The verdict for (UA, UB) of samples of sizes (m, n) at threshold p. Both
/// sizes at most 20: exact critical value at p/2 (`SamplesDiffer`) or p,
/// compared inclusively with min(UA, UB), UB (`AGreater`) or UA
/// (`BGreater`); nothing without a critical value. Otherwise the normal
/// approximation z = (m·n/2 − UA)/√(m·n(m + n + 1)/12) against the standard
/// normal quantile, strictly; always a verdict (a NaN z is
/// `NotSignificant`).
TABULON_API std::optional<types::TestResult> mannWhitneyUSignificant(
    types::PositionTest test, std::pair<std::int64_t, std::int64_t> sizes,
    tabulon::types::PValue<double> p, std::pair<double, double> us);

/// The test of samples A and B at threshold p: `mannWhitneyUSignificant` of
/// their sizes and `mannWhitneyU`. An empty sample gives no verdict beside
/// at most 20 values and `NotSignificant` beside more.
TABULON_API std::optional<types::TestResult> mannWhitneyUtest(types::PositionTest test,
                                                              tabulon::types::PValue<double> p,
                                                              Sample a, Sample b);

/// `mannWhitneyUtest` of samples of any ordered element type and storage.
template <std::ranges::random_access_range A, std::ranges::random_access_range B>
requires std::ranges::sized_range<A> && std::ranges::sized_range<B> &&
    (!std::convertible_to<const A&, Sample> || !std::convertible_to<const B&, Sample>)
        std::optional<types::TestResult> mannWhitneyUtest(types::PositionTest test,
                                                          tabulon::types::PValue<double> p,
                                                          const A& a, const B& b) {
  const auto m = static_cast<std::int64_t>(std::ranges::size(a));
  const auto n = static_cast<std::int64_t>(std::ranges::size(b));
  return mannWhitneyUSignificant(test, {m, n}, p, mannWhitneyU(a, b));
}

/// @}

}  // namespace tabulon::test::mann_whitney_u
