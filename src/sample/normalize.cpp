#include "tabulon/sample/normalize.hpp"

#include <cmath>  // std::sqrt

#include "tabulon/sample.hpp"  // sample::mean, sample::varianceUnbiased

namespace tabulon::sample::normalize {

std::optional<std::vector<double>> standardize(Sample xs) {
  if (xs.size() < 2) return std::nullopt;
  const double sd = std::sqrt(varianceUnbiased(xs));
  if (sd == 0.0) return std::nullopt;
  const double m = mean(xs);
  std::vector<double> z;
  z.reserve(xs.size());
  // A division by sd, not a multiplication by 1 / sd: the bits depend on it.
  for (const double x : xs) z.push_back((x - m) / sd);
  return z;
}

}  // namespace tabulon::sample::normalize
