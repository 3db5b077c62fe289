// Spectral transforms and kernel density estimates of a small fixed sample:
// the FFT and the cosine transforms, the diffusion estimate on a mesh, and
// the direct Gaussian estimate with its evaluation points stored as text,
// JSON and binary.
#include <complex>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "tabulon/binary.hpp"
#include "tabulon/json.hpp"
#include "tabulon/sample/kernel_density.hpp"
#include "tabulon/sample/kernel_density/simple.hpp"
#include "tabulon/text.hpp"
#include "tabulon/transform.hpp"

int main() {
  namespace tr = tabulon::transform;
  namespace kd = tabulon::sample::kernel_density;
  namespace simple = tabulon::sample::kernel_density::simple;

  // A triangle wave on 8 points: only the odd frequencies carry it, 2 ± √2.
  const std::vector<std::complex<double>> wave{{1, 0},  {0.5, 0},  {0, 0}, {-0.5, 0},
                                               {-1, 0}, {-0.5, 0}, {0, 0}, {0.5, 0}};
  std::printf("fft (real parts; the imaginary ones are 0 up to rounding)\n");
  for (const auto& z : tr::fft(wave)) std::printf("  %.4f\n", z.real() + 0.0);

  // dct then idct gives back 2n times the input.
  const std::vector<double> x{1, 2, 3, 4};
  const auto back = tr::idct(tr::dct(x));
  std::printf("idct(dct x) / 2n:");
  for (const double v : back) std::printf(" %.12g", v / 8.0);
  std::printf("\n");

  // Two clusters of 30 values, on [1, 2) and [4, 5).
  std::vector<double> xs;
  for (int j = 0; j < 30; ++j) xs.push_back(1.0 + ((j * 7) % 30) / 30.0);
  for (int j = 0; j < 30; ++j) xs.push_back(4.0 + ((j * 11) % 30) / 30.0);

  // Diffusion estimate on 16 mesh points (the next power of two from 10).
  const auto [mesh, density] = kd::kde(10, xs);
  std::printf("kde (%zu points)\n", mesh.size());
  for (std::size_t i = 0; i < mesh.size(); ++i) {
    std::printf("  %7.4f  %.6f\n", mesh[i], density[i]);
  }

  // Direct Gaussian estimate at 8 points.
  const auto [points, pdf] = simple::gaussianPDF(8, xs);
  std::printf("gaussianPDF\n");
  for (std::size_t i = 0; i < pdf.size(); ++i) {
    std::printf("  %7.4f  %.6f\n", points.fromPoints()[i], pdf[i]);
  }

  // The points record in its three forms.
  const simple::Points p({1.5, -2.0});
  std::printf("text    %s\n", tabulon::text::show(p).c_str());
  std::printf("json    %s\n", tabulon::json::toJson(p).dump().c_str());
  const auto bytes = tabulon::binary::encode(p);
  std::printf("binary  %zu bytes, reads back equal: %s\n", bytes.size(),
              tabulon::binary::decode<simple::Points>(bytes) == p ? "yes" : "no");
}
