#include "tabulon/distribution/hypergeometric.hpp"

#include <cmath>     // std::exp, std::log, std::log1p, std::sqrt, std::isnan
#include <limits>    // std::numeric_limits
#include <optional>  // std::optional
#include <utility>   // std::swap

#include "detail/special.hpp"
#include "distribution/discrete_common.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/detail/kbn.hpp"
#include "tabulon/distribution.hpp"
#include "tabulon/error.hpp"

namespace tabulon::distribution::hypergeometric {
namespace {

namespace sf = tabulon::detail::special;

constexpr double inf = std::numeric_limits<double>::infinity();

// Above this many items the entropy and the tails leave the plain sums of
// masses, which would walk the whole support, for the forms below.
constexpr std::int64_t large_population = 10000;

// From this many items on the log masses take the saddle-point form, and so
// do the masses from 1000 on (below, products of exact coefficients): the
// logarithms of the coefficients lose 1e-14 of the mass at 100 items and
// 1e-12 at 10^4 (measured against mpmath).
constexpr std::int64_t saddle_population = 100;

double coefficient_log_mass(std::int64_t m, std::int64_t l, std::int64_t k, std::int64_t x) {
  return (sf::logChoose(m, x) + sf::logChoose(l - m, k - x)) - sf::logChoose(l, k);
}

// ---------------------------------------------------------------------------
// Large populations

__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

// ln(C(n, x)·p^x·q^(n − x)) with p = k/l for integers 0 ≤ x ≤ n ≤ l and
// k ≤ l/2, in saddle-point form, as body − ½·ln(2π·spread) with spread =
// x·(n − x)/n (0 where x is 0 or n and the body is all of it): the means
// n·k/l and n·(l − k)/l and the deviation x − n·k/l are each formed exactly
// and rounded once.
struct BinomialLog {
  double body, spread;
};

BinomialLog binomial_log(std::int64_t x, std::int64_t n, std::int64_t k, std::int64_t l, double p) {
  if (x == 0) return {n == 0 ? 0.0 : static_cast<double>(n) * std::log1p(-p), 0.0};
  if (x == n) return {static_cast<double>(n) * std::log(p), 0.0};
  const double ld = static_cast<double>(l);
  const double xd = static_cast<double>(x);
  const double nd = static_cast<double>(n);
  const double rd = static_cast<double>(n - x);
  double d = 0.0;
  double mu = 0.0;
  double nu = 0.0;
  if (l < (std::int64_t{1} << 31)) {
    // The same whole numbers in 64 bits, whose conversion is one
    // instruction, not a library call.
    const std::int64_t nk = n * k;
    d = static_cast<double>(x * l - nk) / ld;
    mu = static_cast<double>(nk) / ld;
    nu = static_cast<double>(n * (l - k)) / ld;
  } else {
    const i128 nk = static_cast<i128>(n) * k;
    d = static_cast<double>(static_cast<i128>(x) * l - nk) / ld;
    mu = static_cast<double>(nk) / ld;
    nu = static_cast<double>(static_cast<i128>(n) * (l - k)) / ld;
  }
  using distribution::detail::deviance;
  using distribution::detail::stirling_error;
  return {stirling_error(n) - stirling_error(x) - stirling_error(n - x) - deviance(xd, mu, d) -
              deviance(rd, nu, -d),
          xd * (rd / nd)};
}

// The parameters turned into m ≤ k ≤ l/2 (support 0 … m) and x carried
// along: marked and unmarked, drawn and left, and marked and drawn swap
// without changing the masses.
struct Folded {
  std::int64_t m, k, x;
};

Folded fold(std::int64_t m, std::int64_t l, std::int64_t k, std::int64_t x) {
  if (m > l - m) {
    m = l - m;
    x = k - x;
  }
  if (k > l - k) {
    k = l - k;
    x = m - x;
  }
  if (m > k) std::swap(m, k);
  // k = l/2 makes the masses symmetric: one of x and m − x is taken, so that
  // the swapped parameters give the same bits.
  if (k == l - k && x > m - x) x = m - x;
  return {m, k, x};
}

// ln P(x) for folded parameters as a quotient of binomial masses with
// p = k/l: the powers of p cancel, and so do the leading digits that the
// logarithms of the coefficients alone would lose.
class SaddleLogMass {
 public:
  SaddleLogMass(std::int64_t m, std::int64_t l, std::int64_t k) noexcept
      : m_(m),
        l_(l),
        k_(k),
        p_(static_cast<double>(k) / static_cast<double>(l)),
        lk_(binomial_log(k, l, k, l, p_)) {}

