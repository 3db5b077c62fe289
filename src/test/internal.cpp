#include "tabulon/test/internal.hpp"

namespace tabulon::test::internal {

std::vector<double> rankUnsorted(std::span<const double> xs) {
  return detail::rank_unsorted<double>(xs);
}

}  // namespace tabulon::test::internal
