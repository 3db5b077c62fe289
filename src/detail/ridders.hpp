#pragma once

// Ridders' method of root finding on a bracket, as a sequence of steps that
// the caller walks and judges (`riddersIterations`, `matchRoot`), so that it
// decides itself how many steps it allows and what to do without a root.
//
// Each step evaluates f at the midpoint m of the bracket [a, b] and at
// x = m + (m − a)·sign(f(a) − f(b))·f(m)/√(f(m)² − f(a)·f(b)), the root of the
// exponential fit through the three points, then keeps the narrowest
// sub-interval of {a, m, x, b} over which f changes sign. Since x lies in
// [a, b] and the kept interval has m or x at one end and the other end on the
// far side, the bracket at least halves every step: 0.1 shrinks below 1e-14 in
// at most 44 steps.
//
// Private; header-only since it is a template over the function.

#include <algorithm>  // std::clamp
#include <cmath>      // std::isfinite, std::sqrt, std::fabs
#include <optional>   // std::optional
#include <utility>    // std::move

namespace tabulon::detail::special {

/// An absolute tolerance on the root.
struct AbsTol {
  double tol;
};

/// The verdict of a root search.
struct Root {
  enum class Kind {
    Found,         ///< a root at `x`
    NotBracketed,  ///< f has the same sign at both ends of the bracket
    SearchFailed   ///< f gave a non-finite value, or the bracket stopped shrinking
  };
  Kind kind;
  double x = 0.0;

  static Root found(double x) { return {Kind::Found, x}; }
  static Root notBracketed() { return {Kind::NotBracketed}; }
  static Root searchFailed() { return {Kind::SearchFailed}; }
};

/// One step of Ridders' method.
struct RiddersStep {
  enum class Kind {
    Bracket,       ///< the root lies in a bracket of width `err` holding `x`
    Root,          ///< f(x) is exactly 0
    NotBracketed,  ///< no sign change on the first bracket
    SearchFailed   ///< a non-finite value of f, or no progress
  };
  Kind kind;
  double x = 0.0;
  double err = 0.0;
};

/// The verdict on one step under an absolute tolerance: a root once the
/// bracket is no wider than the tolerance, none while the search goes on.
inline std::optional<Root> matchRoot(AbsTol tol, const RiddersStep& step) {
  switch (step.kind) {
    case RiddersStep::Kind::Root:
      return Root::found(step.x);
    case RiddersStep::Kind::NotBracketed:
      return Root::notBracketed();
    case RiddersStep::Kind::SearchFailed:
      return Root::searchFailed();
    case RiddersStep::Kind::Bracket:
      break;
  }
  if (step.err <= tol.tol) return Root::found(step.x);
  return std::nullopt;
}

/// The steps of Ridders' method for f on [lo, hi], lo < hi, computed as they
/// are asked for. The first step evaluates both ends. After a step of kind
/// Root, NotBracketed or SearchFailed the sequence has ended.
template <class F>
class RiddersIterations {
 public:
  RiddersIterations(double lo, double hi, F f) : m_a(lo), m_b(hi), m_f(std::move(f)) {}

  /// The next step, or nothing once the sequence has ended.
  std::optional<RiddersStep> next() {
    if (m_done) return std::nullopt;
    const RiddersStep s = m_started ? advance() : start();
    m_started = true;
    if (s.kind != RiddersStep::Kind::Bracket) m_done = true;
    return s;
  }

 private:
  using Kind = RiddersStep::Kind;

  static bool opposite(double u, double v) { return (u < 0.0) != (v < 0.0); }

  RiddersStep start() {
    m_fa = m_f(m_a);
    m_fb = m_f(m_b);
    if (!std::isfinite(m_fa) || !std::isfinite(m_fb)) return {Kind::SearchFailed};
    if (m_fa == 0.0) return {Kind::Root, m_a};
    if (m_fb == 0.0) return {Kind::Root, m_b};
    if (!opposite(m_fa, m_fb)) return {Kind::NotBracketed};
    return bracket();
  }

  RiddersStep advance() {
    const double width = m_b - m_a;
    const double m = m_a + width * 0.5;
    if (!(m > m_a && m < m_b)) return {Kind::SearchFailed};
    const double fm = m_f(m);
    if (!std::isfinite(fm)) return {Kind::SearchFailed};
    if (fm == 0.0) return {Kind::Root, m};
    // f(a)·f(b) < 0, so the root is real and |f(m)/s| ≤ 1; an overflowing
    // square gives s = ∞ and x = m.
    const double s = std::sqrt(fm * fm - m_fa * m_fb);
    const double dir = m_fa < m_fb ? -1.0 : 1.0;
    const double x = std::clamp(m + (m - m_a) * (dir * fm / s), m_a, m_b);
    const double fx = m_f(x);
    if (!std::isfinite(fx)) return {Kind::SearchFailed};
    if (fx == 0.0) return {Kind::Root, x};
    // The narrowest sign change among the points a < {m, x} < b.
    double p[4] = {m_a, m, x, m_b};
    double fp[4] = {m_fa, fm, fx, m_fb};
    if (x < m) {
      std::swap(p[1], p[2]);
      std::swap(fp[1], fp[2]);
    }
    int best = -1;
    for (int i = 0; i < 3; ++i) {
      if (!opposite(fp[i], fp[i + 1])) continue;
      if (best < 0 || p[i + 1] - p[i] < p[best + 1] - p[best]) best = i;
    }
    if (best < 0 || !(p[best + 1] - p[best] < width)) return {Kind::SearchFailed};
    m_a = p[best];
    m_fa = fp[best];
    m_b = p[best + 1];
    m_fb = fp[best + 1];
    return bracket();
  }

  // The end with the smaller |f| is the estimate.
  RiddersStep bracket() const {
    const double x = std::fabs(m_fa) <= std::fabs(m_fb) ? m_a : m_b;
    return {Kind::Bracket, x, m_b - m_a};
  }

  double m_a;
  double m_b;
  double m_fa = 0.0;
  double m_fb = 0.0;
  F m_f;
  bool m_started = false;
  bool m_done = false;
};

/// The steps of Ridders' method for f on the bracket [lo, hi].
template <class F>
RiddersIterations<F> riddersIterations(double lo, double hi, F f) {
  return RiddersIterations<F>(lo, hi, std::move(f));
}

}  // namespace tabulon::detail::special
