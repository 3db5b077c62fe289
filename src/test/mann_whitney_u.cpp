#include "tabulon/test/mann_whitney_u.hpp"

#include <algorithm>  // std::max, std::min, std::ranges::partition_point
#include <array>      // std::array
#include <cmath>      // std::fabs, std::floor, std::isinf, std::log2, std::sqrt
#include <cstddef>    // std::size_t
#include <cstdint>    // std::int64_t
#include <limits>     // std::numeric_limits
#include <memory>     // std::make_shared
#include <numbers>    // std::numbers::ln2
#include <ranges>     // std::views::iota
#include <stdexcept>  // std::length_error, std::out_of_range
#include <string>     // std::to_string
#include <utility>    // std::move, std::pair
#include <vector>     // std::vector

#include "detail/special.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/distribution/normal.hpp"
#include "test/mann_whitney_u_exact.hpp"
#include "test/mann_whitney_u_table.hpp"

namespace tabulon::test::mann_whitney_u {

namespace {

using tabulon::types::mkPValue;
using tabulon::types::PValue;
using types::PositionTest;
using types::TestResult;
namespace special = tabulon::detail::special;
using exact::above_one;
using exact::BeyondMemory;
using exact::Exact;
using exact::exact_at_least;
using exact::i128;
using exact::Lead;
using exact::lead_of;
using exact::Level;
using exact::level_of;
using exact::margin;
using exact::pair_exact;
using exact::pair_lanes;
using exact::pair_summed;
using exact::PairChain;
using exact::Reach;
using exact::reach;
using exact::scaled_level;
using exact::within;
using exact::within_memory;
using exact::words_of;
using table::additions;
using table::below_2_53;
using table::Counts;
using table::Entry;
using table::exact_prefix;
using table::most_additions;
using table::summed_prefix;

// The entry (N, k) as the table holds it, or nothing.
Entry kept_entry(std::int64_t N, std::int64_t k) { return table::count_table().find(N, k); }

// Offers a prefix of the entry (N, k) to the table.
void keep(std::int64_t N, std::int64_t k, Entry made) {
  table::count_table().offer(N, k, std::move(made));
}

// The first u in [from, to) whose table count F(R + 2, 2, u) reaches t,
// within `budget` additions (less what they spend); nothing when none does
// or they run out first, with `from` moved to the first u not formed.
std::optional<std::int64_t> pair_summed_reaching(std::int64_t R, std::int64_t& from,
                                                 std::int64_t to, double t, double& budget) {
  const bool side_by_side = 2 * R < (std::int64_t{1} << 53);
  const int lanes = side_by_side ? pair_lanes : 1;
  std::array<double, pair_lanes> sums{};
  for (; from < to; from += lanes) {
    double work = 0.0;
    for (int l = 0; l < lanes; ++l) {
      work += static_cast<double>(PairChain(R, std::min(from + l, 2 * R)).additions);
    }
    if (work > budget) return std::nullopt;
    budget -= work;
    if (side_by_side) {
      pair_summed(R, from, sums);
    } else {
      sums[0] = pair_summed(R, from);
    }
    for (int l = 0; l < lanes && from + l < to; ++l) {
      if (sums[static_cast<std::size_t>(l)] >= t) return from + l;
    }
  }
  from = to;
  return std::nullopt;
}

// The first u in [lo, hi) at which the monotone `reached` holds; hi for none.
template <class Pred>
std::int64_t first_of(std::int64_t lo, std::int64_t hi, Pred reached) {
  return *std::ranges::partition_point(std::views::iota(lo, std::max(lo, hi)),
                                       [&](std::int64_t u) { return !reached(u); });
}

// ---- Critical values ----
//
// Each is u − 1 for the first u in 1 … m·n − 1 whose count reaches t, and
// m·n − 1 where none does: F(N, k, m·n) = C(N, k) ≥ t for every p ≤ 1, though
// the table's sums of doubles can leave the last counts below t.

// From the table's counts of entry (N, k), when they reach far enough.
std::optional<std::int64_t> scan(const Counts& e, std::int64_t mn, double t) {
  const auto held = static_cast<std::int64_t>(e.size()) - 1;
  for (std::int64_t u = 1; u <= std::min(held, mn - 1); ++u) {
    if (e[static_cast<std::size_t>(u)] >= t) return u - 1;
  }
  if (held >= mn - 1) return mn - 1;
  return std::nullopt;
}

// From the table's sums of doubles, formed from u = cap on as far as the
// answer needs within most_additions; nothing when the sums up to `formed`
// (set to the last u formed) all stay below t.
std::optional<std::int64_t> summed_critical(std::int64_t N, std::int64_t k, std::int64_t mn,
                                            double t, std::int64_t cap, std::int64_t& formed) {
  const std::int64_t rest = N - k;
  const std::int64_t most =
      first_of(0, mn + 1, [&](std::int64_t c) { return additions(k, rest, c) > most_additions; }) -
      1;
  formed = 0;
  while (cap <= most) {
    const Entry e = summed_prefix(N, k, cap, most);
    if (const auto c = scan(*e, mn, t)) return c;
    formed = static_cast<std::int64_t>(e->size()) - 1;
    if (formed >= most) break;
    cap = std::min(most, formed > mn / 2 ? mn : 2 * formed);
  }
  return std::nullopt;
}

// A group of one: F(N, 1, u) = u + 1, whose first u reaching t is found by
// bisection.
std::int64_t single_critical(std::int64_t mn, double t) {
  return first_of(1, mn, [t](std::int64_t u) { return static_cast<double>(u) + 1.0 >= t; }) - 1;
}

// A group of two beside R others: the exact counts have a closed form, so
// bisection finds the u that they decide. Where they do not (t within the
// margin of a count past 2^53), the table's sums for those u are formed in
// turn, within most_additions; past that, the exact counts decide.
std::int64_t pair_critical(std::int64_t R, double t) {
  const std::int64_t mn = 2 * R;
  const Level level = level_of(t);
  const auto reach_at = [R, level](std::int64_t u, double c) {
    return reach(lead_of(words_of(pair_exact(R, u))), level, c);
  };
  // Up to 2^53 every count decides: a count below it is the table's, one
  // past it reaches t.
  if (t <= exact::exact_below) {
    return first_of(1, mn,
                    [R, t](std::int64_t u) {
                      const i128 e = pair_exact(R, u);
                      return e >= (i128{1} << 53) ||
                             static_cast<double>(static_cast<std::int64_t>(e)) >= t;
                    }) -
           1;
  }
  // The margin grows with u: first bound u, then decide with its margin (a
  // chain of at most min(u, R)/2 + 1 additions of terms within 2 roundings,
  // from C(⌈u/2⌉ + 1, 2) within 3).
  const double wide = within(static_cast<double>(R) / 2.0 + 6.0);
  const std::int64_t bound =
      first_of(1, mn, [&](std::int64_t u) { return reach_at(u, wide) == Reach::above; });
  const double c = within(static_cast<double>(std::min(bound, R)) / 2.0 + 6.0);
  std::int64_t from =
      first_of(1, bound, [&](std::int64_t u) { return reach_at(u, c) != Reach::below; });
  const std::int64_t sure =
      first_of(from, bound, [&](std::int64_t u) { return reach_at(u, c) == Reach::above; });
  double budget = most_additions;
  if (const auto u = pair_summed_reaching(R, from, sure, t, budget)) return *u - 1;
  return first_of(
             from, sure,
             [&](std::int64_t u) { return exact_at_least(words_of(pair_exact(R, u)), level); }) -
         1;
}

// The standard deviation of U under the null hypothesis, √(m·n(m + n + 1)/12).
double sigma_of(double m, double n) { return std::sqrt(m * n * (m + n + 1.0) / 12.0); }

// The first range of counts to form for the critical value of (m, n) at
// level q < 1: σ/2 + 64 past the normal approximation of u*, which covers u* + 1
// at once for all sizes up to 40 at the levels tried (1e-9 to 0.99).
std::int64_t first_prefix(std::int64_t m, std::int64_t n, double q) {
  const auto dm = static_cast<double>(m);
  const auto dn = static_cast<double>(n);
  const double sigma = sigma_of(dm, dn);
  const double z = distribution::normal::standard().quantile(q);
  const double guess = dm * dn / 2.0 + z * sigma + sigma / 2.0 + 64.0;
  return std::min(m * n, std::max<std::int64_t>(64, tabulon::detail::floor_to_int64(guess)));
}

// The leads of exact counts, F(N, k, u) for u = 0 … size − 1, kept for
// later calls with the same sizes, all entries together at most 2^21 of
// them (32 MiB); a prefix that would pass that is not kept.
using Leads = table::Kept<Lead>::Prefix;

constexpr std::size_t kept_leads = std::size_t{1} << 21;

table::Kept<Lead>& lead_table() {
  static table::Kept<Lead> leads(kept_leads, [](std::int64_t, std::int64_t) { return false; });
  return leads;
}

Leads leads_of(const Exact& exact) {
  std::vector<Lead> l(static_cast<std::size_t>(exact.end()));
  for (std::int64_t u = 0; u < exact.end(); ++u)
    l[static_cast<std::size_t>(u)] = lead_of(exact.count(u));
  return std::make_shared<const std::vector<Lead>>(std::move(l));
}

// How far the counts that decide may lie from the exact ones: the table's
// rounding where C(N, n) is a double, nothing beyond.
struct Decider {
  std::int64_t k;
  std::int64_t rest;
  Level t;
  bool table;

