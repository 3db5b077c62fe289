/*
 * Ranks several samples and tests whether they differ: the ranks give the statistic H, and H gives
 * a p-value from the upper tail of chi-squared with one degree of freedom fewer than there are
 * samples.
 */
#include "tabulon/test/kruskal_wallis.hpp"

#include <cstdint>  // std::int64_t

#include "detail/special.hpp"
#include "tabulon/detail/kbn.hpp"
#include "tabulon/distribution/chi_squared.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/types.hpp"

namespace tabulon::test::kruskal_wallis {

// Expects ranks, not raw values, since m is the mean of 1 … n. Dividing by the ranks' actual
// spread allows for ties without a separate correction. Groups {1, 2} and {3, 4} give m = 2.5,
// between = 4, all = 5 and 3·4/5 = 2.4.
double detail::h_of(const std::vector<std::vector<double>>& groups) {
  std::int64_t total = 0;
  for (const auto& g : groups) total += static_cast<std::int64_t>(g.size());
  const double n = static_cast<double>(total);
  const double m = (n + 1.0) / 2.0;
  double between = 0.0;
  for (const auto& g : groups) {
    const double d = sample::mean(g) - m;
    between = between + static_cast<double>(g.size()) * (d * d);
  }
  double all = 0.0;
  for (const auto& g : groups) {
    tabulon::detail::KBNSum s;
    for (const double r : g) s.add((r - m) * (r - m));
    all = all + s.total();
  }
  return ((n - 1.0) * between) / all;
}

KruskalWallisTest detail::test_of(std::size_t samples, double h) {
  double p = 1.0;
  // Negated so that a NaN h enters the branch too, instead of keeping p = 1.
  if (!(h <= 0.0)) {
    const auto ndf = static_cast<std::int64_t>(samples) - 1;
    // Raises the error of the distribution for 0 degrees of freedom.
    static_cast<void>(distribution::chi_squared::chiSquared(ndf));
    p = 1.0 - tabulon::detail::special::incompleteGamma(static_cast<double>(ndf) / 2.0, h / 2.0);
  }
  return KruskalWallisTest(tabulon::types::mkPValue(p), h, types::Unit{});
}

std::vector<std::vector<double>> kruskalWallisRank(std::span<const Sample> samples) {
  return detail::rank_groups(samples);
}

double kruskalWallis(std::span<const Sample> samples) {
  return detail::h_of(detail::rank_groups(samples));
}

std::optional<KruskalWallisTest> kruskalWallisTest(std::span<const Sample> samples) {
  if (samples.empty()) return std::nullopt;
  for (const Sample s : samples) {
    // One short sample withholds the whole result, as chi-squared only approximates H, poorly for
    // small groups.
    if (s.size() < 5) return std::nullopt;
  }
  return detail::test_of(samples.size(), kruskalWallis(samples));
}

}  // namespace tabulon::test::kruskal_wallis
