#include "tabulon/regression.hpp"

#include <Eigen/QR>

#include <algorithm>  // std::find
#include <cmath>      // std::nearbyint
#include <cstddef>    // std::size_t
#include <string>     // std::string, std::to_string

#include "detail/parallel.hpp"         // detail::run_workers, detail::balanceResamples
#include "tabulon/detail/convert.hpp"  // detail::truncate_to_int64
#include "tabulon/detail/kbn.hpp"      // detail::KBNSum
#include "tabulon/error.hpp"           // tabulon::raise
#include "tabulon/function.hpp"        // function::sort
#include "tabulon/resampling.hpp"      // resampling::splitGen
#include "tabulon/sample.hpp"          // sample::mean

namespace tabulon::regression {

namespace {

using Index = Eigen::Index;

// Integers in messages: a pair as (5,4), a list as [3,4,3], without blanks.
std::string pair_text(std::int64_t a, std::int64_t b) {
  std::string s = "(";
  s += std::to_string(a);
  s += ',';
  s += std::to_string(b);
  s += ')';
  return s;
}

std::string list_text(std::span<const std::size_t> xs) {
  std::string s = "[";
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (i > 0) s += ',';
    s += std::to_string(xs[i]);
  }
  s += ']';
  return s;
}

std::vector<std::size_t> lengths_of(std::span<const std::vector<double>> vs) {
  std::vector<std::size_t> lengths;
  lengths.reserve(vs.size());
  for (const auto& v : vs) lengths.push_back(v.size());
  return lengths;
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
  tabulon::detail::KBNSum total;
  for (const double v : y) total.add((v - mean) * (v - mean));
  tabulon::detail::KBNSum residual;
  for (Index i = 0; i < m; ++i) {
    tabulon::detail::KBNSum fitted;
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
    if (p.size() != n)
      raise("predictor vector length mismatch " + list_text(lengths_of(predictors)));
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

namespace {

// The rule of the interval: lo = nearest to c = n·(α/2), ties to even, and
// hi = n − c truncated, both clamped to the sorted values; nothing else is
// checked (the point may lie outside, lo may pass hi).
Interval percentileInterval(double v, std::span<const double> values, std::int64_t lo,
                            std::int64_t hi, const types::CL<double>& cl) {
  const std::vector<double> sorted = function::sort(values);
  const auto last = static_cast<std::int64_t>(sorted.size()) - 1;
  const auto clamp = [last](std::int64_t i) { return i < 0 ? 0 : (i < last ? i : last); };
  const double lower = sorted[static_cast<std::size_t>(clamp(lo))];
  const double upper = sorted[static_cast<std::size_t>(clamp(hi))];
  return Interval(v, types::ConfInt<double>(v - lower, upper - v, cl));
}

// The checks, in order, before the worker count or the generator is touched.
std::size_t checked_length(std::int64_t n, std::span<const std::vector<double>> predictors,
                           std::span<const double> responder) {
  if (n < 1) raise("bootstrapRegress: number of resamples must be positive");
  std::vector<std::size_t> distinct;
  for (const auto& p : predictors) {
    if (std::find(distinct.begin(), distinct.end(), p.size()) == distinct.end()) {
      distinct.push_back(p.size());
    }
  }
  if (distinct.empty()) raise("bootstrapRegress: predictor vectors must not be empty");
  if (distinct.size() > 1) {
    raise(
        "bootstrapRegress: all predictor vectors must be of the same length, lengths provided "
        "are: " +
        list_text(distinct));
  }
  if (responder.size() != distinct.front()) {
    raise("bootstrapRegress: responder vector length [" + std::to_string(responder.size()) +
          "] must be the same as predictor vectors' length [" + std::to_string(distinct.front()) +
          "]");
  }
  return distinct.front();
}

}  // namespace

namespace detail {

std::pair<std::vector<Interval>, Interval> bootstrapRegressWith(
    std::int64_t workers, random::Gen& g, std::int64_t n, const types::CL<double>& cl,
    const Regression& f, std::span<const std::vector<double>> predictors,
    std::span<const double> responder) {
  const std::size_t rows = checked_length(n, predictors, responder);
  resampling::SplitGens gens = resampling::splitGen(workers, g);
  const std::vector<std::int64_t> counts = tabulon::detail::balanceResamples(n, workers);
  const random::UniformRange pick(0, static_cast<std::int64_t>(rows) - 1);
  std::vector<std::vector<Fit>> results(static_cast<std::size_t>(workers));

  tabulon::detail::run_workers(workers, [&](std::int64_t j, std::stop_token stop) {
    const auto jj = static_cast<std::size_t>(j);
    random::Gen& gen = gens[jj];
    std::vector<Fit>& out = results[jj];
    out.reserve(static_cast<std::size_t>(counts[jj]));
    std::vector<std::int64_t> index(rows);
    std::vector<std::vector<double>> xs(predictors.size(), std::vector<double>(rows));
    std::vector<double> y(rows);
    for (std::int64_t r = 0; r < counts[jj] && !stop.stop_requested(); ++r) {
      for (auto& i : index) i = pick(gen);
      for (std::size_t p = 0; p < predictors.size(); ++p) {
        for (std::size_t t = 0; t < rows; ++t) {
          xs[p][t] = predictors[p][static_cast<std::size_t>(index[t])];
        }
      }
      for (std::size_t t = 0; t < rows; ++t) y[t] = responder[static_cast<std::size_t>(index[t])];
      out.push_back(f(xs, y));
    }
  });

  const Fit full = f(predictors, responder);
  const double c = static_cast<double>(n) * (cl.significanceLevel() / 2.0);
  const std::int64_t lo = tabulon::detail::truncate_to_int64(std::nearbyint(c));
  const std::int64_t hi = tabulon::detail::truncate_to_int64(static_cast<double>(n) - c);

  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(n));
  std::vector<Interval> coefficients;
  coefficients.reserve(full.first.size());
  for (std::size_t i = 0; i < full.first.size(); ++i) {
    values.clear();
    for (const auto& worker : results) {
      for (const Fit& fit : worker) values.push_back(fit.first.at(i));
    }
    coefficients.push_back(percentileInterval(full.first[i], values, lo, hi, cl));
  }
  values.clear();
  for (const auto& worker : results) {
    for (const Fit& fit : worker) values.push_back(fit.second);
  }
  return {std::move(coefficients), percentileInterval(full.second, values, lo, hi, cl)};
}

}  // namespace detail

std::pair<std::vector<Interval>, Interval> bootstrapRegress(
    random::Gen& g, std::int64_t n, const types::CL<double>& cl, const Regression& f,
    std::span<const std::vector<double>> predictors, std::span<const double> responder) {
  checked_length(n, predictors, responder);
  return detail::bootstrapRegressWith(tabulon::detail::configured_workers(), g, n, cl, f,
                                      predictors, responder);
}

}  // namespace tabulon::regression
