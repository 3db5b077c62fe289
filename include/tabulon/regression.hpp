#pragma once

// Linear models by ordinary least squares (Householder QR and back
// substitution), their coefficient of determination, and percentile
// intervals on any regression by a bootstrap over the rows.

#include <cstdint>     // std::int64_t
#include <functional>  // std::function
#include <span>        // std::span
#include <utility>     // std::pair
#include <vector>      // std::vector

#include "tabulon/export.hpp"  // TABULON_API
#include "tabulon/matrix.hpp"  // tabulon::Matrix
#include "tabulon/random.hpp"  // random::Gen
#include "tabulon/types.hpp"   // types::CL, types::Estimate, types::ConfInt

namespace tabulon::regression {

/// @addtogroup regression
/// @{

/// Coefficients and R² of a fit.
using Fit = std::pair<std::vector<double>, double>;

/// Least squares of the responder on the predictors with an intercept: the
/// coefficients (one per predictor, in order, then the intercept) and R²,
/// the values `ols` and `rSquare` give on the design matrix (the predictors
/// as columns, then a column of ones). Throws `Error` "no predictors given",
/// "predictor vector length mismatch [l0,l1,…]", "responder/predictor length
/// mismatch (m,n)", and, before any arithmetic, "fewer rows than columns
/// (n,k+1)" as `ols` does. Safe to call concurrently.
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

/// A regression: (predictors, responder) → (coefficients, R²), as
/// `olsRegress`. Called from several workers at once.
using Regression =
    std::function<Fit(std::span<const std::vector<double>>, std::span<const double>)>;

/// A value with its percentile interval.
using Interval = types::Estimate<types::ConfInt>;

/// Percentile intervals on the coefficients and on R² of f by a bootstrap
/// over the rows: n resamples of the rows drawn with replacement, shared out
/// over the configured workers (TABULON_WORKERS from 1 to 2^20, else the CPUs
/// this process may use), each worker drawing with its own generator split
/// from g (each on a thread of its own up to the machine's threads, which
/// more workers share, with the same result); each point is f of the full
/// data. Throws `Error`
/// "bootstrapRegress: number of resamples must be positive", "…: predictor
/// vectors must not be empty", "…: all predictor vectors must be of the same
/// length, lengths provided are: [l0,l1,…]" and "…: responder vector length
/// [m] must be the same as predictor vectors' length [n]" before g is
/// touched; a failure of f stops the workers and reaches the caller. The
/// same state of g and the same worker count give the same result.
TABULON_API std::pair<std::vector<Interval>, Interval> bootstrapRegress(
    random::Gen& g, std::int64_t n, const types::CL<double>& cl, const Regression& f,
    std::span<const std::vector<double>> predictors, std::span<const double> responder);

namespace detail {

/// `bootstrapRegress` on exactly `workers` workers (tests and benchmarks).
/// After the checks of `bootstrapRegress`, a count below 1 throws `Error`
/// "bootstrapRegress: number of workers must be positive, got w".
TABULON_API std::pair<std::vector<Interval>, Interval> bootstrapRegressWith(
    std::int64_t workers, random::Gen& g, std::int64_t n, const types::CL<double>& cl,
    const Regression& f, std::span<const std::vector<double>> predictors,
    std::span<const double> responder);

}  // namespace detail

/// @}

}  // namespace tabulon::regression