  // The three spreads in one logarithm.
  double operator()(std::int64_t x) const noexcept {
    const BinomialLog a = binomial_log(x, m_, k_, l_, p_);
    const BinomialLog b = binomial_log(k_ - x, l_ - m_, k_, l_, p_);
    const int roots = (a.spread > 0.0) + (b.spread > 0.0) - (lk_.spread > 0.0);
    const double spread = ((a.spread > 0.0 ? a.spread : 1.0) * (b.spread > 0.0 ? b.spread : 1.0)) /
                          (lk_.spread > 0.0 ? lk_.spread : 1.0);
    const double lm = ((a.body + b.body) - lk_.body) -
                      0.5 * (roots * tabulon::detail::constants::ln_2pi + std::log(spread));
    return lm > -0.1 ? near_one(x, lm) : lm;
  }

  // P(x + 1)/P(x); m + k ≤ l keeps the last factor nonnegative.
  double up(std::int64_t x) const noexcept {
    const double num = static_cast<double>(m_ - x) * static_cast<double>(k_ - x);
    return num /
           ((static_cast<double>(x) + 1.0) * (static_cast<double>((l_ - m_) - (k_ - x)) + 1.0));
  }

 private:
  // A mass near 1 (at the mode) takes its logarithm from the other masses,
  // which the ratios give to their last digits: a rounded logarithm would
  // be off by more than a small entropy itself. Past the mode the ratios
  // are below 1/9 and only fall, so a handful of terms settles the sum.
  double near_one(std::int64_t mode, double lm) const noexcept {
    const double pm = std::exp(lm);
    double rest = 0.0;
    double p = pm;
    for (std::int64_t x = mode; x < m_; ++x) {
      p *= up(x);
      if (!(p > 0x1p-60 * rest)) break;
      rest += p;
    }
    p = pm;
    for (std::int64_t x = mode; x > 0; --x) {
      p /= up(x - 1);
      if (!(p > 0x1p-60 * rest)) break;
      rest += p;
    }
    return std::log1p(-rest);
  }

