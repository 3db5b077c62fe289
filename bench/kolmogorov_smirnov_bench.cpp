// The Kolmogorov–Smirnov statistics beside std::sort of the same copies (the
// sort is most of their work), and the exact distribution of the one-sample
// statistic with our ascending-order product, at several worker counts,
// beside the same power taken with Eigen's product on one thread; also the
// two products alone on the same matrices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tabulon/distribution/normal.hpp"
#include "tabulon/matrix.hpp"
#include "tabulon/test/kolmogorov_smirnov.hpp"

namespace {

namespace ks = tabulon::test::kolmogorov_smirnov;
using tabulon::Matrix;

const std::vector<double>& data(std::int64_t n, std::uint64_t seed) {
  static std::map<std::pair<std::int64_t, std::uint64_t>, std::vector<double>> cache;
  auto& v = cache[{n, seed}];
  if (v.empty()) {
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> dist(0.0, 1.0);
    v.resize(static_cast<std::size_t>(n));
    for (double& x : v) x = dist(gen);
  }
  return v;
}

constexpr std::int64_t kValues = 1'000'000;

void BM_kolmogorovSmirnovD_normal(benchmark::State& st) {
  const auto& xs = data(kValues, 1);
  const auto& normal = tabulon::distribution::normal::standard();
  for (auto _ : st) benchmark::DoNotOptimize(ks::kolmogorovSmirnovD(normal, xs));
  st.SetItemsProcessed(st.iterations() * kValues);
}

void BM_std_sort_one_copy(benchmark::State& st) {
  const auto& xs = data(kValues, 1);
  for (auto _ : st) {
    std::vector<double> v(xs);
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  st.SetItemsProcessed(st.iterations() * kValues);
}

void BM_kolmogorovSmirnov2D(benchmark::State& st) {
  const auto& xs = data(kValues, 1);
  const auto& ys = data(kValues, 2);
  for (auto _ : st) benchmark::DoNotOptimize(ks::kolmogorovSmirnov2D(xs, ys));
  st.SetItemsProcessed(st.iterations() * 2 * kValues);
}

void BM_std_sort_two_copies(benchmark::State& st) {
  const auto& xs = data(kValues, 1);
  const auto& ys = data(kValues, 2);
  for (auto _ : st) {
    std::vector<double> v(xs);
    std::vector<double> w(ys);
    std::sort(v.begin(), v.end());
    std::sort(w.begin(), w.end());
    benchmark::DoNotOptimize(v.data());
    benchmark::DoNotOptimize(w.data());
  }
  st.SetItemsProcessed(st.iterations() * 2 * kValues);
}

// d just below the largest that keeps n > 99 on the exact path (s ≤ 3.76).
double exact_d(std::int64_t n) {
  return std::nextafter(std::sqrt(3.76 / static_cast<double>(n)), 0.0);
}

// The library reads its worker count afresh at every call.
void set_workers(std::int64_t w) { ::setenv("TABULON_WORKERS", std::to_string(w).c_str(), 1); }

// Arguments: n, then the worker count.
void BM_kolmogorovSmirnovProbability(benchmark::State& st) {
  const std::int64_t n = st.range(0);
  const double d = exact_d(n);
  set_workers(st.range(1));
  for (auto _ : st) benchmark::DoNotOptimize(ks::kolmogorovSmirnovProbability(n, d));
  ::unsetenv("TABULON_WORKERS");
}

// The same steps, with Eigen's product (one thread) in place of ours.
ks::KSMatrix eigen_power(const ks::KSMatrix& a, std::int64_t n) {
  if (n == 1) return a;
  const ks::KSMatrix half = eigen_power(a, n / 2);
  Matrix p = half.scaledMatrix() * half.scaledMatrix();
  const std::int64_t e = 2 * half.scaleExponent();
  if (n % 2 == 0) return ks::ksMatrixRescale(ks::KSMatrix(e, std::move(p)));
  Matrix q = p * a.scaledMatrix();
  return ks::ksMatrixRescale(ks::KSMatrix(e + a.scaleExponent(), std::move(q)));
}

double eigen_probability(std::int64_t n, double d) {
  const double x = static_cast<double>(n) * d;
  const auto k = static_cast<std::int64_t>(std::floor(x)) + 1;
  const ks::KSMatrix p =
      eigen_power(ks::KSMatrix(0, ks::ksInitialMatrix(k, static_cast<double>(k) - x)), n);
  return ks::ksFinalScaling(p.scaledMatrix()(k - 1, k - 1), p.scaleExponent(), n);
}

void BM_probability_with_eigen_product(benchmark::State& st) {
  const std::int64_t n = st.range(0);
  const double d = exact_d(n);
  for (auto _ : st) benchmark::DoNotOptimize(eigen_probability(n, d));
}

Matrix initial_matrix(std::int64_t n) {
  const double x = static_cast<double>(n) * exact_d(n);
  const auto k = static_cast<std::int64_t>(std::floor(x)) + 1;
  return ks::ksInitialMatrix(k, static_cast<double>(k) - x);
}

// One product of the path's own size; arguments n, then the worker count.
void BM_multiply(benchmark::State& st) {
  const Matrix h = initial_matrix(st.range(0));
  set_workers(st.range(1));
  for (auto _ : st) benchmark::DoNotOptimize(tabulon::matrix::multiply(h, h).data());
  ::unsetenv("TABULON_WORKERS");
  st.counters["rows"] = static_cast<double>(h.rows());
}

void BM_eigen_product(benchmark::State& st) {
  const Matrix h = initial_matrix(st.range(0));
  for (auto _ : st) {
    Matrix p = h * h;
    benchmark::DoNotOptimize(p.data());
  }
  st.counters["rows"] = static_cast<double>(h.rows());
}

}  // namespace

BENCHMARK(BM_kolmogorovSmirnovD_normal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_sort_one_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_kolmogorovSmirnov2D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_std_sort_two_copies)->Unit(benchmark::kMillisecond);
// n = 10^4, 10^5 and 4·10^5: matrices of 387, 1,227 and 2,453 rows, taken
// to the n-th power in 17, 21 and 23 products.
BENCHMARK(BM_kolmogorovSmirnovProbability)
    ->ArgsProduct({{10'000, 100'000, 400'000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_probability_with_eigen_product)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(400'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_multiply)
    ->ArgsProduct({{10'000, 100'000, 400'000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_eigen_product)->Arg(10'000)->Arg(100'000)->Arg(400'000)->Unit(benchmark::kMillisecond);
