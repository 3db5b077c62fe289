#include "tabulon/detail/samplers.hpp"

#include <cmath>  // std::exp, std::log, std::sqrt

namespace tabulon::detail::samplers {
namespace {

// For 128 layers: r, the start of the tail, and v, the area of each layer
// (the tail included in the base layer), as Marsaglia and Tsang give them.
constexpr double tail_start = 3.442619855899;
constexpr double layer_area = 9.91256303526217e-3;

double f(double x) { return std::exp(-0.5 * x * x); }

ZigguratTables build() {
  ZigguratTables t{};
  constexpr int n = ZigguratTables::layers;
  t.blocks[0] = layer_area / f(tail_start);
  t.blocks[1] = tail_start;
  for (int i = 1; i < n - 1; ++i) {
    const auto k = static_cast<std::size_t>(i);
    t.blocks[k + 1] = std::sqrt(-2.0 * std::log(layer_area / t.blocks[k] + f(t.blocks[k])));
  }
  t.blocks[n] = 0.0;
  for (std::size_t i = 0; i < n; ++i) t.ratios[i] = t.blocks[i + 1] / t.blocks[i];
  for (std::size_t i = 0; i <= n; ++i) t.heights[i] = f(t.blocks[i]);
  return t;
}

}  // namespace

const ZigguratTables& ziggurat_tables() {
  static const ZigguratTables tables = build();
  return tables;
}

}  // namespace tabulon::detail::samplers
