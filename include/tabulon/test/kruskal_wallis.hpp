#pragma once

// The Kruskal–Wallis test of whether k independent samples come from one
// distribution: all values are ranked together (ties share their mean
// rank), and H measures how far each sample's mean rank lies from the mean
// rank of all, against the chi-squared distribution with k − 1 degrees of
// freedom. Generic over the element type (ordered by `<` with `==`).
//
// Degenerate inputs give H = NaN (no values, or all values equal); the test
// then raises the p-value error of `mkPValue`, or, with one sample, the
// error of `chiSquared` for 0 degrees of freedom. A NaN value is refused by
// the ranking ("Tabulon.Test.Internal.rank: value not equal to itself").

#include <cstddef>      // std::size_t
#include <optional>     // std::optional
#include <ranges>       // std::ranges::*
#include <span>         // std::span
#include <type_traits>  // std::remove_cvref_t
#include <vector>       // std::vector

#include "tabulon/detail/pooled_rank.hpp"
#include "tabulon/detail/sample.hpp"
#include "tabulon/export.hpp"
#include "tabulon/test/types.hpp"

namespace tabulon::test::kruskal_wallis {

/// @addtogroup tests
/// @{

/// The outcome of the test: p-value, H, and no named distribution.
using KruskalWallisTest = types::Test<types::Unit>;

namespace detail {

// The ranks arrive in pooled sorted order, which is ascending rank order, so
// each group comes out sorted without a further sort.
template <class R>
std::vector<std::vector<double>> rank_groups(const R& samples) {
  using S = std::ranges::range_value_t<R>;
  using T = std::remove_cvref_t<std::ranges::range_value_t<S>>;
  std::vector<tabulon::detail::Tagged<T, std::size_t>> pool;
  std::vector<std::vector<double>> groups;
  if constexpr (std::ranges::forward_range<R> && std::ranges::sized_range<S>) {
    std::size_t total = 0;
    for (const auto& s : samples) total += std::ranges::size(s);
    pool.reserve(total);
  }
  for (const auto& s : samples) {
    groups.emplace_back();
    if constexpr (std::ranges::sized_range<S>) groups.back().reserve(std::ranges::size(s));
    for (const auto& x : s) pool.push_back({x, groups.size() - 1});
  }
  tabulon::detail::rank_pool(pool, [&](std::size_t tag, double r) { groups[tag].push_back(r); });
  std::erase_if(groups, [](const std::vector<double>& g) { return g.empty(); });
  return groups;
}

TABULON_API double h_of(const std::vector<std::vector<double>>& groups);

TABULON_API KruskalWallisTest test_of(std::size_t samples, double h);

}  // namespace detail

/// The ranks of every non-empty sample among all values, each group in
/// ascending order (not in the sample's order); an empty sample has no group.
template <std::ranges::input_range R>
  requires std::ranges::input_range<std::ranges::range_value_t<R>>
std::vector<std::vector<double>> kruskalWallisRank(const R& samples) {
  return detail::rank_groups(samples);
}

/// H = (N − 1)·B/T for N values, m = (N + 1)/2, B = Σ n_g(r̄_g − m)² and
/// T = Σ Σ (r − m)² (compensated within a group, plain across groups). NaN
/// without values or when all values are equal.
template <std::ranges::input_range R>
  requires std::ranges::input_range<std::ranges::range_value_t<R>>
double kruskalWallis(const R& samples) {
  return detail::h_of(detail::rank_groups(samples));
}

/// The test: nothing for no samples or for a sample of fewer than 5 values;
/// otherwise H with p = 1 for H ≤ 0 and the upper chi-squared tail with
/// k − 1 degrees of freedom at H else. Raises the error of `chiSquared` for
/// one sample with H > 0 or NaN, and that of `mkPValue` for a NaN p.
template <std::ranges::forward_range R>
  requires std::ranges::sized_range<std::ranges::range_value_t<R>>
std::optional<KruskalWallisTest> kruskalWallisTest(const R& samples) {
  std::size_t k = 0;
  for (const auto& s : samples) {
    if (std::ranges::size(s) < 5) return std::nullopt;
    ++k;
  }
  if (k == 0) return std::nullopt;
  return detail::test_of(k, kruskalWallis(samples));
}

/// `kruskalWallisRank` of samples of doubles.
TABULON_API std::vector<std::vector<double>> kruskalWallisRank(std::span<const Sample> samples);

/// `kruskalWallis` of samples of doubles.
TABULON_API double kruskalWallis(std::span<const Sample> samples);

/// `kruskalWallisTest` of samples of doubles.
TABULON_API std::optional<KruskalWallisTest> kruskalWallisTest(std::span<const Sample> samples);

/// @}

}  // namespace tabulon::test::kruskal_wallis
