#include "tabulon/regression.hpp"

#include <Eigen/QR>

#include <cstddef>  // std::size_t
#include <string>   // std::string, std::to_string

#include "tabulon/detail/kbn.hpp"  // detail::KBNSum
#include "tabulon/error.hpp"       // tabulon::raise
#include "tabulon/sample.hpp"      // sample::mean

namespace tabulon::regression {

namespace {

using Index = Eigen::Index;

std::string pair_text(std::int64_t a, std::int64_t b) {
  return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

std::string list_text(std::span<const std::vector<double>> vs) {
  std::string s = "[";
  for (std::size_t i = 0; i < vs.size(); ++i) {
    if (i > 0) s += ",";
    s += std::to_string(vs[i].size());
  }
  return s + "]";
}

// Solves R·s = y for the upper triangle of R, column by column: each
// component is divided by its diagonal element as soon as its column is
// reached and subtracted at once from every row above.
std::vector<double> backSubstitute(const Matrix& r, std::vector<double> x) {
  const Index n = r.rows();
  if (n != static_cast<Index>(x.size())) {
    raise("row/vector mismatch " + pair_text(n, static_cast<std::int64_t>(x.size())));
  }
  for (Index k = n - 1; k >= 0; --k) {
    const auto kk = static_cast<std::size_t>(k);
    x[kk] = x[kk] / r(k, k);
    for (Index i = 0; i < k; ++i) {
      const auto ii = static_cast<std::size_t>(i);
      x[ii] = x[ii] - r(i, k) * x[kk];
    }
  }
  return x;
}

}  // namespace

std::vector<double> ols(const Matrix& a, std::span<const double> b) {
  const Index rows = a.rows();
  const Index cols = a.cols();
  if (rows < cols) raise("fewer rows than columns " + pair_text(rows, cols));
  if (static_cast<Index>(b.size()) != rows) {
    raise("row/vector mismatch " + pair_text(rows, static_cast<std::int64_t>(b.size())));
  }
  const Eigen::HouseholderQR<Eigen::MatrixXd> qr(a);
  Eigen::VectorXd qtb = Eigen::Map<const Eigen::VectorXd>(b.data(), rows);
  qtb.applyOnTheLeft(qr.householderQ().adjoint());
  const Matrix r = qr.matrixQR().topRows(cols);
  return backSubstitute(r, std::vector<double>(qtb.data(), qtb.data() + cols));
}

double rSquare(const Matrix& a, std::span<const double> y, std::span<const double> beta) {
  const auto m = static_cast<Index>(y.size());
  const auto p = static_cast<Index>(beta.size());
  if (a.rows() < m || a.cols() < p) {
    raise("rSquare: design matrix " + pair_text(a.rows(), a.cols()) +
          " smaller than responder and coefficients " + pair_text(m, p));
  }
  const double mean = m > 0 ? sample::mean(y) : 0.0;
  detail::KBNSum total;
  for (const double v : y) total.add((v - mean) * (v - mean));
  detail::KBNSum residual;
  for (Index i = 0; i < m; ++i) {
    detail::KBNSum fitted;
    for (Index j = 0; j < p; ++j) fitted.add(beta[static_cast<std::size_t>(j)] * a(i, j));
    const double e = y[static_cast<std::size_t>(i)] - fitted.total();
    residual.add(e * e);
  }
  const double ss_tot = total.total();
  const double ss_res = residual.total();
  if (ss_tot == 0.0) return ss_res == 0.0 ? 1.0 : 0.0;
  const double v = 1.0 - ss_res / ss_tot;
  return v >= 0.0 && v <= 1.0 ? v : 0.0;
}

Fit olsRegress(std::span<const std::vector<double>> predictors, std::span<const double> responder) {
  if (predictors.empty()) raise("no predictors given");
  const std::size_t n = predictors.front().size();
  for (const auto& p : predictors) {
    if (p.size() != n) raise("predictor vector length mismatch " + list_text(predictors));
  }
  if (responder.size() != n) {
    raise("responder/predictor length mismatch " +
          pair_text(static_cast<std::int64_t>(responder.size()), static_cast<std::int64_t>(n)));
  }
  const auto rows = static_cast<Index>(n);
  const auto k = static_cast<Index>(predictors.size());
  Matrix design(rows, k + 1);
  for (Index j = 0; j < k; ++j) {
    const auto& p = predictors[static_cast<std::size_t>(j)];
    for (Index i = 0; i < rows; ++i) design(i, j) = p[static_cast<std::size_t>(i)];
  }
  design.col(k).setOnes();
  std::vector<double> beta = ols(design, responder);
  const double r2 = rSquare(design, responder, beta);
  return {std::move(beta), r2};
}

}  // namespace tabulon::regression
