#pragma once

// Linear models by ordinary least squares (Householder QR and back
// substitution), their coefficient of determination, and percentile
// intervals on any regression by a bootstrap over the rows.

#include <span>     // std::span
#include <utility>  // std::pair
#include <vector>   // std::vector

#include "tabulon/export.hpp"  // TABULON_API
#include "tabulon/matrix.hpp"  // tabulon::Matrix

namespace tabulon::regression {

/// Coefficients and R² of a fit.
using Fit = std::pair<std::vector<double>, double>;

/// Least squares of the responder on the predictors with an intercept: the
/// coefficients (one per predictor, in order, then the intercept) and R².
/// Throws `Error` "no predictors given", "predictor vector length mismatch
/// [l0,l1,…]", "responder/predictor length mismatch (m,n)", and "fewer rows
/// than columns (n,k+1)" from `ols`. Safe to call concurrently.
TABULON_API Fit olsRegress(std::span<const std::vector<double>> predictors,
                           std::span<const double> responder);

/// The x minimising |A·x − b|², by Householder QR of A, Qᵀb (Q never formed)
/// and back substitution. Throws `Error` "fewer rows than columns (r,c)" and
/// "row/vector mismatch (r,len)" when b's length is not the row count.
TABULON_API std::vector<double> ols(const Matrix& a, std::span<const double> b);

/// R² of the fit y ≈ A·β, clamped to [0, 1]: 1 − SSres/SStot from
/// compensated sums; with SStot = 0, 1 for an exact fit and 0 otherwise.
/// Throws `Error` when A has fewer rows than y or fewer columns than β.
TABULON_API double rSquare(const Matrix& a, std::span<const double> y,
                           std::span<const double> beta);

}  // namespace tabulon::regression
