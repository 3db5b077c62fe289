#include "tabulon/resampling/bootstrap.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tabulon/error.hpp"
#include "tabulon/types.hpp"
#include "test_util.hpp"

namespace {

namespace rs = tabulon::resampling;
namespace bs = tabulon::resampling::bootstrap;
namespace ty = tabulon::types;
using rs::Bootstrap;
using V = std::vector<double>;

ty::CL<double> alpha(double a) { return *ty::mkCLFromSignificanceE(a); }

V iota(int n) {
  V v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(BasicBootstrap, PercentileIndices) {
  struct Case {
    int n;
    double alpha;
    double lower, upper;  // the values at lo and hi, equal to the indices
  };
  const Case cases[] = {
      {1000, 0.05, 25, 975},
      {10, 0.1, 0, 9},   // c = 0.5 goes to the even 0
      {30, 0.1, 2, 28},  // c = 1.5 goes to 2
  };
  for (const auto& c : cases) {
    V values = iota(c.n);
    std::reverse(values.begin(), values.end());  // sorted on a copy
    const Bootstrap<double> b(100.0, values);
    const auto e = bs::basicBootstrap(alpha(c.alpha), b);
    EXPECT_EQ(e.estPoint(), 100.0);
    EXPECT_EQ(e.estError().confIntLDX(), 100.0 - c.lower);
    EXPECT_EQ(e.estError().confIntUDX(), c.upper - 100.0);
    EXPECT_EQ(b.resamples(), values);
  }
}

TEST(BasicBootstrap, OtherElementTypesAndStorageSortByTheirOwnOrder) {
  // n = 30, α = 0.1: the bounds are the values at indices 2 and 28 of the
  // ascending order, whatever the element type and the container.
  const auto cl = alpha(0.1);
  // Long doubles that differ only beyond double precision: 1 + k·2^−60.
  std::vector<long double> ld;
  for (int k = 29; k >= 0; --k) ld.push_back(1.0L + k * 0x1p-60L);
  const auto el = bs::basicBootstrap(cl, Bootstrap<long double>(1.0L, ld));
  EXPECT_EQ(el.estError().confIntLDX(), -2 * 0x1p-60L);
  EXPECT_EQ(el.estError().confIntUDX(), 28 * 0x1p-60L);
  // Integers by their `<`.
  std::vector<int> in;
  for (int k = 29; k >= 0; --k) in.push_back(k * 10);
  const auto ei = bs::basicBootstrap(cl, Bootstrap<int>(150, in));
  EXPECT_EQ(ei.estError().confIntLDX(), 130);
  EXPECT_EQ(ei.estError().confIntUDX(), 130);
  // Floats with NaNs, which go last: the upper bound is one of them.
  std::vector<float> fl(28);
  for (int k = 0; k < 28; ++k) fl[k] = float(27 - k);
  fl.insert(fl.begin() + 5, std::numeric_limits<float>::quiet_NaN());
  fl.push_back(std::numeric_limits<float>::quiet_NaN());
  const auto ef = bs::basicBootstrap(cl, Bootstrap<float>(10.0f, fl));
  EXPECT_EQ(ef.estError().confIntLDX(), 8.0f);
  EXPECT_TRUE(std::isnan(ef.estError().confIntUDX()));
  // Doubles held in a deque, copied before the sort.
  V values = iota(30);
  std::reverse(values.begin(), values.end());
  const std::deque<double> dq(values.begin(), values.end());
  const auto ed = bs::basicBootstrap(cl, Bootstrap<double, std::deque>(15.0, dq));
  EXPECT_EQ(ed.estError().confIntLDX(), 13.0);
  EXPECT_EQ(ed.estError().confIntUDX(), 13.0);
}

TEST(BasicBootstrap, IndicesOutsideTheValuesFail) {
  EXPECT_THROW_MSG(bs::basicBootstrap(ty::cl95, Bootstrap<double>(1.0, {})), std::out_of_range,
                   "Tabulon.Resampling.Bootstrap: percentile index 0 outside 0 resampled values");
  EXPECT_THROW_MSG(bs::basicBootstrap(alpha(0.0), Bootstrap<double>(1.0, {1, 2, 3})),
                   std::out_of_range,
                   "Tabulon.Resampling.Bootstrap: percentile index 3 outside 3 resampled values");
  const auto one = bs::basicBootstrap(ty::cl95, Bootstrap<double>(2.0, {5.0}));
  EXPECT_EQ(one.estError().confIntLDX(), -3.0);
  EXPECT_EQ(one.estError().confIntUDX(), 3.0);
}

using Pairs = std::vector<std::pair<rs::Estimator, Bootstrap<double>>>;

TEST(BootstrapBCA, KnownInterval) {
  // Sample (1, 2, 3), mean 2; jackknife means (2.5, 2, 1.5) give S3 = 0, so
  // no acceleration; k = 5 of 10 below 2 gives z0 = 0, and with z = Φ⁻¹(0.1)
  // the positions are 10·Φ(±1.2816) = 1 and 9: distances 0.8 and 1.0.
  const V x{1, 2, 3};
  const V r{1.0, 1.2, 1.4, 1.6, 1.8, 2.2, 2.4, 2.6, 2.8, 3.0};
  const Pairs pairs{{rs::Mean{}, Bootstrap<double>(2.0, r)}};
  const auto out = bs::bootstrapBCA(alpha(0.2), x, pairs);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].get().estPoint(), 2.0);
  EXPECT_EQ(out[0].get().estError().confIntLDX(), 2.0 - 1.2);
  EXPECT_EQ(out[0].get().estError().confIntUDX(), 3.0 - 2.0);
}

