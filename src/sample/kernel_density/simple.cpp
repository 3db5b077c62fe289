#include "tabulon/sample/kernel_density/simple.hpp"

#include <cmath>    // std::exp, std::fabs, std::pow
#include <cstddef>  // std::size_t
#include <string>   // std::string

#include "detail/constants.hpp"  // detail::constants::two_over_sqrt_pi, inv_sqrt_2
#include "tabulon/error.hpp"     // tabulon::raise
#include "tabulon/function.hpp"  // function::minMax

namespace tabulon::sample::kernel_density::simple {

namespace constants = tabulon::detail::constants;

namespace {

// The kernels, inlined both into the exported functions and into the loops
// of the ready-made estimates, so that both give the same values.
inline double epanechnikov(double f, double h, double p, double v) {
  const double u = (v - p) / (h * 0.75);
  if (std::fabs(u) <= 1.0) return f * (1.0 - u * u);
  return 0.0;
}

inline double gaussian(double f, double h, double p, double v) {
  const double u = (v - p) / h;
  const double g = ((f * 0.5) * constants::two_over_sqrt_pi) * constants::inv_sqrt_2;
  return std::exp(-((u * 0.5) * u)) * g;
}

}  // namespace

double epanechnikovBW(double n) { return std::pow(80.0 / (n * constants::two_over_sqrt_pi), 0.2); }

double gaussianBW(double n) { return std::pow(4.0 / (n * 3.0), 0.2); }

double epanechnikovKernel(double f, double h, double p, double v) {
  return epanechnikov(f, h, p, v);
}

double gaussianKernel(double f, double h, double p, double v) { return gaussian(f, h, p, v); }

void errorShort(std::string_view name) {
  raise("Tabulon.KernelDensity." + std::string(name) + ": at least two points required");
}

Points choosePoints(std::int64_t n, double r, Sample xs) {
  if (n <= 0) return Points({});
  const auto [lo, hi] = function::minMax(xs);
  const double a = lo - r;
  // One point would divide by n − 1 = 0; it is the first point of the rule.
  if (n == 1) return Points({a});
  const double d = ((hi + r) - a) / static_cast<double>(n - 1);
  std::vector<double> points(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = a + static_cast<double>(i) * d;
  return Points(std::move(points));
}

std::pair<Points, std::vector<double>> gaussianPDF(std::int64_t n, Sample xs) {
  const auto kernel = [](double f, double h, double p, double v) { return gaussian(f, h, p, v); };
  return simplePDF(gaussianBW, kernel, 3.0, n, xs);
}

std::pair<Points, std::vector<double>> epanechnikovPDF(std::int64_t n, Sample xs) {
  const auto kernel = [](double f, double h, double p, double v) {
    return epanechnikov(f, h, p, v);
  };
  return simplePDF(epanechnikovBW, kernel, 1.0, n, xs);
}

}  // namespace tabulon::sample::kernel_density::simple
