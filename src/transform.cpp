#include "tabulon/transform.hpp"

#include <algorithm>  // std::min
#include <bit>        // std::countr_zero
#include <cmath>      // std::cos, std::sin
#include <cstddef>    // std::size_t
#include <cstdint>    // std::int64_t
#include <memory>     // std::unique_ptr, std::make_unique_for_overwrite
#include <string>     // std::string
#include <utility>    // std::swap
#include <vector>     // std::vector

#include "detail/constants.hpp"  // detail::constants::pi
#include "tabulon/error.hpp"   // tabulon::raise

namespace tabulon::transform {

namespace {

using tabulon::detail::constants::pi;

// ⌊log₂ n⌋ for n ≥ 1.
int log2(std::int64_t n) {
  if (n <= 0) raise("Tabulon.Transform.log2: nonpositive input, got " + std::to_string(n));
  return 63 - std::countl_zero(static_cast<std::uint64_t>(n));
}

// The length test of every transform: the integer logarithm first (it
// refuses an empty input with its own error), then the power of two.
void check_length(std::size_t n, const char* message) {
  const int m = log2(static_cast<std::int64_t>(n));
  if ((std::size_t{1} << m) != n) raise(message);
}

// Calls visit(i, j) for i = 0 … n − 1 in order, j being i with its log2 n
// bits reversed, by the incremental update of j that the permutation of the
// transform uses (n a power of two, at least 2).
template <class Visit>
void for_each_reversed(std::size_t n, Visit visit) {
  std::size_t j = 0;
  for (std::size_t i = 0;; ++i) {
    visit(i, j);
    if (i + 2 > n) return;
    std::size_t h = n >> 1;
    while (h <= j) {
      j -= h;
      h >>= 1;
    }
    j += h;
  }
}

std::size_t reverse_bits(std::size_t x, int bits) {
  std::size_t r = 0;
  for (int b = 0; b < bits; ++b) {
    r = (r << 1) | (x & 1);
    x >>= 1;
  }
  return r;
}

// Calls store(i, load(j)) for every i, j = i with its log2 n bits reversed:
// the bit-reversal permutation taken while copying. Large arrays go tile by
// tile: with i = (a, mid, c) split into its top 5, middle and low 5 bits, the
// reverse is (rev c, rev mid, rev a), so a 32×32 tile reads 32 runs of 32
// neighbours and writes 32 such runs, where element by element every access
// would miss the cache and the TLB.
template <class Load, class Store>
void bit_reversed_copy(std::size_t n, Load load, Store store) {
  constexpr int b = 5;
  constexpr std::size_t tile = std::size_t{1} << b;
  const int m = std::countr_zero(n);
  if (m < 2 * b + 2) {
    for_each_reversed(n, [&](std::size_t i, std::size_t j) { store(i, load(j)); });
    return;
  }
  using Value = decltype(load(std::size_t{0}));
  std::size_t rev[tile];
  for (std::size_t c = 0; c < tile; ++c) rev[c] = reverse_bits(c, b);
  const int mid_bits = m - 2 * b;
  const int high = m - b;
  Value buffer[tile][tile];
  for (std::size_t mid = 0; mid < (std::size_t{1} << mid_bits); ++mid) {
    const std::size_t rmid = reverse_bits(mid, mid_bits) << b;
    for (std::size_t a = 0; a < tile; ++a) {
      const std::size_t from = (a << high) | (mid << b);
      for (std::size_t c = 0; c < tile; ++c) buffer[a][c] = load(from | c);
    }
    for (std::size_t c = 0; c < tile; ++c) {
      const std::size_t to = (rev[c] << high) | rmid;
      for (std::size_t a = 0; a < tile; ++a) store(to | rev[a], buffer[a][c]);
    }
  }
}

// Working arrays of complex values as interleaved doubles (real part at 2i,
// imaginary part at 2i + 1), unzeroed: every element is written before it is
// read.
std::unique_ptr<double[]> scratch(std::size_t n) {
  return std::make_unique_for_overwrite<double[]>(2 * n);
}

// One butterfly on the elements at z0 and z1: (u, v) ± (c·p − s·q, s·p + c·q),
// every product rounded on its own.
inline void butterfly(double* z0, double* z1, double c, double s) {
  const double p = z1[0];
  const double q = z1[1];
  const double u = z0[0];
  const double v = z0[1];
  const double tr = c * p - s * q;
  const double ti = s * p + c * q;
  z1[0] = u - tr;
  z1[1] = v - ti;
  z0[0] = u + tr;
  z0[1] = v + ti;
}

// The angles of one stage's flights: a running sum of its step, each
// addition rounded, started at 0 or at the sum of a number of steps.
class Angle {
 public:
  explicit Angle(std::size_t l1) : m_step(-(6.283185307179586 / static_cast<double>(l1 * 2))) {}
  void skip(std::size_t k) {
    for (; k > 0; --k) m_a = m_a + m_step;
  }
  // The cos and sin of the next flight.
  void next(double& c, double& s) {
    c = std::cos(m_a);
    s = std::sin(m_a);
    m_a = m_a + m_step;
  }