  Reach operator()(Lead e, std::int64_t u) const {
    return reach(e, t, table ? margin(k, rest, u) : 0.0);
  }
};

// From kept leads, when they decide: the first u whose count is not below t
// (the counts rise with u, and so do their margins) is found by bisection.
std::optional<std::int64_t> lead_scan(const std::vector<Lead>& e, std::int64_t mn,
                                      const Decider& decide) {
  const std::int64_t last = std::min(static_cast<std::int64_t>(e.size()) - 1, mn - 1);
  const std::int64_t u = first_of(1, last + 1, [&](std::int64_t v) {
    return decide(e[static_cast<std::size_t>(v)], v) != Reach::below;
  });
  if (u <= last) {
    if (decide(e[static_cast<std::size_t>(u)], u) == Reach::above) return u - 1;
    return std::nullopt;
  }
  if (last == mn - 1) return mn - 1;
  return std::nullopt;
}

// A group of k ≥ 3: kept counts where they decide, otherwise exact counts
// over a growing range, wide enough to hold t. Where C(N, n) is a double
// (`table`, with t that double), the table's sums of doubles decide from the
// first u that the exact counts leave undecided, as far as most_additions
// affords; beyond that, and where C(N, n) passes the doubles, the exact
// counts decide.
std::int64_t group_critical(std::int64_t m, std::int64_t n, Level level, double t, double p,
                            bool table) {
  const std::int64_t N = m + n;
  const std::int64_t k = std::min(m, n);
  const std::int64_t rest = N - k;
  const std::int64_t mn = m * n;
  const Decider decide{k, rest, level, table};
  if (table) {
    if (const Entry kept = kept_entry(N, k)) {
      if (const auto c = scan(*kept, mn, t)) return *c;
    }
  }
  if (const Leads kept = lead_table().find(N, k)) {
    if (const auto c = lead_scan(*kept, mn, decide)) return *c;
  }
  const auto width = static_cast<std::size_t>(level.e / 64 + 1);  // 2^(64·width) ≥ 2t
  bool summed_tried = false;
  std::int64_t summed_to = 0;  // the last u whose table sum is known below t
  for (std::int64_t cap = first_prefix(m, n, p);; cap = cap > mn / 2 ? mn : 2 * cap) {
    const Exact exact(k, rest, cap, width);
    keep(N, k, below_2_53(exact));
    if (static_cast<std::size_t>(exact.end()) <= kept_leads)
      lead_table().offer(N, k, leads_of(exact));
    for (std::int64_t u = 1; u <= std::min(cap, mn - 1); ++u) {
      Reach r = u < exact.end() ? decide(lead_of(exact.count(u)), u) : Reach::above;
      if (r == Reach::unsure && table && !summed_tried) {
        summed_tried = true;
        if (const auto c = summed_critical(N, k, mn, t, u, summed_to)) return *c;
      }
      if (u <= summed_to) continue;
      // Beyond the sums that most_additions affords, the exact count decides.
      if (r == Reach::unsure) {
        r = exact_at_least(exact.count(u), level) ? Reach::above : Reach::below;
      }
      if (r == Reach::above) return u - 1;
    }
    if (cap >= mn - 1) return mn - 1;
  }
}

}  // namespace

std::pair<double, double> wilcoxonRankSums(Sample a, Sample b) { return detail::rank_sums(a, b); }

std::pair<double, double> mannWhitneyU(Sample a, Sample b) {
  return detail::u_values(a, b, detail::rank_sums(a, b));
}

double alookup(std::int64_t N, std::int64_t k, std::int64_t u) {
  if (N < 2 || k < 1 || k > N - 1 || u < 0) {
    throw std::out_of_range("Tabulon.Test.MannWhitneyU.alookup: no such count");
  }
  std::int64_t top = 0;
  if (__builtin_mul_overflow(k, N - k, &top)) {
    throw std::length_error("Tabulon.Test.MannWhitneyU.alookup: sizes too large");
  }
  if (u > top) return special::choose(N, k);
  if (k == 1 || N - k == 1) return static_cast<double>(u) + 1.0;
  if (k == 2) {
    const i128 exact = pair_exact(N - 2, u);
    return exact < (i128{1} << 53) ? static_cast<double>(exact) : pair_summed(N - 2, u);
  }
  if (const Entry e = exact_prefix(N, k, u); e->size() > static_cast<std::size_t>(u)) {
    return (*e)[static_cast<std::size_t>(u)];
  }
  return (*summed_prefix(N, k, u))[static_cast<std::size_t>(u)];
}

namespace {

// Whether C(N, n) lies surely past the doubles, from its logarithm, without
// the min(m, n) products of `choose`.
bool past_doubles(std::int64_t N, std::int64_t n) {
  return special::logChoose(N, n) > 1100.0 * std::numbers::ln2;
}

// Refuses at once sizes whose first exact counts (the range that
// group_critical forms first, in words enough for t) need more than the
// machine's memory. The words are counted from a lower bound of log2 t, so
// nothing refused here would have been formed.
void refuse_beyond_memory(std::int64_t m, std::int64_t n, std::int64_t N, double p) {
  const std::int64_t k = std::min(m, n);
  if (lead_table().find(N, k)) return;
  const double log2c = special::logChoose(N, n) / std::numbers::ln2;
  const double log2t = log2c * (1.0 - 0x1p-30) - 1.0 + std::log2(p);
  const auto e = static_cast<std::int64_t>(std::floor(log2t)) + 1;
  const auto width = static_cast<std::size_t>(e / 64 + 1);
  exact::within_memory(exact::exact_bytes(k, N - k, first_prefix(m, n, p), width));
}

// The critical value from the counts that decide at level t, m·n − 1 where
// none below m·n reaches it.
std::optional<std::int64_t> from_counts(std::int64_t m, std::int64_t n, std::int64_t N,
                                        std::int64_t mn, double p, bool past) {
  const double c = past ? std::numeric_limits<double>::infinity() : special::choose(N, n);
  if (!std::isinf(c)) {
    const double t = c * p;
    if (!(t > 1.0)) return std::nullopt;
    switch (std::min(m, n)) {
      case 1:
        return single_critical(mn, t);
      case 2:
        return pair_critical(std::max(m, n), t);
      default:
        return group_critical(m, n, level_of(t), t, p, true);
    }
  }
  // C(N, n) past the doubles (or `choose`'s products past them): t formed
  // with an exponent of its own, and the exact counts decide. The group has
  // at least 3 then.
  const Level t = scaled_level(N, n, p);
  if (!above_one(t)) return std::nullopt;
  return group_critical(m, n, t, std::numeric_limits<double>::infinity(), p, false);
}

std::optional<std::int64_t> critical_value(std::int64_t m, std::int64_t n, std::int64_t N,
                                           std::int64_t mn, double p) {
  // P(U ≤ u) < 1 for every u below m·n.
  if (p == 1.0) return mn - 1;
  if (p == 0.0) return std::nullopt;
  const std::int64_t k = std::min(m, n);
  const std::int64_t rest = std::max(m, n);
  // Near p = 1, t and the table's sums near C(N, n) lie within their
  // rounding of C(N, n)·(1 − p) from it, so they tell little of where the
  // counts pass C(N, n)·p; within 2^10 times that rounding, and wherever no
  // count below m·n reaches t, the exact counts against the exact C(N, n)·p
  // decide.
  if (p > 0.5 && 1.0 - p <= 0x1p10 * exact::top_rounding(k, rest)) {
    return exact::below_exact_level(k, rest, p);
  }
  const bool past = k >= 3 && past_doubles(N, n);
  if (past) refuse_beyond_memory(m, n, N, p);
  const auto c = from_counts(m, n, N, mn, p, past);
  if (c && *c == mn - 1) return exact::below_exact_level(k, rest, p);
  return c;
}

}  // namespace

std::optional<std::int64_t> mannWhitneyUCriticalValue(std::pair<std::int64_t, std::int64_t> sizes,
                                                      PValue<double> p) {
  const auto [m, n] = sizes;
  if (m < 1 || n < 1) return std::nullopt;
  std::int64_t N = 0;
  std::int64_t mn = 0;
  if (__builtin_add_overflow(m, n, &N) || __builtin_mul_overflow(m, n, &mn)) {
    throw std::length_error("Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes too large");
  }
  try {
    return critical_value(m, n, N, mn, p.pValue());
  } catch (const BeyondMemory& e) {
    throw BeyondMemory(e.bytes(), "Tabulon.Test.MannWhitneyU.mannWhitneyUCriticalValue: sizes (" +
                                      std::to_string(m) + ", " + std::to_string(n) + ")");
  }
}

std::optional<TestResult> mannWhitneyUSignificant(PositionTest test,
                                                  std::pair<std::int64_t, std::int64_t> sizes,
                                                  PValue<double> p, std::pair<double, double> us) {
  const auto [m, n] = sizes;
  const auto [ua, ub] = us;
  if (m > 20 || n > 20) {
    const auto dm = static_cast<double>(m);
    const auto dn = static_cast<double>(n);
    const double z = (dm * dn / 2.0 - ua) / sigma_of(dm, dn);
    const auto& q = distribution::normal::standard();
    bool significant = false;
    switch (test) {
      case PositionTest::SamplesDiffer:
        significant = std::fabs(z) > std::fabs(q.quantile(p.pValue() / 2.0));
        break;
      case PositionTest::AGreater:
        significant = z < q.quantile(p.pValue());
        break;
      case PositionTest::BGreater:
        significant = -z < q.quantile(p.pValue());
        break;
    }
    return significant ? TestResult::Significant : TestResult::NotSignificant;
  }
  const PValue<double> level = test == PositionTest::SamplesDiffer ? mkPValue(p.pValue() / 2.0) : p;
  const auto c = mannWhitneyUCriticalValue(sizes, level);
  if (!c) return std::nullopt;
  const auto limit = static_cast<double>(*c);
  double u = 0.0;
  switch (test) {
    case PositionTest::SamplesDiffer:
      u = ua <= ub ? ua : ub;
      break;
    case PositionTest::AGreater:
      u = ub;
      break;
    case PositionTest::BGreater:
      u = ua;
      break;
  }
  return u <= limit ? TestResult::Significant : TestResult::NotSignificant;
}

std::optional<TestResult> mannWhitneyUtest(PositionTest test, PValue<double> p, Sample a,
                                           Sample b) {
  return mannWhitneyUSignificant(
      test, {static_cast<std::int64_t>(a.size()), static_cast<std::int64_t>(b.size())}, p,
      mannWhitneyU(a, b));
}

}  // namespace tabulon::test::mann_whitney_u