  std::int64_t m_, l_, k_;
  double p_;
  BinomialLog lk_;
};

// ln P(x) for x inside the support.
double log_mass(std::int64_t m, std::int64_t l, std::int64_t k, std::int64_t x) {
  if (l < saddle_population) return coefficient_log_mass(m, l, k, x);
  const Folded f = fold(m, l, k, x);
  return SaddleLogMass(f.m, l, f.k)(f.x);
}

// The entropy for folded parameters and l ≥ 4.
double large_entropy(std::int64_t m, std::int64_t l, std::int64_t k) {
  const double ll = static_cast<double>(l);
  const double a = static_cast<double>(m) / ll;
  const double ac = static_cast<double>(l - m) / ll;
  const double b = static_cast<double>(k) / ll;
  const double bc = static_cast<double>(l - k) / ll;
  const double v = ((static_cast<double>(k) * a) * ac) * (static_cast<double>(l - k) / (ll - 1.0));
  if (v >= 1e4) {
    // Skewness² and excess kurtosis in forms that neither overflow nor
    // cancel: 1 − 2m/l and 1 − 2k/l come from exact integer differences.
    const double r = ll / (ll - 2.0);
    const double s =
        (static_cast<double>((l - m) - m) / ll) * (static_cast<double>((l - k) - k) / ll);
    const double g1sq = (s * s / v) * (r * r);
    const double d = (ll - 2.0) * (ll - 3.0);
    const double g2 = (1.0 + 1.0 / ll - 6.0 * (a * ac) - 6.0 * (b * bc)) * (ll / v) * (ll / d) +
                      6.0 * (5.0 * ll - 6.0) / d;
    return distribution::detail::edgeworth_entropy(std::log(v), g1sq, g2);
  }
  const SaddleLogMass lmass(m, l, k);
  const auto mode = static_cast<std::int64_t>(
      (static_cast<u128>(m + 1) * static_cast<u128>(k + 1)) / (static_cast<u128>(l) + 2));
  return distribution::detail::entropy_from_mode(
      0, m, mode, lmass, [&lmass](std::int64_t x) { return lmass.up(x); }, 0.0);
}

// Up to this many terms a tail of a large population is the plain sum of
// its masses. Each mass costs a log-mass and an exponential (about 1 µs at
// l = 10^6), while the walk takes one of those per 256 terms and a division
// for the others: it is the cheaper from a few tens of terms on (measured).
constexpr std::int64_t direct_terms = 32;

// P(X = x)/P(X = x0) summed over x = x0, x0 + dir, … up to and including
// `end`, starting with 1. Each mass is its neighbour times their ratio,
// re-anchored on the log-mass every 256 steps so that the rounding of the
// ratios cannot build up; the blocks between anchors are summed plainly (all
// terms positive) and compensated among each other. Away from the mode the
// ratios of a log-concave mass only fall, so the terms left after t with
// next ratio r are below t·r/(1 − r): the walk stops once that cannot reach
// the total.
struct TailWalk {
  double log_start;
  double sum;
};

TailWalk walk_tail(std::int64_t m, std::int64_t l, std::int64_t k, std::int64_t x0,
                   std::int64_t end, int dir) {
  constexpr std::int64_t block = 256;
  // P(x + dir)/P(x) inside the support, where (l − m) − (k − x) ≥ 0: one
  // division per step.
  const auto ratio = [m, l, k, dir](std::int64_t x) {
    const double a = static_cast<double>(m - x) * static_cast<double>(k - x);
    const double b = static_cast<double>(x) * static_cast<double>((l - m) - (k - x));
    return dir > 0 ? a / ((static_cast<double>(x) + 1.0) *
                          (static_cast<double>((l - m) - (k - x)) + 1.0))
                   : b / ((static_cast<double>(m - x) + 1.0) * (static_cast<double>(k - x) + 1.0));
  };
  const double lm0 = log_mass(m, l, k, x0);
  tabulon::detail::KBNSum sum;
  sum.add(1.0);
  double t = 1.0;
  for (std::int64_t x = x0; x != end;) {
    const std::int64_t left = dir > 0 ? end - x : x - end;
    const std::int64_t steps = left < block ? left : block;
    double part = 0.0;
    for (std::int64_t i = 1; i < steps; ++i) {
      const double r = ratio(x);
      t *= r;
      x += dir;
      part += t;
      // The same test as after each block, every 8 steps within it: a tail
      // far from the mode ends long before its first anchor.
      if ((i & 7) == 0 && r < 1.0 && t * r < 0x1p-62 * (sum.total() + part) * (1.0 - r)) {
        sum.add(part);
        return {lm0, sum.total()};
      }
    }
    const double r = ratio(x);
    x += dir;
    t = std::exp(log_mass(m, l, k, x) - lm0);
    part += t;
    sum.add(part);
    if (!(t > 0.0)) break;
    if (r < 1.0 && t * r < 0x1p-62 * sum.total() * (1.0 - r)) break;
  }
  return {lm0, sum.total()};
}

// e^lm·s, formed as e^(lm + ln s) only where e^lm alone would underflow.
double scaled(double lm, double s) {
  return lm > -700.0 ? std::exp(lm) * s : std::exp(lm + std::log(s));
}

// P(a ≤ X ≤ b) for lo ≤ a ≤ b ≤ hi by walks outward from the mode, or from
// the end of the range nearest to it: only the terms where the mass lies are
// visited, about ten standard deviations on either side of the mode.
double wide_range(std::int64_t m, std::int64_t l, std::int64_t k, std::int64_t a, std::int64_t b) {
  const auto mode = static_cast<std::int64_t>(
      ((static_cast<u128>(m) + 1) * (static_cast<u128>(k) + 1)) / (static_cast<u128>(l) + 2));
  if (b < mode) {
    const TailWalk w = walk_tail(m, l, k, b, a, -1);
    return scaled(w.log_start, w.sum);
  }
  if (a > mode) {
    const TailWalk w = walk_tail(m, l, k, a, b, 1);
    return scaled(w.log_start, w.sum);
  }
  // The range holds the mode. Where it reaches one end of the support, the
  // tail beyond its other end is the smaller part (about half at most, so
  // its error is not magnified in 1 − tail), and one walk outward from that
  // end takes it: fewer terms than both sides from the mode.
  const std::int64_t lo = m + (k - l) > 0 ? m + (k - l) : 0;
  const std::int64_t hi = m < k ? m : k;
  if (a == lo && b < hi) {
    const TailWalk w = walk_tail(m, l, k, b + 1, hi, 1);
    return 1.0 - scaled(w.log_start, w.sum);
  }
  if (b == hi && a > lo) {
    const TailWalk w = walk_tail(m, l, k, a - 1, lo, -1);
    return 1.0 - scaled(w.log_start, w.sum);
  }
  // Else both sides from there, all terms positive, which keeps small and
  // large results to their last digits alike.
  const TailWalk upper = walk_tail(m, l, k, mode, b, 1);
  double r = scaled(upper.log_start, upper.sum);
  if (mode > a) {
    const TailWalk lower = walk_tail(m, l, k, mode - 1, a, -1);
    r += scaled(lower.log_start, lower.sum);
  }
  return r >= 1.0 ? 1.0 : r;
}

// The masses of one distribution, P(x) for lo ≤ x ≤ hi as `probability`
// gives them, with what they share formed once: the sums of masses of the
// tails take one mass per term.
class Masses {
 public:
  Masses(std::int64_t m, std::int64_t l, std::int64_t k) noexcept : m_(m), l_(l), k_(k) {
    if (l >= 1000) {
      const Folded f = fold(m, l, k, 0);
      saddle_.emplace(f.m, l, f.k);
    } else {
      all_ = sf::choose(l, k);
    }
  }

