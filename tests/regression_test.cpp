#include "tabulon/regression.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tabulon/error.hpp"
#include "tabulon/resampling.hpp"
#include "tabulon/sample.hpp"
#include "tabulon/sample/internal.hpp"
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
      // Empty data is refused before any matrix is built.
      {{{}}, {}, "fewer rows than columns (0,2)"},
      {{{}, {}, {}}, {}, "fewer rows than columns (0,4)"},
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

// Exact dyadic data: predictor j at row i from an integer pattern, and a
// responder near a fixed combination of the predictors.
struct Data {
  VV xs;
  V y;
};

Data patterned(std::size_t n, std::size_t k) {
  Data d{VV(k, V(n)), V(n)};
  for (std::size_t i = 0; i < n; ++i) {
    double s = static_cast<double>(static_cast<long>((i * 31337) % 101) - 50) / 128.0 + 3.0;
    for (std::size_t j = 0; j < k; ++j) {
      const double x =
          static_cast<double>((i * 7919 + j * 104729 + i * i * (j + 3)) % 1009) / 64.0 - 7.5;
      d.xs[j][i] = x;
      s += static_cast<double>(static_cast<long>(j % 5) - 2) * 0.75 * x;
    }
    d.y[i] = s;
  }
  return d;
}

// The design of the predictors: their values as columns, then ones.
Matrix design_of(const VV& xs) {
  const auto n = static_cast<Eigen::Index>(xs.front().size());
  const auto k = static_cast<Eigen::Index>(xs.size());
  Matrix a(n, k + 1);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j = 0; j < k; ++j)
      a(i, j) = xs[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
    a(i, k) = 1.0;
  }
  return a;
}

TEST(OlsRegress, SameBitsAsOlsAndRSquareOfTheDesign) {
  // Row counts off the vector width, and 61 columns for Eigen's blocked QR.
  const std::size_t shapes[][2] = {{6, 2}, {7, 1}, {997, 3}, {1000, 1}, {4099, 6}, {250, 60}};
  for (const auto& [n, k] : shapes) {
    SCOPED_TRACE(::testing::Message() << n << " rows, " << k << " predictors");
    const Data d = patterned(n, k);
    const Matrix a = design_of(d.xs);
    const V beta = r::ols(a, d.y);
    const auto [coefficients, r2] = r::olsRegress(d.xs, d.y);
    ASSERT_EQ(coefficients.size(), beta.size());
    for (std::size_t j = 0; j < beta.size(); ++j) EXPECT_BITS(beta[j], coefficients[j]);
    EXPECT_BITS(r::rSquare(a, d.y, beta), r2);
  }
}

