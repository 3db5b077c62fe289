#pragma once

// Samplers of the continuous distributions, over any StatefulGen: a
// ziggurat sampler of the standard normal distribution, Marsaglia and
// Tsang's gamma sampler and the chi-squared sampler built on it. Each draw
// advances the caller's generator and keeps nothing.

#include <array>    // std::array
#include <cstdint>  // std::uint64_t, std::int64_t

#include "tabulon/detail/math.hpp"
#include "tabulon/error.hpp"
#include "tabulon/export.hpp"
#include "tabulon/random.hpp"

namespace tabulon::detail::samplers {

/// The ziggurat of the standard normal density f(x) = exp(−x²/2) in 128
/// layers of equal area: layer i spans [0, blocks[i]] horizontally and
/// [f(blocks[i]), f(blocks[i + 1])] vertically; layer 0 is the base strip
/// with the tail beyond blocks[1], stretched to the same area.
struct ZigguratTables {
  static constexpr int layers = 128;
  std::array<double, layers + 1> blocks;   // decreasing, blocks[128] = 0
  std::array<double, layers> ratios;       // blocks[i + 1] / blocks[i]
  std::array<double, layers + 1> heights;  // f(blocks[i])
};

/// The tables, computed once on first use and shared read-only.
TABULON_API const ZigguratTables& ziggurat_tables();

/// A standard normal variate. Per attempt one 64-bit word gives the layer
/// (bits 0–6), the sign (bit 7) and the position in the layer (bits 11–63);
/// a point in a layer's wedge takes one 32-bit word for its height, a point
/// of the tail two 64-bit words per try (Marsaglia's tail method).
template <random::StatefulGen G>
double standard_normal(G& g) {
  const ZigguratTables& t = ziggurat_tables();
  for (;;) {
    const std::uint64_t w = g.uniformWord64();
    const auto i = static_cast<std::size_t>(w & 127u);
    const bool negative = ((w >> 7) & 1u) != 0;
    const double u = static_cast<double>(w >> 11) * 0x1p-53;  // [0, 1)
    double x = u * t.blocks[i];
    if (u < t.ratios[i]) return negative ? -x : x;
    if (i == 0) {
      const double r = t.blocks[1];
      for (;;) {
        const double e =
            -tabulon::detail::math::log(random::wordToUnitPositive(g.uniformWord64())) / r;
        const double y = -tabulon::detail::math::log(random::wordToUnitPositive(g.uniformWord64()));
        if (y + y > e * e) {
          x = r + e;
          return negative ? -x : x;
        }
      }
    }
    const double h = (static_cast<double>(g.uniformWord32()) + 0.5) * 0x1p-32;  // (0, 1)
    const double y = t.heights[i] + h * (t.heights[i + 1] - t.heights[i]);
    if (y < tabulon::detail::math::exp(-0.5 * x * x)) return negative ? -x : x;
  }
}

/// A gamma variate of shape k and scale θ (Marsaglia and Tsang): normal
/// candidates accepted by a squeeze, then by the full test, each with one
/// uniform from a 64-bit word; for k < 1 a variate of shape k + 1 times
/// u^(1/k), u one more uniform. The scale multiplies the accepted candidate.
/// Raises before drawing anything when k is not positive.
template <random::StatefulGen G>
double gamma(double k, double theta, G& g) {
  if (!(k > 0.0)) raise("Tabulon.Distribution.Gamma.gamma: negative alpha parameter");
  const bool boost = k < 1.0;
  const double a = boost ? k + 1.0 : k;
  const double d = a - 1.0 / 3.0;
  const double c = 1.0 / tabulon::detail::math::sqrt(9.0 * d);
  for (;;) {
    double x = 0.0;
    double v = 0.0;
    do {
      x = standard_normal(g);
      v = 1.0 + c * x;
    } while (v <= 0.0);
    v = v * v * v;
    const double u = random::wordToUnitPositive(g.uniformWord64());
    const double x2 = x * x;
    if (u < 1.0 - 0.0331 * (x2 * x2) ||
        tabulon::detail::math::log(u) < 0.5 * x2 + d * (1.0 - v + tabulon::detail::math::log(v))) {
      double result = theta * (d * v);
      if (boost) {
        result *=
            tabulon::detail::math::pow(random::wordToUnitPositive(g.uniformWord64()), 1.0 / k);
      }
      return result;
    }
  }
}

/// A chi-squared variate with n degrees of freedom: a gamma variate of
/// shape n/2 and scale 2. Raises for n < 1.
template <random::StatefulGen G>
double chi_square(std::int64_t n, G& g) {
  if (n < 1) {
    raise(
        "Tabulon.Distribution.ChiSquared.chiSquare: number of degrees of freedom must be "
        "positive");
  }
  return gamma(0.5 * static_cast<double>(n), 2.0, g);
}

}  // namespace tabulon::detail::samplers