  double operator()(std::int64_t x) const {
    if (!saddle_) return (sf::choose(m_, x) * sf::choose(l_ - m_, k_ - x)) / all_;
    return std::exp((*saddle_)(fold(m_, l_, k_, x).x));
  }

  // The compensated sum of the masses from a to b, capped at 1, as
  // sumProbabilities forms it: the same bits, from the masses that can reach
  // them. Ratio walks from the largest mass of the range (a division a step)
  // find where the masses fall below 2^-64 of it and bound what lies beyond,
  // as the ratios only fall away from the mode. Such masses enter the sum
  // through its compensation alone, far below the last bit: the total stands
  // if moving the compensation by their bound, and by the rounding that
  // their absence shifts, leaves it as it is; else every mass is added.
  double sum(std::int64_t a, std::int64_t b) const {
    // Over a short range the walks would cost about what they save.
    if (b - a < 64) return every_mass(a, b);
    const auto mode = static_cast<std::int64_t>(
        ((static_cast<u128>(m_) + 1) * (static_cast<u128>(k_) + 1)) / (static_cast<u128>(l_) + 2));
    const std::int64_t peak = mode < a ? a : mode > b ? b : mode;
    const double top = (*this)(peak);
    if (!(top > 0x1p-900)) return every_mass(a, b);
    constexpr double negligible = 0x1p-64;
    double rest = 0.0;  // bound of the masses left out, in units of the top
    std::int64_t last = peak;
    for (double t = 1.0; last < b;) {
      t *= up(last);
      if (t < negligible) {
        const double r = last + 1 < b ? up(last + 1) : 0.0;
        if (r < 1.0) {
          rest += t / (1.0 - r);
          break;
        }
      }
      ++last;
    }
    std::int64_t first = peak;
    for (double t = 1.0; first > a;) {
      t *= down(first);
      if (t < negligible) {
        const double r = first - 1 > a ? down(first - 1) : 0.0;
        if (r < 1.0) {
          rest += t / (1.0 - r);
          break;
        }
      }
      --first;
    }
    tabulon::detail::KBNSum s;
    for (std::int64_t x = first;; ++x) {
      s.add(x == peak ? top : (*this)(x));
      if (x == last) break;
    }
    const double total = s.total();
    if (rest > 0.0) {
      const auto n = static_cast<double>(b - a) + 1.0;
      const double shift = total * (0x1p-80 + 4.0 * n * n * 0x1p-106);
      tabulon::detail::KBNSum below = s;
      below.add(-shift);
      tabulon::detail::KBNSum above = s;
      above.add(2.0 * rest * top + shift);
      if (below.total() != total || above.total() != total) return every_mass(a, b);
    }
    return total >= 1.0 ? 1.0 : total;
  }

