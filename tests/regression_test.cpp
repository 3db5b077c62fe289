#include "tabulon/regression.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "tabulon/error.hpp"
#include "tabulon/resampling.hpp"
#include "tabulon/types.hpp"
#include "test_util.hpp"

namespace {

namespace r = tabulon::regression;
using tabulon::Matrix;
using V = std::vector<double>;
using VV = std::vector<V>;

TEST(OlsRegress, ExactLineHasSlopeInterceptAndRSquareOne) {
  const auto [beta, r2] = r::olsRegress(VV{{1, 2, 3}}, V{2, 4, 6});
  ASSERT_EQ(beta.size(), 2u);
  EXPECT_NEAR(beta[0], 2.0, 1e-12);  // slope first, intercept last
  EXPECT_NEAR(beta[1], 0.0, 1e-12);
  EXPECT_NEAR(r2, 1.0, 1e-12);
}

TEST(OlsRegress, TwoPredictorsAgainstIndependentFit) {
  // R 4.2: coef(lm(y ~ x1 + x2)) with x1 = 1:6, x2 = c(2, 1, 4, 3, 6, 5),
  // y = c(3.1, 3.9, 7.2, 7.8, 11.1, 11.8); summary()$r.squared.
  const auto [beta, r2] =
      r::olsRegress(VV{{1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}}, V{3.1, 3.9, 7.2, 7.8, 11.1, 11.8});
  ASSERT_EQ(beta.size(), 3u);
  EXPECT_REL(1.34375, beta[0], 1e-12);
  EXPECT_REL(0.64375, beta[1], 1e-12);
  EXPECT_REL(0.52708333333333333, beta[2], 1e-12);
  EXPECT_REL(0.99983059240532723, r2, 1e-12);
}

TEST(OlsRegress, ChecksInOrder) {
  struct Case {
    VV predictors;
    V responder;
    const char* message;
  };
  const Case cases[] = {
      {{}, {1, 2}, "no predictors given"},
      {{{1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3}}, {1, 2}, "predictor vector length mismatch [3,4,3]"},
      {{{1, 2, 3, 4}}, {1, 2, 3, 4, 5}, "responder/predictor length mismatch (5,4)"},
      {{{1, 2}, {3, 4}}, {1, 2}, "fewer rows than columns (2,3)"},
      {{{1}}, {1}, "fewer rows than columns (1,2)"},
  };
  for (const auto& c : cases) {
    EXPECT_THROW_MSG(r::olsRegress(c.predictors, c.responder), tabulon::Error, c.message);
  }
}

TEST(Ols, SquareSystemPassesAndZeroDiagonalGivesNonFinite) {
  Matrix a(2, 2);
  a << 2, 0, 0, 4;
  const V x = r::ols(a, V{2, 8});
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(x[1], 2.0, 1e-15);
  Matrix singular(2, 2);
  singular << 1, 1, 1, 1;
  const V y = r::ols(singular, V{1, 2});
  EXPECT_FALSE(std::isfinite(y[0]) && std::isfinite(y[1]));
}

TEST(Ols, RightHandSideMustMatchTheRows) {
  Matrix a(3, 2);
  a << 1, 1, 2, 1, 3, 1;
  EXPECT_THROW_MSG(r::ols(a, V{1, 2}), tabulon::Error, "row/vector mismatch (3,2)");
  EXPECT_THROW_MSG(r::ols(a.transpose(), V{1, 2}), tabulon::Error, "fewer rows than columns (2,3)");
}

TEST(RSquare, EdgeCases) {
  Matrix a(3, 2);
  a << 1, 1, 2, 1, 3, 1;
  EXPECT_EQ(r::rSquare(a, V{}, V{}), 1.0);               // nothing to explain
  EXPECT_EQ(r::rSquare(a, V{5, 5, 5}, V{0, 5}), 1.0);    // constant, fitted exactly
  EXPECT_EQ(r::rSquare(a, V{5, 5, 5}, V{1, 5}), 0.0);    // constant, with residuals
  EXPECT_EQ(r::rSquare(a, V{1, 2, 3}, V{-10, 0}), 0.0);  // worse than the mean: never negative
  EXPECT_EQ(r::rSquare(a, V{1, 2, 3}, V{1, 0}), 1.0);
  // A NaN coefficient makes 1 − SSres/SStot NaN, which is not in [0, 1].
  EXPECT_EQ(r::rSquare(a, V{1, 2, 3}, V{std::nan(""), 0}), 0.0);
}

TEST(RSquare, MatrixMustHoldTheResponderAndCoefficients) {
  Matrix a(2, 2);
  a << 1, 1, 2, 1;
  EXPECT_THROW_MSG(r::rSquare(a, V{1, 2, 3}, V{1, 0}), tabulon::Error,
                   "rSquare: design matrix (2,2) smaller than responder and coefficients (3,2)");
  EXPECT_THROW_MSG(r::rSquare(a, V{1, 2}, V{1, 0, 0}), tabulon::Error,
                   "rSquare: design matrix (2,2) smaller than responder and coefficients (2,3)");
}

// Bootstrap regression.

tabulon::random::Gen seeded(std::uint32_t s) {
  std::array<std::uint32_t, 256> seed{};
  for (std::uint32_t i = 0; i < 256; ++i) seed[i] = i * 2654435761u + s;
  return tabulon::random::initialize(seed);
}

const VV xs1{{1, 2, 3, 4, 5, 6, 7, 8}};
const V ys1{1.5, 1.9, 3.2, 3.8, 5.1, 6.3, 6.8, 8.4};

// The fits of a sequential recomputation: split the generator as the call
// does, then each worker's resamples drawn in turn from its own generator.
std::vector<r::Fit> sequential_fits(tabulon::random::Gen& g, std::int64_t n, std::int64_t w,
                                    const r::Regression& f, const VV& xs, const V& y) {
  auto gens = tabulon::resampling::splitGen(w, g);
  const std::int64_t rows = static_cast<std::int64_t>(y.size());
  std::vector<r::Fit> fits;
  for (std::int64_t j = 0; j < w; ++j) {
    const std::int64_t count = n / w + (j < n % w ? 1 : 0);
    for (std::int64_t k = 0; k < count; ++k) {
      std::vector<std::int64_t> idx(static_cast<std::size_t>(rows));
      for (auto& i : idx)
        i = tabulon::random::uniformR(static_cast<std::int64_t>(0), rows - 1,
                                      gens[static_cast<std::size_t>(j)]);
      VV sx(xs.size(), V(idx.size()));
      V sy(idx.size());
      for (std::size_t t = 0; t < idx.size(); ++t) {
        for (std::size_t p = 0; p < xs.size(); ++p)
          sx[p][t] = xs[p][static_cast<std::size_t>(idx[t])];
        sy[t] = y[static_cast<std::size_t>(idx[t])];
      }
      fits.push_back(f(sx, sy));
    }
  }
  return fits;
}

TEST(BootstrapRegress, MatchesSequentialRecomputationForEveryWorkerCount) {
  const auto cl = tabulon::types::cl90;
  for (const std::int64_t w : {1, 3, 8}) {
    for (const std::int64_t n : {5, 40}) {
      auto g = seeded(11);
      auto g_seq = seeded(11);
      const auto expected = sequential_fits(g_seq, n, w, r::olsRegress, xs1, ys1);
      const auto [coefs, r2] =
          r::detail::bootstrapRegressWith(w, g, n, cl, r::olsRegress, xs1, ys1);
      const r::Fit full = r::olsRegress(xs1, ys1);
      ASSERT_EQ(coefs.size(), 2u);
      const double c = static_cast<double>(n) * (cl.significanceLevel() / 2.0);
      const auto lo = static_cast<std::size_t>(std::nearbyint(c));
      const auto hi = std::min(static_cast<std::size_t>(static_cast<double>(n) - c),
                               static_cast<std::size_t>(n - 1));
      for (std::size_t i = 0; i <= coefs.size(); ++i) {
        V values;
        for (const auto& fit : expected)
          values.push_back(i < coefs.size() ? fit.first[i] : fit.second);
        std::sort(values.begin(), values.end());
        const auto& e = i < coefs.size() ? coefs[i] : r2;
        const double point = i < coefs.size() ? full.first[i] : full.second;
        EXPECT_EQ(e.estPoint(), point);
        EXPECT_EQ(e.estError().confIntLDX(), point - values[lo]) << w << " " << n << " " << i;
        EXPECT_EQ(e.estError().confIntUDX(), values[hi] - point) << w << " " << n << " " << i;
        EXPECT_EQ(e.estError().confIntCL(), cl);
      }
      // The caller's generator ends as the sequential one does.
      EXPECT_EQ(g, g_seq);
    }
  }
}

TEST(BootstrapRegress, ReproducibleForAFixedWorkerCount) {
  auto a = seeded(5);
  auto b = seeded(5);
  const auto ra =
      r::detail::bootstrapRegressWith(4, a, 50, tabulon::types::cl95, r::olsRegress, xs1, ys1);
  const auto rb =
      r::detail::bootstrapRegressWith(4, b, 50, tabulon::types::cl95, r::olsRegress, xs1, ys1);
  EXPECT_EQ(ra, rb);
  EXPECT_EQ(a, b);
  // Another worker count splits otherwise.
  auto c = seeded(5);
  r::detail::bootstrapRegressWith(2, c, 50, tabulon::types::cl95, r::olsRegress, xs1, ys1);
  EXPECT_NE(a, c);
}

TEST(BootstrapRegress, PercentileIndices) {
  // A regression whose only coefficient is the resample's index in draw
  // order, so that sorted value k is k.
  struct Case {
    std::int64_t n;
    tabulon::types::CL<double> cl;
    double lower, upper;
  };
  const Case cases[] = {
      {100, tabulon::types::cl95, 2, 97},          // c = 2.5: ties to even
      {100, *tabulon::types::mkCLE(0.95), 3, 97},  // α just above 0.05
      {10, *tabulon::types::mkCLFromSignificanceE(0.05), 0, 9},
      {3, *tabulon::types::mkCLFromSignificanceE(1.0), 2, 1},  // bounds as they come
      {1, tabulon::types::cl95, 0, 0},
      {10, *tabulon::types::mkCLFromSignificanceE(0.0), 0, 9},
  };
  for (const auto& c : cases) {
    std::atomic<int> next{0};
    const r::Regression f = [&](std::span<const V>, std::span<const double>) {
      return r::Fit{{static_cast<double>(next++)}, 0.5};
    };
    auto g = seeded(1);
    const auto [coefs, r2] = r::detail::bootstrapRegressWith(3, g, c.n, c.cl, f, xs1, ys1);
    const double point = static_cast<double>(c.n);  // the full fit comes last
    EXPECT_EQ(coefs.at(0).estPoint(), point);
    EXPECT_EQ(coefs[0].estError().confIntLDX(), point - c.lower) << c.n;
    EXPECT_EQ(coefs[0].estError().confIntUDX(), c.upper - point) << c.n;
    EXPECT_EQ(r2.estError().confIntLDX(), 0.0);
  }
}

TEST(BootstrapRegress, ChecksInOrderLeaveTheGeneratorUntouched) {
  struct Case {
    std::int64_t n;
    VV predictors;
    V responder;
    const char* message;
  };
  const Case cases[] = {
      {0, {}, {}, "bootstrapRegress: number of resamples must be positive"},
      {-5, {{1, 2}}, {1, 2}, "bootstrapRegress: number of resamples must be positive"},
      {10, {}, {1, 2}, "bootstrapRegress: predictor vectors must not be empty"},
      {10,
       {{1, 2, 3}, {1, 2, 3, 4}, {1, 2, 3}},
       {1, 2, 3},
       "bootstrapRegress: all predictor vectors must be of the same length, lengths provided are: "
       "[3,4]"},
      {10,
       {{1, 2, 3, 4}},
       {1, 2, 3, 4, 5},
       "bootstrapRegress: responder vector length [5] must be the same as predictor vectors' "
       "length [4]"},
  };
  for (const auto& c : cases) {
    auto g = seeded(3);
    EXPECT_THROW_MSG(
        r::bootstrapRegress(g, c.n, tabulon::types::cl95, r::olsRegress, c.predictors, c.responder),
        tabulon::Error, c.message);
    EXPECT_EQ(g, seeded(3));
  }
}

TEST(BootstrapRegress, FailuresReachTheCallerWithoutAHang) {
  auto g = seeded(9);
  // Two rows cannot fit a line with two predictors and an intercept.
  EXPECT_THROW_MSG(r::detail::bootstrapRegressWith(4, g, 20, tabulon::types::cl95, r::olsRegress,
                                                   VV{{1, 2}, {3, 5}}, V{1, 2}),
                   tabulon::Error, "fewer rows than columns (2,3)");
  std::atomic<int> calls{0};
  const r::Regression fails_once = [&](std::span<const V> x, std::span<const double> y) {
    if (++calls == 7) throw std::runtime_error("injected");
    return r::olsRegress(x, y);
  };
  EXPECT_THROW_MSG(
      r::detail::bootstrapRegressWith(4, g, 400, tabulon::types::cl95, fails_once, xs1, ys1),
      std::runtime_error, "injected");
  // A resample whose coefficients are fewer than the full fit's.
  std::atomic<int> seen{0};
  const r::Regression shrinking = [&](std::span<const V> x, std::span<const double> y) {
    r::Fit fit = r::olsRegress(x, y);
    if (seen++ == 0) fit.first.pop_back();
    return fit;
  };
  EXPECT_THROW(r::detail::bootstrapRegressWith(1, g, 3, tabulon::types::cl95, shrinking, xs1, ys1),
               std::out_of_range);
}

}  // namespace
