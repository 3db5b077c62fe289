/*
 * Checks the Kruskal-Wallis test in three steps: the ranks of the pooled values split back by
 * sample, the statistic H, and the full test with its p-value. Small inputs have ranks and H that
 * can be worked out by hand, while p-values are compared with references from mpmath and SciPy.
 * The cases share no state, so they can run in any order.
 */
#include "tabulon/test/kruskal_wallis.hpp"

#include <gtest/gtest.h>

#include <cmath>     // std::isnan, std::nan
#include <cstdint>   // std::int64_t
#include <optional>  // std::nullopt
#include <vector>    // std::vector

#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace kw = tabulon::test::kruskal_wallis;
using Samples = std::vector<std::vector<double>>;
using Groups = std::vector<std::vector<double>>;

TEST(KruskalWallis, Ranks) {
  // Every group ascending, whatever the order of its sample.
  EXPECT_EQ(kw::kruskalWallisRank(Samples{{3, 1}, {2}}), (Groups{{1, 3}, {2}}));
  // The two 2s hold places 2 and 3 of the pooled order, so each gets the mean rank 2.5, and 3 gets
  // rank 4.
  EXPECT_EQ(kw::kruskalWallisRank(Samples{{1, 2}, {2, 3}}), (Groups{{1, 2.5}, {2.5, 4}}));
  // No group for an empty sample.
  EXPECT_EQ(kw::kruskalWallisRank(Samples{{1, 2}, {}, {3}}), (Groups{{1, 2}, {3}}));
  EXPECT_EQ(kw::kruskalWallisRank(Samples{}), Groups{});
  EXPECT_EQ(kw::kruskalWallisRank(Samples{{}, {}}), Groups{});
  // Any ordered element type; doubles through spans too.
  EXPECT_EQ(kw::kruskalWallisRank(std::vector<std::vector<std::int64_t>>{{5, 1}, {3}}),
            (Groups{{1, 3}, {2}}));
  const std::vector<double> x{3, 1}, y{2};
  const std::vector<tabulon::Sample> spans{x, y};
  EXPECT_EQ(kw::kruskalWallisRank(std::span<const tabulon::Sample>(spans)), (Groups{{1, 3}, {2}}));
  EXPECT_THROW_MSG(kw::kruskalWallisRank(Samples{{1, std::nan("")}, {2}}), tabulon::Error,
                   "Tabulon.Test.Internal.rank: value not equal to itself");
}

TEST(KruskalWallis, Statistic) {
  EXPECT_EQ(kw::kruskalWallis(Samples{{3, 1}, {2}}), 0.0);
  // Mean ranks are 1.75 and 3.25 around 2.5, so H = 3·2.25/4.5 = 1.5, with 4.5 the tied ranks'
  // total sum of squares.
  EXPECT_EQ(kw::kruskalWallis(Samples{{1, 2}, {2, 3}}), 1.5);
  EXPECT_EQ(kw::kruskalWallis(Samples{{1, 2}, {}, {3}}), kw::kruskalWallis(Samples{{1, 2}, {3}}));
  // With no values, one value or only equal values the ranks have no spread, so H is 0/0.
  for (const Samples& s : {Samples{}, Samples{{}, {}}, Samples{{5, 5, 5}, {5, 5}}, Samples{{7}}}) {
    EXPECT_TRUE(std::isnan(kw::kruskalWallis(s)));
  }
}

TEST(KruskalWallis, Test) {
  EXPECT_EQ(kw::kruskalWallisTest(Samples{}), std::nullopt);
  // One sample of four is enough to withhold a result; with five in each, the next call gives one.
  EXPECT_EQ(kw::kruskalWallisTest(Samples{{1, 2, 3, 4, 5}, {6, 7, 8, 9}}), std::nullopt);
  const auto t = kw::kruskalWallisTest(Samples{{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->testStatistics(), 6.818181818181818);  // 75/11
  // mpmath 40 digits: 1 − P(1/2, 75/22).
  EXPECT_REL(0.009023438818080326569, t->testSignificance().pValue(), 1e-13);
  EXPECT_EQ(t->testDistribution(), tabulon::test::types::Unit{});
  // SciPy 1.10: scipy.stats.kruskal, which corrects for ties as H does.
  const auto ties = kw::kruskalWallisTest(Samples{
      {2.9, 3.0, 2.5, 2.6, 3.2, 3.0}, {3.8, 2.7, 4.0, 2.4, 3.0}, {2.8, 3.4, 3.7, 2.2, 2.0, 3.4}});
  ASSERT_TRUE(ties);
  EXPECT_REL(0.5773941635840542, ties->testStatistics(), 1e-13);
  // Three samples leave 2 degrees of freedom, where the p-value is exp(−H/2): exp(−0.2887) ≈
  // 0.7492.
  EXPECT_REL(0.7492391292056204, ties->testSignificance().pValue(), 1e-13);
  // H = 0 gives p = 1 even for a single sample, although its 0 degrees of freedom make the last
  // check below throw.
  for (const Samples& s : {Samples{{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}, Samples{{1, 2, 3, 4, 5}}}) {
    const auto same = kw::kruskalWallisTest(s);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->testStatistics(), 0.0);
    EXPECT_EQ(same->testSignificance().pValue(), 1.0);
  }
  // H is NaN here. Two samples give a valid 1 degree of freedom, so the error comes from the
  // p-value; a single sample fails on its degrees of freedom instead.
  EXPECT_THROW_MSG(kw::kruskalWallisTest(Samples{{4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}}), tabulon::Error,
                   "Tabulon.Types.mkPValue: probability is out if [0,1] range");
  EXPECT_THROW_MSG(kw::kruskalWallisTest(Samples{{4, 4, 4, 4, 4}}), tabulon::Error,
                   "Tabulon.Distribution.ChiSquared.chiSquared: N.D.F. must be positive. Got 0");
}

}  // namespace
