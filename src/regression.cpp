#include "tabulon/regression.hpp"

#include <Eigen/QR>

#include <algorithm>  // std::find, std::copy, std::min
#include <cstddef>    // std::size_t
#include <cstdint>    // std::int64_t, INT64_MAX
#include <cstring>    // std::memcpy
#include <string>     // std::string, std::to_string

#include "detail/parallel.hpp"            // detail::run_split_workers
#include "tabulon/detail/kbn.hpp"         // detail::KBNSum
#include "tabulon/detail/percentile.hpp"  // detail::percentile_bounds
#include "tabulon/error.hpp"              // tabulon::raise
#include "tabulon/function.hpp"           // function::sort
#include "tabulon/sample.hpp"             // sample::mean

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

void check_rows(Index rows, Index cols) {
  if (rows < cols) raise("fewer rows than columns " + pair_text(rows, cols));
}

// Least squares on a column-major A with at least as many rows as columns
// and b as long as A's columns; A is overwritten by its factors. Eigen's QR
// works in A's own storage, which is the copy it would otherwise make, so
// the results are those of the QR of a copy.
std::vector<double> solve_in_place(Eigen::MatrixXd& a, std::span<const double> b) {
  const Index cols = a.cols();
  const Eigen::HouseholderQR<Eigen::Ref<Eigen::MatrixXd>> qr(a);
  Eigen::VectorXd qtb = Eigen::Map<const Eigen::VectorXd>(b.data(), a.rows());
  qtb.applyOnTheLeft(qr.householderQ().adjoint());
  const Matrix r = qr.matrixQR().topRows(cols);
  return backSubstitute(r, std::vector<double>(qtb.data(), qtb.data() + cols));
}

// Column j of a design matrix: element i at data[i·stride]. A stride of 0
// repeats one value, as the intercept column does.
struct Column {
  const double* data;
  Index stride;
};

// Lanes of doubles as wide as the target's vector registers (AVX: four;
// SSE2, NEON: two), so that no lane spills to memory.
#if defined(__AVX__)
constexpr Index lane_count = 4;
#else
constexpr Index lane_count = 2;
#endif
using Lanes = double __attribute__((vector_size(lane_count * sizeof(double))));
using LaneBits = std::int64_t __attribute__((vector_size(lane_count * sizeof(double))));

// Rows i to i + lane_count − 1 of a column.
Lanes load_rows(const Column& column, Index i) {
  const Index d = column.stride;
  const double* a = column.data + i * d;
  Lanes v{};  // g++ 12 at -O1 sees the lane loop as possibly not writing v
  if (d == 1) {
    std::memcpy(&v, a, sizeof v);
  } else {
    for (Index l = 0; l < lane_count; ++l) v[l] = a[l * d];
  }
  return v;
}

// R² of y ≈ A·β, A given by its columns, as `rSquare` states it. The fitted
// values of a few rows are summed side by side, each lane taking the steps
// of detail::KBNSum::add over its row's terms in column order; both forms of
// the correction are computed and the one that the step takes is kept, so
// no branch is mispredicted and each row gets the bits of its own KBNSum.
double r_square(std::span<const double> y, std::span<const double> beta,
                std::span<const Column> columns) {
  const auto m = static_cast<Index>(y.size());
  const double mean = m > 0 ? sample::mean(y) : 0.0;
  tabulon::detail::KBNSum total;
  for (const double v : y) total.add((v - mean) * (v - mean));
  tabulon::detail::KBNSum residual;
  const auto add_residual = [&](Index i, double fitted) {
    const double e = y[static_cast<std::size_t>(i)] - fitted;
    residual.add(e * e);
  };
  const LaneBits magnitude = LaneBits{} + INT64_MAX;  // every bit but the sign
  Index i = 0;
  for (; i + lane_count <= m; i += lane_count) {
    Lanes s{};
    Lanes c{};
    for (std::size_t j = 0; j < beta.size(); ++j) {
      const Lanes x = load_rows(columns[j], i) * (Lanes{} + beta[j]);
      const Lanes t = s + x;
      const Lanes abs_s = __builtin_bit_cast(Lanes, __builtin_bit_cast(LaneBits, s) & magnitude);
      const Lanes abs_x = __builtin_bit_cast(Lanes, __builtin_bit_cast(LaneBits, x) & magnitude);
      // False where either is NaN, as in the scalar step.
      const LaneBits s_larger = abs_s >= abs_x;
      c += s_larger ? (s - t) + x : (x - t) + s;
      s = t;
    }
    const Lanes fitted = s + c;
    for (Index l = 0; l < lane_count; ++l) add_residual(i + l, fitted[l]);
  }
  for (; i < m; ++i) {
    tabulon::detail::KBNSum fitted;
    for (std::size_t j = 0; j < beta.size(); ++j) {
      fitted.add(beta[j] * columns[j].data[i * columns[j].stride]);
    }
    add_residual(i, fitted.total());
  }
  const double ss_tot = total.total();
  const double ss_res = residual.total();
  if (ss_tot == 0.0) return ss_res == 0.0 ? 1.0 : 0.0;
  const double v = 1.0 - ss_res / ss_tot;
  return v >= 0.0 && v <= 1.0 ? v : 0.0;
}

