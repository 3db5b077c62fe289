// Least squares of 10^5 rows on 10 predictors beside Eigen's own Householder
// QR solve: once with the design assembled from the predictor vectors and R²
// computed (the work `olsRegress` does), once on a ready design alone. Run
// both in one process, interleaved, and compare the ratios.
#include <benchmark/benchmark.h>

#include <Eigen/QR>

#include <cstddef>
#include <random>
#include <vector>

#include "tabulon/regression.hpp"

namespace {

namespace rg = tabulon::regression;

struct Data {
  std::vector<std::vector<double>> xs;
  std::vector<double> y;
};

const Data& data(std::size_t rows, std::size_t k) {
  static Data d = [&] {
    std::mt19937_64 gen(42);
    std::normal_distribution<double> dist;
    Data out{std::vector<std::vector<double>>(k, std::vector<double>(rows)),
             std::vector<double>(rows)};
    for (auto& x : out.xs)
      for (double& v : x) v = dist(gen);
    for (std::size_t i = 0; i < rows; ++i) {
      double s = 0.5 + dist(gen);
      for (std::size_t j = 0; j < k; ++j) s += static_cast<double>(j + 1) * out.xs[j][i];
      out.y[i] = s;
    }
    return out;
  }();
  return d;
}

constexpr std::size_t kRows = 100'000;
constexpr std::size_t kPredictors = 10;

Eigen::MatrixXd assemble(const Data& d) {
  const auto n = static_cast<Eigen::Index>(d.y.size());
  const auto k = static_cast<Eigen::Index>(d.xs.size());
  Eigen::MatrixXd a(n, k + 1);
  for (Eigen::Index j = 0; j < k; ++j)
    a.col(j) = Eigen::Map<const Eigen::VectorXd>(d.xs[static_cast<std::size_t>(j)].data(), n);
  a.col(k).setOnes();
  return a;
}

void BM_olsRegress(benchmark::State& st) {
  const Data& d = data(kRows, kPredictors);
  for (auto _ : st) benchmark::DoNotOptimize(rg::olsRegress(d.xs, d.y));
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kRows));
}

// Eigen's peer of olsRegress: the design assembled column by column, the QR
// solve, and R² = 1 − |y − Aβ|²/|y − ȳ|².
void BM_eigen_qr_assembled_r2(benchmark::State& st) {
  const Data& d = data(kRows, kPredictors);
  const Eigen::Map<const Eigen::VectorXd> y(d.y.data(), static_cast<Eigen::Index>(d.y.size()));
  for (auto _ : st) {
    const Eigen::MatrixXd a = assemble(d);
    const Eigen::VectorXd beta = a.householderQr().solve(y);
    const double ss_res = (y - a * beta).squaredNorm();
    const double ss_tot = (y.array() - y.mean()).matrix().squaredNorm();
    double r2 = 1.0 - ss_res / ss_tot;
    benchmark::DoNotOptimize(beta.data());
    benchmark::DoNotOptimize(r2);
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kRows));
}

// The QR solve alone on a design assembled beforehand.
void BM_eigen_qr_bare(benchmark::State& st) {
  const Data& d = data(kRows, kPredictors);
  const Eigen::Map<const Eigen::VectorXd> y(d.y.data(), static_cast<Eigen::Index>(d.y.size()));
  const Eigen::MatrixXd a = assemble(d);
  for (auto _ : st) {
    const Eigen::VectorXd beta = a.householderQr().solve(y);
    benchmark::DoNotOptimize(beta.data());
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(kRows));
}

}  // namespace

BENCHMARK(BM_olsRegress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_eigen_qr_assembled_r2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_eigen_qr_bare)->Unit(benchmark::kMillisecond);
