#pragma once

#include "tabulon/detail/math.hpp"

namespace tabulon::detail {

/// Kahan–Babuška–Neumaier compensated sum: every compensated sum of the
/// library runs exactly these steps, one term at a time in sequence order.
/// An infinite term or an overflowing running sum makes the total NaN.
class KBNSum {
 public:
  constexpr void add(double x) noexcept {
    const double t = m_sum + x;
    // The NaN case takes the second form, as the comparison is then false.
    if (math::fabs(m_sum) >= math::fabs(x)) {
      m_comp += (m_sum - t) + x;
    } else {
      m_comp += (x - t) + m_sum;
    }
    m_sum = t;
  }

  constexpr double total() const noexcept { return m_sum + m_comp; }

 private:
  double m_sum = 0.0;
  double m_comp = 0.0;
};

}  // namespace tabulon::detail
