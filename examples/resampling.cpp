// Bootstrap and jackknife of a small sample from a seeded generator, and the
// records written in their text and JSON forms.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tabulon/json.hpp"
#include "tabulon/random.hpp"
#include "tabulon/resampling.hpp"
#include "tabulon/text.hpp"

int main() {
  namespace rs = tabulon::resampling;
  using tabulon::text::show;

  // A generator seeded with 256 words of the caller's choice.
  std::array<std::uint32_t, 256> seed{};
  for (std::uint32_t i = 0; i < 256; ++i) seed[i] = i * 2654435761u + 12345u;
  rs::Gen g = tabulon::random::initialize(seed);

  const std::vector<double> xs{2.5, 3.1, 4.7, 1.9, 3.3, 5.2, 2.8, 3.9};

  // One resample with replacement.
  std::printf("resample   %s\n", show(rs::resampleVector(g, xs)).c_str());

  // Leave-one-out means and standard deviations.
  std::printf("jackknife mean    %s\n", show(rs::jackknifeMean(xs)).c_str());
  std::printf("jackknife stdDev  %s\n", show(rs::jackknife(rs::StdDev{}, xs)).c_str());

  // The bootstrap of the mean and of the median (a statistic of our own):
  // ten resamples each, values in ascending order.
  const rs::Function median{[](tabulon::Sample s) {
    std::vector<double> v(s.begin(), s.end());
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }};
  const std::vector<rs::Estimator> estimators{rs::Mean{}, median};
  const auto boots = rs::resampleST(g, estimators, 10, xs);
  for (const auto& b : boots) {
    std::printf("bootstrap  %s\n", show(b).c_str());
    std::printf("  min %s  max %s  of %zu values\n", show(b.minimum()).c_str(),
                show(b.maximum()).c_str(), b.size());
  }
  std::printf("json       %s\n", tabulon::json::toJson(boots[0]).dump().c_str());

  // Generators for three workers: ours, then two seeded from it.
  auto gens = rs::splitGen(3, g);
  std::printf("workers    %zu, first word of worker 2: %u\n", gens.size(),
              static_cast<unsigned>(gens[2].uniformWord32()));
}