 private:
  double m_step;
  double m_a = 0.0;
};

// The butterfly stages on data already in bit-reversed order; n is a power of
// two. Every butterfly reads only what the previous stage wrote at its two
// positions, so the order of the butterflies within a stage, and of stages
// over disjoint blocks, is free: the values are those of the flight by flight
// order, and each flight's cos and sin are still taken once. The early stages
// run block by block within the cache, their twiddles computed first; the
// later ones run two stages per pass (the elements k, k + l1, k + 2·l1 and
// k + 3·l1 of a block of 4·l1 meet only each other in the stages l1 and 2·l1),
// with the twiddles made a chunk of flights at a time.
void butterflies(double* z, std::size_t n) {
  if (n < 2) return;
  constexpr std::size_t cache_block = std::size_t{1} << 11;
  const std::size_t small = std::min(n, cache_block);
  std::vector<double> table(2 * small);
  double* cs = table.data();
  double* sn = cs + small;
  for (std::size_t l1 = 1; l1 < small; l1 *= 2) {
    Angle a(l1);
    for (std::size_t k = 0; k < l1; ++k) a.next(cs[l1 + k], sn[l1 + k]);
  }
  for (std::size_t block = 0; block < n; block += small) {
    double* zb = z + 2 * block;
    for (std::size_t l1 = 1; l1 < small; l1 *= 2) {
      const double* c = cs + l1;
      const double* s = sn + l1;
      for (std::size_t b = 0; b < small; b += 2 * l1) {
        double* z0 = zb + 2 * b;
        double* z1 = z0 + 2 * l1;
        for (std::size_t k = 0; k < l1; ++k) butterfly(z0 + 2 * k, z1 + 2 * k, c[k], s[k]);
      }
    }
  }
  constexpr std::size_t chunk = 256;
  double ca[chunk], sa[chunk], cb[chunk], sb[chunk], cd[chunk], sd[chunk];
  std::size_t l1 = small;
  for (; 4 * l1 <= n; l1 *= 4) {
    Angle first(l1);
    Angle second(2 * l1);
    Angle second_upper(2 * l1);
    second_upper.skip(l1);
    for (std::size_t k0 = 0; k0 < l1; k0 += chunk) {
      for (std::size_t t = 0; t < chunk; ++t) {
        first.next(ca[t], sa[t]);
        second.next(cb[t], sb[t]);
        second_upper.next(cd[t], sd[t]);
      }
      for (std::size_t b = 0; b < n; b += 4 * l1) {
        double* z0 = z + 2 * (b + k0);
        double* z1 = z0 + 2 * l1;
        double* z2 = z1 + 2 * l1;
        double* z3 = z2 + 2 * l1;
        for (std::size_t t = 0; t < chunk; ++t) {
          butterfly(z0 + 2 * t, z1 + 2 * t, ca[t], sa[t]);
          butterfly(z2 + 2 * t, z3 + 2 * t, ca[t], sa[t]);
          butterfly(z0 + 2 * t, z2 + 2 * t, cb[t], sb[t]);
          butterfly(z1 + 2 * t, z3 + 2 * t, cd[t], sd[t]);
        }
      }
    }
  }
  if (l1 < n) {
    Angle a(l1);
    for (std::size_t k0 = 0; k0 < l1; k0 += chunk) {
      for (std::size_t t = 0; t < chunk; ++t) a.next(ca[t], sa[t]);
      for (std::size_t b = 0; b < n; b += 2 * l1) {
        double* z0 = z + 2 * (b + k0);
        double* z1 = z0 + 2 * l1;
        for (std::size_t t = 0; t < chunk; ++t) butterfly(z0 + 2 * t, z1 + 2 * t, ca[t], sa[t]);
      }
    }
  }
}

// The forward transform in place; n is a power of two.
void fft_in_place(double* z, std::size_t n) {
  if (n < 2) return;
  for_each_reversed(n, [&](std::size_t i, std::size_t j) {
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
  });
  butterflies(z, n);
}

// The inverse transform in place: conjugate, forward transform, conjugate,
// each part divided by n. For finite parts that is the complex quotient by
// (n, 0); n is a power of two, so the division is exact unless it reaches
// the subnormals.
void ifft_in_place(double* z, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) z[2 * k + 1] = -z[2 * k + 1];
  fft_in_place(z, n);
  const double nd = static_cast<double>(n);
  for (std::size_t k = 0; k < n; ++k) {
    z[2 * k] = z[2 * k] / nd;
    z[2 * k + 1] = -z[2 * k + 1] / nd;
  }
}

// fft or ifft of a complex sequence, worked out in the result itself: the
// bit-reversal permutation is taken while copying (the same array as swapping
// in place), the conjugate too for the inverse.
std::vector<std::complex<double>> transform_complex(ComplexSequence xs, bool inverse) {
  const std::size_t n = xs.size();
  std::vector<std::complex<double>> out(n);
  // std::complex<double> is laid out as two doubles, real part first.
  double* z = reinterpret_cast<double*>(out.data());
  if (n == 1) {
    z[0] = xs[0].real();
    z[1] = inverse ? -xs[0].imag() : xs[0].imag();
  } else {
    bit_reversed_copy(
        n, [&](std::size_t j) { return xs[j]; },
        [&](std::size_t i, std::complex<double> x) {
          z[2 * i] = x.real();
          z[2 * i + 1] = inverse ? -x.imag() : x.imag();
        });
    butterflies(z, n);
  }
  if (inverse) {
    const double nd = static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
      z[2 * k] = z[2 * k] / nd;
      z[2 * k + 1] = -z[2 * k + 1] / nd;
    }
  }
  return out;
}