TEST(BootstrapBCA, ZeroWidthCases) {
  const V r{1, 2, 3, 4};
  const auto zero = [](const auto& outcome, double pt) {
    const auto& e = outcome.get();
    EXPECT_EQ(e.estPoint(), pt);
    EXPECT_EQ(e.estError().confIntLDX(), 0.0);
    EXPECT_EQ(e.estError().confIntUDX(), 0.0);
  };
  // A one-element sample, whatever the resamples (even none).
  const auto one =
      bs::bootstrapBCA(ty::cl95, V{7}, Pairs{{rs::Mean{}, Bootstrap<double>(7.0, {})}});
  zero(one.at(0), 7.0);
  // k = 0 (all at or above the point) and k = n (all below).
  const auto ends = bs::bootstrapBCA(
      ty::cl95, V{1, 2, 3},
      Pairs{{rs::Mean{}, Bootstrap<double>(1.0, r)}, {rs::Mean{}, Bootstrap<double>(9.0, r)}});
  zero(ends.at(0), 1.0);
  zero(ends.at(1), 9.0);
}

TEST(BootstrapBCA, EqualJackknifeValuesHaveNoAcceleration) {
  // The median of (1, 2, 2, 2, 3) leaves out one value at a time: every
  // jackknife value is 2, so S2 = 0; the interval must still contain 2.
  const V x{1, 2, 2, 2, 3};
  const rs::Estimator median = rs::Function{[](tabulon::Sample s) {
    V v(s.begin(), s.end());
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }};
  const V r{1, 1.5, 2, 2, 2, 2, 2, 2.5, 3, 3};
  const auto out = bs::bootstrapBCA(ty::cl95, x, Pairs{{median, Bootstrap<double>(2.0, r)}});
  const auto& e = out.at(0).get();
  EXPECT_GE(e.estError().confIntLDX(), 0.0);
  EXPECT_GE(e.estError().confIntUDX(), 0.0);
  EXPECT_GT(e.estError().confIntLDX() + e.estError().confIntUDX(), 0.0);
}

TEST(BootstrapBCA, SignificanceZeroTakesTheFirstValue) {
  const V r{1.0, 1.5, 2.5, 3.0};
  const auto out =
      bs::bootstrapBCA(alpha(0.0), V{1, 2, 3}, Pairs{{rs::Mean{}, Bootstrap<double>(2.0, r)}});
  EXPECT_EQ(out.at(0).get().estError().confIntLDX(), 2.0 - 1.0);
  EXPECT_EQ(out.at(0).get().estError().confIntUDX(), 1.0 - 2.0);
}

TEST(BootstrapBCA, FailuresStayWithTheirElement) {
  const V x{1, 2, 3};
  const V r{1, 2, 3, 4};
  const Pairs pairs{{rs::Mean{}, Bootstrap<double>(2.5, r)},
                    {rs::Mean{}, Bootstrap<double>(2.0, {})},  // 0/0: the quantile's range error
                    {rs::VarianceUnbiased{}, Bootstrap<double>(2.5, r)}};
  const auto out = bs::bootstrapBCA(ty::cl95, x, pairs);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NO_THROW(out[0].get());
  EXPECT_THROW_MSG(out[1].get(), tabulon::Error,
                   "Tabulon.Distribution.Normal.quantile: p must be in [0,1] range. Got: NaN");
  EXPECT_NO_THROW(out[2].get());
  EXPECT_TRUE(bs::bootstrapBCA(ty::cl95, x, Pairs{}).empty());
}

}  // namespace
