/*
 * Instantiates the ranking template for doubles and raises the error for values unequal to
 * themselves, as NaN is.
 */
#include "tabulon/test/internal.hpp"

#include <string>  // std::string

#include "tabulon/error.hpp"

namespace tabulon::test::internal {

void detail::raise_not_equal_to_itself() { raise(std::string(errNotEqualToItself)); }

std::vector<double> rankUnsorted(std::span<const double> xs) {
  return detail::rank_unsorted<double>(xs);
}

}  // namespace tabulon::test::internal
