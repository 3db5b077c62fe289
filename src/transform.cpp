#include "tabulon/transform.hpp"

#include <cmath>    // std::cos, std::sin
#include <cstddef>  // std::size_t
#include <cstdint>  // std::int64_t
#include <string>   // std::string
#include <utility>  // std::swap
#include <vector>   // std::vector

#include "detail/special.hpp"  // detail::special::log2
#include "tabulon/error.hpp"   // tabulon::raise

namespace tabulon::transform {

namespace {

constexpr double pi = 3.141592653589793;

// The length test of every transform: the integer logarithm first (it
// refuses an empty input with its own error), then the power of two.
void check_length(std::size_t n, const char* message) {
  const int m = tabulon::detail::special::log2(static_cast<std::int64_t>(n));
  if ((std::size_t{1} << m) != n) raise(message);
}

// The forward transform in place on split parts; n is a power of two.
void fft_in_place(double* re, double* im, std::size_t n) {
  if (n < 2) return;
  // Bit-reversal permutation.
  std::size_t j = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    std::size_t h = n >> 1;
    while (h <= j) {
      j -= h;
      h >>= 1;
    }
    j += h;
  }
  // The butterflies of one stage touch disjoint pairs, so they may run block
  // by block over the array (friendlier to the cache than flight by flight)
  // once the stage's twiddles are known; each twiddle is still the cos and
  // sin of the running sum of the flight's angle.
  std::vector<double> cs(n / 2);
  std::vector<double> sn(n / 2);
  for (std::size_t l1 = 1; l1 < n; l1 *= 2) {
    const std::size_t l2 = l1 * 2;
    const double e = -(6.283185307179586 / static_cast<double>(l2));
    double a = 0.0;
    for (std::size_t k = 0; k < l1; ++k) {
      cs[k] = std::cos(a);
      sn[k] = std::sin(a);
      a = a + e;
    }
    for (std::size_t block = 0; block < n; block += l2) {
      double* r0 = re + block;
      double* i0 = im + block;
      double* r1 = r0 + l1;
      double* i1 = i0 + l1;
      for (std::size_t k = 0; k < l1; ++k) {
        const double c = cs[k];
        const double s = sn[k];
        const double p = r1[k];
        const double q = i1[k];
        const double u = r0[k];
        const double v = i0[k];
        const double tr = c * p - s * q;
        const double ti = s * p + c * q;
        r1[k] = u - tr;
        i1[k] = v - ti;
        r0[k] = u + tr;
        i0[k] = v + ti;
      }
    }
  }
}

// The inverse transform in place: conjugate, forward transform, conjugate,
// each part divided by n. For finite parts that is the complex quotient by
// (n, 0); n is a power of two, so the division is exact unless it reaches
// the subnormals.
void ifft_in_place(double* re, double* im, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) im[k] = -im[k];
  fft_in_place(re, im, n);
  const double nd = static_cast<double>(n);
  for (std::size_t k = 0; k < n; ++k) {
    re[k] = re[k] / nd;
    im[k] = -im[k] / nd;
  }
}

std::vector<std::complex<double>> joined(const std::vector<double>& re,
                                         const std::vector<double>& im) {
  std::vector<std::complex<double>> out(re.size());
  for (std::size_t k = 0; k < re.size(); ++k) out[k] = {re[k], im[k]};
  return out;
}

// X_k = Re(w_k·Y_k) with Y = fft of the even-then-reversed-odd reordering of
// the input, w_0 = 2 and w_k = 2·exp(−iπk/(2n)) from k's own angle.
template <class Get>
std::vector<double> dct_impl(std::size_t n, Get x) {
  if (n == 1) return {x(0) + x(0)};
  check_length(n, "Tabulon.Transform.dct: bad vector length");
  std::vector<double> re(n);
  std::vector<double> im(n, 0.0);
  const std::size_t half = n / 2;
  for (std::size_t j = 0; j < half; ++j) {
    re[j] = x(2 * j);
    re[n - 1 - j] = x(2 * j + 1);
  }
  fft_in_place(re.data(), im.data(), n);
  const double two_n = static_cast<double>(n) + static_cast<double>(n);
  std::vector<double> out(n);
  out[0] = 2.0 * re[0] - 0.0 * im[0];
  for (std::size_t k = 1; k < n; ++k) {
    const double theta = -(static_cast<double>(k) * pi) / two_n;
    const double wr = 2.0 * std::cos(theta);
    const double wi = 2.0 * std::sin(theta);
    out[k] = wr * re[k] - wi * im[k];
  }
  return out;
}

// v = ifft of w_k·(x_k, +0) with w_0 = (n, 0) and w_k = 2n·exp(iπk/(2n)),
// then out_{2j} = Re v_j and out_{2j+1} = Re v_{n−1−j}. The products are
// formed in full, zero imaginary parts included, so that infinite and NaN
// inputs give what the whole formula gives.
template <class Get>
std::vector<double> idct_impl(std::size_t n, Get x) {
  check_length(n, "Tabulon.Transform.dct: bad vector length");
  const double nd = static_cast<double>(n);
  const double two_n = nd + nd;
  std::vector<double> re(n);
  std::vector<double> im(n);
  {
    const double z = x(0);
    re[0] = nd * z - 0.0 * 0.0;
    im[0] = nd * 0.0 + 0.0 * z;
  }
  for (std::size_t k = 1; k < n; ++k) {
    const double theta = (static_cast<double>(k) * pi) / two_n;
    const double wr = two_n * std::cos(theta);
    const double wi = two_n * std::sin(theta);
    const double z = x(k);
    re[k] = wr * z - wi * 0.0;
    im[k] = wr * 0.0 + wi * z;
  }
  ifft_in_place(re.data(), im.data(), n);
  std::vector<double> out(n);
  const std::size_t half = n / 2;
  if (n == 1) out[0] = re[0];
  for (std::size_t j = 0; j < half; ++j) {
    out[2 * j] = re[j];
    out[2 * j + 1] = re[n - 1 - j];
  }
  return out;
}

}  // namespace

std::vector<std::complex<double>> fft(ComplexSequence xs) {
  check_length(xs.size(), "Tabulon.Transform.fft: bad vector length");
  const std::size_t n = xs.size();
  std::vector<double> re(n);
  std::vector<double> im(n);
  for (std::size_t k = 0; k < n; ++k) {
    re[k] = xs[k].real();
    im[k] = xs[k].imag();
  }
  fft_in_place(re.data(), im.data(), n);
  return joined(re, im);
}

std::vector<std::complex<double>> ifft(ComplexSequence xs) {
  check_length(xs.size(), "Tabulon.Transform.ifft: bad vector length");
  const std::size_t n = xs.size();
  std::vector<double> re(n);
  std::vector<double> im(n);
  for (std::size_t k = 0; k < n; ++k) {
    re[k] = xs[k].real();
    im[k] = xs[k].imag();
  }
  ifft_in_place(re.data(), im.data(), n);
  return joined(re, im);
}

std::vector<double> dct(Sample xs) {
  return dct_impl(xs.size(), [xs](std::size_t j) { return xs[j]; });
}

std::vector<double> dct_(ComplexSequence xs) {
  return dct_impl(xs.size(), [xs](std::size_t j) { return xs[j].real(); });
}

std::vector<double> idct(Sample xs) {
  return idct_impl(xs.size(), [xs](std::size_t k) { return xs[k]; });
}

std::vector<double> idct_(ComplexSequence xs) {
  return idct_impl(xs.size(), [xs](std::size_t k) { return xs[k].real(); });
}

}  // namespace tabulon::transform
