#include "tabulon/regression.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "tabulon/error.hpp"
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
  EXPECT_EQ(r::rSquare(a, V{}, V{}), 1.0);                   // nothing to explain
  EXPECT_EQ(r::rSquare(a, V{5, 5, 5}, V{0, 5}), 1.0);        // constant, fitted exactly
  EXPECT_EQ(r::rSquare(a, V{5, 5, 5}, V{1, 5}), 0.0);        // constant, with residuals
  EXPECT_EQ(r::rSquare(a, V{1, 2, 3}, V{-10, 0}), 0.0);      // worse than the mean: never negative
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

}  // namespace