constexpr double one = 1.0;

}  // namespace

std::vector<double> ols(const Matrix& a, std::span<const double> b) {
  check_rows(a.rows(), a.cols());
  if (static_cast<Index>(b.size()) != a.rows()) {
    raise("row/vector mismatch " + pair_text(a.rows(), static_cast<std::int64_t>(b.size())));
  }
  Eigen::MatrixXd columns = a;
  return solve_in_place(columns, b);
}

double rSquare(const Matrix& a, std::span<const double> y, std::span<const double> beta) {
  const auto m = static_cast<Index>(y.size());
  const auto p = static_cast<Index>(beta.size());
  if (a.rows() < m || a.cols() < p) {
    raise("rSquare: design matrix " + pair_text(a.rows(), a.cols()) +
          " smaller than responder and coefficients " + pair_text(m, p));
  }
  std::vector<Column> columns;
  columns.reserve(beta.size());
  // A matrix without rows may have no storage to point into; then no row is read.
  if (m > 0) {
    for (Index j = 0; j < p; ++j) columns.push_back({a.data() + j, a.cols()});
  }
  return r_square(y, beta, columns);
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
  check_rows(rows, k + 1);
  // The design goes straight into the column-major layout that the QR
  // works in: one contiguous copy per predictor, then the intercept column.
  Eigen::MatrixXd design(rows, k + 1);
  for (Index j = 0; j < k; ++j) {
    const auto& p = predictors[static_cast<std::size_t>(j)];
    std::copy(p.begin(), p.end(), design.col(j).data());
  }
  design.col(k).setOnes();
  std::vector<double> beta = solve_in_place(design, responder);
  // The factors have replaced the design; R² reads the predictors instead.
  std::vector<Column> columns;
  columns.reserve(beta.size());
  for (const auto& p : predictors) columns.push_back({p.data(), 1});
  columns.push_back({&one, 0});
  const double r2 = r_square(responder, beta, columns);
  return {std::move(beta), r2};
}

namespace {

// The percentile interval of the sorted values, its indices clamped to
// them; nothing else is checked (the point may lie outside, lo may pass hi).
Interval percentileInterval(double v, std::span<const double> values, const types::CL<double>& cl) {
  const std::vector<double> sorted = function::sort(values);
  const auto [lower, upper] =
      tabulon::detail::percentile_bounds(std::span<const double>(sorted), cl.significanceLevel(),
                                         tabulon::detail::OutsideIndex::Clamp);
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
  if (workers < 1) {
    raise("bootstrapRegress: number of workers must be positive, got " + std::to_string(workers));
  }
  const random::UniformRange pick(0, static_cast<std::int64_t>(rows) - 1);
  // One sequence per worker with resamples, in worker order.
  std::vector<std::vector<Fit>> results(static_cast<std::size_t>(std::min(workers, n)));

  tabulon::detail::run_split_workers(
      workers, g, n,
      [&](std::int64_t j, random::Gen& gen, tabulon::detail::Share share, std::stop_token stop) {
        std::vector<Fit>& out = results[static_cast<std::size_t>(j)];
        out.reserve(static_cast<std::size_t>(share.count));
        std::vector<std::int64_t> index(rows);
        std::vector<std::vector<double>> xs(predictors.size(), std::vector<double>(rows));
        std::vector<double> y(rows);
        for (std::int64_t r = 0; r < share.count && !stop.stop_requested(); ++r) {
          for (auto& i : index) i = pick(gen);
          for (std::size_t p = 0; p < predictors.size(); ++p) {
            for (std::size_t t = 0; t < rows; ++t) {
              xs[p][t] = predictors[p][static_cast<std::size_t>(index[t])];
            }
          }
          for (std::size_t t = 0; t < rows; ++t) {
            y[t] = responder[static_cast<std::size_t>(index[t])];
          }
          out.push_back(f(xs, y));
        }
      });

  const Fit full = f(predictors, responder);

  std::vector<double> values;
  values.reserve(static_cast<std::size_t>(n));
  std::vector<Interval> coefficients;
  coefficients.reserve(full.first.size());
  for (std::size_t i = 0; i < full.first.size(); ++i) {
    values.clear();
    for (const auto& worker : results) {
      for (const Fit& fit : worker) values.push_back(fit.first.at(i));
    }
    coefficients.push_back(percentileInterval(full.first[i], values, cl));
  }
  values.clear();
  for (const auto& worker : results) {
    for (const Fit& fit : worker) values.push_back(fit.second);
  }
  return {std::move(coefficients), percentileInterval(full.second, values, cl)};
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