// X_k = Re(w_k·Y_k) with Y = fft of the even-then-reversed-odd reordering of
// the input, w_0 = 2 and w_k = 2·exp(−iπk/(2n)) from k's own angle.
template <class Get>
std::vector<double> dct_impl(std::size_t n, Get x) {
  if (n == 1) return {x(0) + x(0)};
  check_length(n, "Tabulon.Transform.dct: bad vector length");
  // v = (x_0, x_2, …, x_{n−2}, x_{n−1}, …, x_3, x_1), taken in bit-reversed
  // order while copying.
  const std::size_t half = n / 2;
  const auto buffer = scratch(n);
  double* z = buffer.get();
  bit_reversed_copy(
      n, [&](std::size_t j) { return j < half ? x(2 * j) : x(2 * (n - 1 - j) + 1); },
      [&](std::size_t i, double v) {
        z[2 * i] = v;
        z[2 * i + 1] = 0.0;
      });
  butterflies(z, n);
  const double two_n = static_cast<double>(n) + static_cast<double>(n);
  std::vector<double> out;
  out.reserve(n);
  out.push_back(2.0 * z[0] - 0.0 * z[1]);
  for (std::size_t k = 1; k < n; ++k) {
    const double theta = -(static_cast<double>(k) * pi) / two_n;
    const double wr = 2.0 * std::cos(theta);
    const double wi = 2.0 * std::sin(theta);
    out.push_back(wr * z[2 * k] - wi * z[2 * k + 1]);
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
  const auto buffer = scratch(n);
  double* z = buffer.get();
  {
    const double x0 = x(0);
    z[0] = nd * x0 - 0.0 * 0.0;
    z[1] = nd * 0.0 + 0.0 * x0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    const double theta = (static_cast<double>(k) * pi) / two_n;
    const double wr = two_n * std::cos(theta);
    const double wi = two_n * std::sin(theta);
    const double xk = x(k);
    z[2 * k] = wr * xk - wi * 0.0;
    z[2 * k + 1] = wr * 0.0 + wi * xk;
  }
  ifft_in_place(z, n);
  std::vector<double> out(n);
  const std::size_t half = n / 2;
  if (n == 1) out[0] = z[0];
  for (std::size_t j = 0; j < half; ++j) {
    out[2 * j] = z[2 * j];
    out[2 * j + 1] = z[2 * (n - 1 - j)];
  }
  return out;
}

}  // namespace

std::vector<std::complex<double>> fft(ComplexSequence xs) {
  check_length(xs.size(), "Tabulon.Transform.fft: bad vector length");
  return transform_complex(xs, false);
}

std::vector<std::complex<double>> ifft(ComplexSequence xs) {
  check_length(xs.size(), "Tabulon.Transform.ifft: bad vector length");
  return transform_complex(xs, true);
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