 private:
  double every_mass(std::int64_t a, std::int64_t b) const {
    tabulon::detail::KBNSum s;
    for (std::int64_t x = a;; ++x) {
      s.add((*this)(x));
      if (x == b) break;
    }
    const double r = s.total();
    return r >= 1.0 ? 1.0 : r;
  }

  // P(x + 1)/P(x) and P(x − 1)/P(x) inside the support, where
  // (l − m) − (k − x) ≥ 0.
  double up(std::int64_t x) const noexcept {
    return (static_cast<double>(m_ - x) * static_cast<double>(k_ - x)) /
           ((static_cast<double>(x) + 1.0) * (static_cast<double>((l_ - m_) - (k_ - x)) + 1.0));
  }
  double down(std::int64_t x) const noexcept {
    return (static_cast<double>(x) * static_cast<double>((l_ - m_) - (k_ - x))) /
           ((static_cast<double>(m_ - x) + 1.0) * (static_cast<double>(k_ - x) + 1.0));
  }

  std::int64_t m_, l_, k_;
  double all_ = 0.0;  // C(l, k) below 1000 items
  std::optional<SaddleLogMass> saddle_;
};

}  // namespace

std::string errMsg(std::int64_t m, std::int64_t l, std::int64_t k) {
  return "Tabulon.Distribution.Hypergeometric.hypergeometric: m=" + std::to_string(m) +
         " l=" + std::to_string(l) + " k=" + std::to_string(k) +
         " should hold: l>0 & m in [0,l] & k in (0,l]";
}

std::optional<HypergeometricDistribution> hypergeometricE(std::int64_t m, std::int64_t l,
                                                          std::int64_t k) {
  if (l > 0 && m >= 0 && m <= l && k > 0 && k <= l) return HypergeometricDistribution(m, l, k);
  return std::nullopt;
}

std::expected<HypergeometricDistribution, std::string> detail::hypergeometric_err(std::int64_t m,
                                                                                  std::int64_t l,
                                                                                  std::int64_t k) {
  if (auto d = hypergeometricE(m, l, k)) return *d;
  return std::unexpected(errMsg(m, l, k));
}

HypergeometricDistribution hypergeometric(std::int64_t m, std::int64_t l, std::int64_t k) {
  if (auto d = hypergeometricE(m, l, k)) return *d;
  raise(errMsg(m, l, k));
}

// k − l first: with 0 ≤ m, k ≤ l no intermediate leaves the 64-bit range.
std::int64_t HypergeometricDistribution::lo() const noexcept {
  const std::int64_t v = m_hdM + (m_hdK - m_hdL);
  return v > 0 ? v : 0;
}

std::int64_t HypergeometricDistribution::hi() const noexcept {
  return m_hdM < m_hdK ? m_hdM : m_hdK;
}

double probability(const HypergeometricDistribution& d, std::int64_t x) {
  const std::int64_t m = d.hdM();
  const std::int64_t l = d.hdL();
  const std::int64_t k = d.hdK();
  const std::int64_t lo = m + (k - l) > 0 ? m + (k - l) : 0;
  const std::int64_t hi = m < k ? m : k;
  if (x < lo || x > hi) return 0.0;
  if (l < 1000) return (sf::choose(m, x) * sf::choose(l - m, k - x)) / sf::choose(l, k);
  return std::exp(log_mass(m, l, k, x));
}

double HypergeometricDistribution::probability(std::int64_t x) const {
  return hypergeometric::probability(*this, x);
}

double HypergeometricDistribution::logProbability(std::int64_t x) const {
  if (x < lo() || x > hi()) return -inf;
  return log_mass(m_hdM, m_hdL, m_hdK, x);
}

double HypergeometricDistribution::cumulative(double x) const {
  if (std::isnan(x)) raise("Tabulon.Distribution.Hypergeometric.cumulative: NaN argument");
  if (x == inf) return 1.0;
  if (x == -inf) return 0.0;
  // Saturation keeps the order: below −2^63 lies below the support, from
  // 2^63 on at or above its end.
  const std::int64_t n = tabulon::detail::floor_to_int64(x);
  if (n < lo()) return 0.0;
  if (n >= hi()) return 1.0;
  // A wide support would take as many terms as it holds: beyond a plain
  // sum's reach only the terms where the mass lies are added.
  if (m_hdL <= large_population || n - lo() < direct_terms) {
    return Masses(m_hdM, m_hdL, m_hdK).sum(lo(), n);
  }
  return wide_range(m_hdM, m_hdL, m_hdK, lo(), n);
}

double HypergeometricDistribution::complCumulative(double x) const {
  if (std::isnan(x)) {
    raise("Tabulon.Distribution.Hypergeometric.complCumulative: NaN argument");
  }
  if (x == inf) return 0.0;
  if (x == -inf) return 1.0;
  const std::int64_t n = tabulon::detail::floor_to_int64(x);
  if (n < lo()) return 1.0;
  if (n >= hi()) return 0.0;
  if (m_hdL <= large_population || hi() - n <= direct_terms) {
    return Masses(m_hdM, m_hdL, m_hdK).sum(n + 1, hi());
  }
  return wide_range(m_hdM, m_hdL, m_hdK, n + 1, hi());
}

double HypergeometricDistribution::mean() const noexcept {
  return (static_cast<double>(m_hdK) * static_cast<double>(m_hdM)) / static_cast<double>(m_hdL);
}

double HypergeometricDistribution::variance() const noexcept {
  // A population of one leaves nothing to vary (the formula would be 0/0).
  if (m_hdL == 1) return 0.0;
  const double kk = static_cast<double>(m_hdK);
  const double mm = static_cast<double>(m_hdM);
  const double ll = static_cast<double>(m_hdL);
  const double p = mm / ll;
  return (((kk * p) * (1.0 - p)) * (ll - kk)) / (ll - 1.0);
}

double HypergeometricDistribution::stdDev() const noexcept { return std::sqrt(variance()); }

double HypergeometricDistribution::entropy() const {
  if (m_hdL <= large_population || lo() == hi()) {
    // Masses below lo are 0 and their terms would only be skipped: start at lo.
    const Masses mass(m_hdM, m_hdL, m_hdK);
    return distribution::detail::threshold_entropy(lo(), hi(), [&mass](std::int64_t x) {
      const double p = mass(x);
      return p * std::log(p);
    });
  }
  // Beyond, the plain sum walks from lo to the mass (a hang for large
  // populations) and its logarithms of coefficients lose their last digits.
  const Folded f = fold(m_hdM, m_hdL, m_hdK, 0);
  return large_entropy(f.m, m_hdL, f.k);
}

}  // namespace tabulon::distribution::hypergeometric