TEST(OlsRegress, BitsOfEigensQrOnThisTarget) {
  // The results of least squares before the design was built column-major,
  // recorded as Eigen 3.4's QR gives them with AVX2 and FMA (x86-64-v3) and
  // with SSE2 alone (baseline x86-64); other targets have other last bits.
  // R² is the same on both.
#if defined(EIGEN_VECTORIZE_AVX2) && defined(EIGEN_VECTORIZE_FMA) && \
    !defined(EIGEN_VECTORIZE_AVX512)
  constexpr bool avx2_fma = true;
#elif defined(EIGEN_VECTORIZE_SSE2) && !defined(EIGEN_VECTORIZE_SSE3)
  constexpr bool avx2_fma = false;
#else
  GTEST_SKIP() << "no bits recorded for this target";
  constexpr bool avx2_fma = false;
#endif
  struct Case {
    std::size_t n, k;
    double r2;
    V avx2_fma_beta;
    V sse2_beta;
  };
  const Case cases[] = {
      {6,
       2,
       0x1.ffa7505f33aaep-1,
       {-0x1.79a66168bce23p+0, -0x1.874a7e31cdac1p-1, 0x1.6edd7b0622f5dp+1},
       {-0x1.79a66168bce23p+0, -0x1.874a7e31cdac1p-1, 0x1.6edd7b0622f5dp+1}},
      {997,
       3,
       0x1.ff8950ed7474fp-1,
       {-0x1.7f6dd2ce1e436p+0, -0x1.81483472cb479p-1, 0x1.0a15d83065347p-8, 0x1.7fb462f0c9491p+1},
       {-0x1.7f6dd2ce1e438p+0, -0x1.81483472cb47bp-1, 0x1.0a15d83065372p-8, 0x1.7fb462f0c948ep+1}},
      {1000,
       1,
       0x1.ff6ed6214cf8fp-1,
       {-0x1.7f721c18054abp+0, 0x1.7fd4cd651bad3p+1},
       {-0x1.7f721c18054adp+0, 0x1.7fd4cd651bad3p+1}},
      {4099,
       6,
       0x1.ffd86327616dep-1,
       {-0x1.7fdfe54951012p+0, -0x1.80092523f8a9cp-1, 0x1.a50c35a0ee024p-15, 0x1.7ff446260b1c9p-1,
        0x1.7fe7a563311fdp+0, -0x1.8019281d040edp+0, 0x1.7ffd934c69e4bp+1},
       {-0x1.7fdfe54951011p+0, -0x1.80092523f8a9fp-1, 0x1.a50c35a0fc5c3p-15, 0x1.7ff446260b1d1p-1,
        0x1.7fe7a56331206p+0, -0x1.8019281d040e5p+0, 0x1.7ffd934c69e44p+1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " rows, " << c.k << " predictors");
    const V& expected = avx2_fma ? c.avx2_fma_beta : c.sse2_beta;
    const Data d = patterned(c.n, c.k);
    const auto [beta, r2] = r::olsRegress(d.xs, d.y);
    ASSERT_EQ(beta.size(), expected.size());
    for (std::size_t j = 0; j < beta.size(); ++j) EXPECT_BITS(expected[j], beta[j]);
    EXPECT_BITS(c.r2, r2);
  }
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
  EXPECT_EQ(r::rSquare(a, V{}, V{}), 1.0);                 // nothing to explain
  EXPECT_EQ(r::rSquare(Matrix(0, 2), V{}, V{1, 0}), 1.0);  // nor without rows
  EXPECT_EQ(r::rSquare(a, V{5, 5, 5}, V{0, 5}), 1.0);      // constant, fitted exactly
  EXPECT_EQ(r::rSquare(a, V{5, 5, 5}, V{1, 5}), 0.0);      // constant, with residuals
  EXPECT_EQ(r::rSquare(a, V{1, 2, 3}, V{-10, 0}), 0.0);    // worse than the mean: never negative
  EXPECT_EQ(r::rSquare(a, V{1, 2, 3}, V{1, 0}), 1.0);
  // A NaN coefficient makes 1 − SSres/SStot NaN, which is not in [0, 1].
  EXPECT_EQ(r::rSquare(a, V{1, 2, 3}, V{std::nan(""), 0}), 0.0);
}

TEST(RSquare, CompensatedSumsRowByRow) {
  // Each row holds +2^60 and −2^60 at random places among small values, so
  // a plain sum loses the small values the big ones absorb, and a compensated
  // sum keeps them only if it takes the right form of its correction at every
  // step (big after small, small after big). 103 rows, not a multiple of the
  // vector width. The reference follows the formula with the library's
  // compensated sum of each row's terms.
  const Eigen::Index m = 103;
  const Eigen::Index p = 6;
  std::uint64_t state = 12345;
  const auto next = [&state](std::uint64_t k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return (state >> 33) % k;
  };
  Matrix a(m, p);
  const V beta(static_cast<std::size_t>(p), 1.0);
  V y(static_cast<std::size_t>(m));
  for (Eigen::Index i = 0; i < m; ++i) {
    for (Eigen::Index j = 0; j < p; ++j) a(i, j) = static_cast<double>(next(64)) / 8.0 - 4.0;
    const auto up = static_cast<Eigen::Index>(next(p));
    const auto down = (up + 1 + static_cast<Eigen::Index>(next(p - 1))) % p;
    a(i, up) = 0x1p60;
    a(i, down) = -0x1p60;
  }
  V fitted(static_cast<std::size_t>(m));
  for (Eigen::Index i = 0; i < m; ++i) {
    V terms;
    for (Eigen::Index j = 0; j < p; ++j)
      terms.push_back(beta[static_cast<std::size_t>(j)] * a(i, j));
    const auto ii = static_cast<std::size_t>(i);
    fitted[ii] = tabulon::sample::internal::sum(terms);
    y[ii] = fitted[ii] + static_cast<double>(next(16)) / 16.0;
  }
  const double mean = tabulon::sample::mean(y);
  V deviations;
  V residuals;
  for (std::size_t i = 0; i < y.size(); ++i) {
    deviations.push_back((y[i] - mean) * (y[i] - mean));
    const double e = y[i] - fitted[i];
    residuals.push_back(e * e);
  }
  const double expected =
      1.0 - tabulon::sample::internal::sum(residuals) / tabulon::sample::internal::sum(deviations);
  ASSERT_GT(expected, 0.0);
  ASSERT_LT(expected, 1.0);
  EXPECT_BITS(expected, r::rSquare(a, y, beta));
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
// does, one generator at a time (splitGen(2, h) is h and the next generator
// split from it), each worker drawing its resamples as soon as it has its own
// generator and worker 0 last from what remains of g. The fits come in another
// order than the call's, which the sorted values do not see, and a large W
// costs no memory here.
std::vector<r::Fit> sequential_fits(tabulon::random::Gen& g, std::int64_t n, std::int64_t w,
                                    const r::Regression& f, const VV& xs, const V& y) {
  const std::int64_t rows = static_cast<std::int64_t>(y.size());
  std::vector<r::Fit> fits;
  const auto draw = [&](tabulon::random::Gen& gen, std::int64_t j) {
    const std::int64_t count = n / w + (j < n % w ? 1 : 0);
    for (std::int64_t k = 0; k < count; ++k) {
      std::vector<std::int64_t> idx(static_cast<std::size_t>(rows));
      for (auto& i : idx)
        i = tabulon::random::uniformR(static_cast<std::int64_t>(0), rows - 1, gen);
      VV sx(xs.size(), V(idx.size()));
      V sy(idx.size());
      for (std::size_t t = 0; t < idx.size(); ++t) {
        for (std::size_t p = 0; p < xs.size(); ++p)
          sx[p][t] = xs[p][static_cast<std::size_t>(idx[t])];
        sy[t] = y[static_cast<std::size_t>(idx[t])];
      }
      fits.push_back(f(sx, sy));
    }
  };
  for (std::int64_t j = 1; j < w; ++j) {
    auto two = tabulon::resampling::splitGen(2, g);
    draw(two[1], j);
  }
  draw(g, 0);
  return fits;
}

TEST(BootstrapRegress, MatchesSequentialRecomputationForEveryWorkerCount) {
  const auto cl = tabulon::types::cl90;
  // Worker counts far above the machine's threads included: the workers, not
  // the threads, decide the result.
  std::vector<std::pair<std::int64_t, std::int64_t>> cases;  // (W, N)
  for (const std::int64_t w : {1, 3, 8}) {
    for (const std::int64_t n : {5, 40}) cases.emplace_back(w, n);
  }
  cases.insert(cases.end(), {{10000, 40}, {10000, 15000}, {100000, 5}, {100000, 40}});
  for (const auto& [w, n] : cases) {
    auto g = seeded(11);
    auto g_seq = seeded(11);
    const auto expected = sequential_fits(g_seq, n, w, r::olsRegress, xs1, ys1);
    const auto [coefs, r2] = r::detail::bootstrapRegressWith(w, g, n, cl, r::olsRegress, xs1, ys1);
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

// A regression of plain sums, one operation at a time: its bits depend only
// on the rows drawn, where olsRegress's depend on Eigen's kernels (fused
// multiply-adds where the target has them).
r::Fit sums_fit(std::span<const V> xs, std::span<const double> ys) {
  double sxy = 0.0;
  double sy = 0.0;
  double sxx = 0.0;
  for (std::size_t i = 0; i < ys.size(); ++i) {
    sxy += xs[0][i] * ys[i];
    sy += ys[i];
    sxx += xs[0][i] * xs[0][i];
  }
  return {{sxy, sy}, sxx};
}

// The bits of the runtime that started a thread per worker, recorded from it
// (the bounds' distances at 90% of the two sums and of the third; and
// tabulon::testing::bits_hash of the generator's 258 words taken as doubles)
// before workers shared threads.
TEST(BootstrapRegress, KeepsTheBitsOfOneThreadPerWorker) {
  struct Case {
    std::int64_t w, n;
    std::array<double, 6> bounds;
    std::uint64_t gen;
  };
  const Case cases[] = {
      {64, 1000,
       {0x1.8ecccccccccccp+6, 0x1.8a00000000004p+6, 0x1.499999999999ap+3, 0x1.466666666666p+3,
        0x1.8p+6, 0x1.88p+6},
       0x831422183f7b9619ULL},
      {64, 25000,
       {0x1.919999999999ap+6, 0x1.959999999999cp+6, 0x1.5cccccccccccep+3, 0x1.4999999999998p+3,
        0x1.8cp+6, 0x1.9p+6},
       0xe940fbb54ad993f4ULL},
      {10000, 1000,
       {0x1.7799999999999p+6, 0x1.ae66666666668p+6, 0x1.5333333333334p+3, 0x1.5ccccccccccdp+3,
        0x1.7p+6, 0x1.acp+6},
       0x2b4fedfa152a245eULL},
      {10000, 25000,
       {0x1.84ccccccccccdp+6, 0x1.a59999999999cp+6, 0x1.5333333333334p+3, 0x1.5666666666668p+3,
        0x1.7cp+6, 0x1.98p+6},
       0x8deee3031f7e4912ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "W " << c.w << ", N " << c.n);
    auto g = seeded(11);
    const auto [coefs, r2] =
        r::detail::bootstrapRegressWith(c.w, g, c.n, tabulon::types::cl90, sums_fit, xs1, ys1);
    ASSERT_EQ(coefs.size(), 2u);
    const std::array<double, 6> got{
        coefs[0].estError().confIntLDX(), coefs[0].estError().confIntUDX(),
        coefs[1].estError().confIntLDX(), coefs[1].estError().confIntUDX(),
        r2.estError().confIntLDX(),       r2.estError().confIntUDX()};
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(tabulon::testing::same_bits(c.bounds[i], got[i])) << i;
    }
    const std::vector<double> words(g.words().begin(), g.words().end());
    EXPECT_EQ(tabulon::testing::bits_hash(words), c.gen);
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

TEST(BootstrapRegress, EmptyDataFailsInTheRegression) {
  // Zero-length vectors pass the checks; nothing is drawn and every resample
  // hands the regression empty data, which least squares refuses.
  auto g = seeded(4);
  EXPECT_THROW_MSG(r::bootstrapRegress(g, 10, tabulon::types::cl95, r::olsRegress, VV{{}}, V{}),
                   tabulon::Error, "fewer rows than columns (0,2)");
  EXPECT_THROW_MSG(r::detail::bootstrapRegressWith(3, g, 10, tabulon::types::cl95, r::olsRegress,
                                                   VV{{}, {}}, V{}),
                   tabulon::Error, "fewer rows than columns (0,3)");
}

TEST(BootstrapRegress, WorkerCountBelowOneIsRefused) {
  // No worker would leave no resample to read a bound from.
  for (const std::int64_t w : {0, -2}) {
    auto g = seeded(6);
    EXPECT_THROW_MSG(
        r::detail::bootstrapRegressWith(w, g, 10, tabulon::types::cl95, r::olsRegress, xs1, ys1),
        tabulon::Error,
        "bootstrapRegress: number of workers must be positive, got " + std::to_string(w));
    EXPECT_EQ(g, seeded(6));
  }
}

TEST(BootstrapRegress, FailuresReachTheCallerWithoutAHang) {
  auto g = seeded(9);
  // Two rows cannot fit a line with two predictors and an intercept.
  EXPECT_THROW_MSG(r::detail::bootstrapRegressWith(4, g, 20, tabulon::types::cl95, r::olsRegress,
                                                   VV{{1, 2}, {3, 5}}, V{1, 2}),
                   tabulon::Error, "fewer rows than columns (2,3)");
  for (const std::int64_t w : {4, 100000}) {
    SCOPED_TRACE(w);
    std::atomic<int> calls{0};
    const r::Regression fails_once = [&](std::span<const V> x, std::span<const double> y) {
      if (++calls == 7) throw std::runtime_error("injected");
      return r::olsRegress(x, y);
    };
    EXPECT_THROW_MSG(
        r::detail::bootstrapRegressWith(w, g, 200000, tabulon::types::cl95, fails_once, xs1, ys1),
        std::runtime_error, "injected");
    // The others stopped: far fewer fits than resamples were made.
    EXPECT_LT(calls.load(), 100000);
  }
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
