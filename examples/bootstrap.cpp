// Confidence intervals by resampling: a parallel bootstrap of the mean and
// standard deviation with percentile and BCa intervals, and a straight-line
// fit with bootstrap intervals on its coefficients. Results are fixed for a
// given generator state and worker count; the count is fixed here through
// TABULON_WORKERS, which the parallel bootstrap reads once per process.
#include <stdlib.h>  // setenv

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tabulon/regression.hpp"
#include "tabulon/resampling.hpp"
#include "tabulon/resampling/bootstrap.hpp"

int main() {
  namespace rs = tabulon::resampling;
  setenv("TABULON_WORKERS", "4", 1);
  std::array<std::uint32_t, 256> seed{};
  for (std::uint32_t i = 0; i < 256; ++i) seed[i] = i * 2654435761u + 42u;
  rs::Gen g = tabulon::random::initialize(seed);

  const std::vector<double> weights{61.2, 58.9, 64.1, 70.3, 55.0, 66.8, 59.7, 62.4,
                                    68.1, 57.3, 63.5, 60.8, 71.9, 56.4, 65.2};
  const std::vector<rs::Estimator> es{rs::Mean{}, rs::StdDev{}};
  const auto boots = rs::resample(g, es, 2000, weights);
  const auto cl = tabulon::types::cl95;
  const auto bca = rs::bootstrap::bootstrapBCA(cl, weights, boots);
  const char* names[] = {"mean", "stdDev"};
  for (std::size_t i = 0; i < boots.size(); ++i) {
    const auto p = rs::bootstrap::basicBootstrap(cl, boots[i].second);
    const auto& b = bca[i].get();
    std::printf("%-6s %.4f  percentile [%.4f, %.4f]  BCa [%.4f, %.4f]\n", names[i], p.estPoint(),
                p.estPoint() - p.estError().confIntLDX(), p.estPoint() + p.estError().confIntUDX(),
                b.estPoint() - b.estError().confIntLDX(), b.estPoint() + b.estError().confIntUDX());
  }

  const std::vector<std::vector<double>> hours{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
  const std::vector<double> score{52, 55, 61, 60, 68, 71, 70, 79, 83, 84};
  const auto [coefs, r2] = tabulon::regression::bootstrapRegress(
      g, 1000, cl, tabulon::regression::olsRegress, hours, score);
  const char* terms[] = {"slope", "intercept"};
  for (std::size_t i = 0; i < coefs.size(); ++i) {
    const auto& c = coefs[i];
    std::printf("%-9s %.4f  [%.4f, %.4f]\n", terms[i], c.estPoint(),
                c.estPoint() - c.estError().confIntLDX(), c.estPoint() + c.estError().confIntUDX());
  }
  std::printf("R²        %.4f  [%.4f, %.4f]\n", r2.estPoint(),
              r2.estPoint() - r2.estError().confIntLDX(),
              r2.estPoint() + r2.estError().confIntUDX());
}
