#include "tabulon/correlation.hpp"

#include <cmath>  // std::isnan

namespace tabulon::correlation {

Matrix pearsonMatByRow(const Matrix& m) {
  const Eigen::Index c = m.cols();
  const auto row = [&](Eigen::Index i) {
    return Sample(m.data() + i * c, static_cast<std::size_t>(c));
  };
  return matrix::generateSym(m.rows(), [&](Eigen::Index i, Eigen::Index j) {
    return sample::correlation2(row(i), row(j));
  });
}

Matrix spearmanMatByRow(const Matrix& m) {
  std::vector<std::vector<double>> rows = matrix::toRows(m);
  // A row holding a NaN has no ranks; NaNs in its place make every entry
  // that involves it NaN, as Pearson's coefficient does for NaN data.
  for (auto& row : rows) {
    row = detail::all_self_equal(row)
              ? test::internal::rankUnsorted(row)
              : std::vector<double>(row.size(), std::numeric_limits<double>::quiet_NaN());
  }
  return pearsonMatByRow(matrix::fromRows(rows));
}

}  // namespace tabulon::correlation
