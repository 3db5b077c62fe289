#include "tabulon/matrix.hpp"

#include <algorithm>   // std::clamp, std::copy, std::fill, std::min, std::max
#include <atomic>      // std::atomic
#include <cstddef>     // std::size_t
#include <cstdint>     // std::int64_t
#include <cstring>     // std::memcpy
#include <memory>      // std::unique_ptr
#include <new>         // std::align_val_t
#include <stdexcept>   // std::invalid_argument
#include <stop_token>  // std::stop_token
#include <string>      // std::string
#include <vector>      // std::vector

#include "detail/matrix_kernels.hpp"   // detail::product_kernels, detail::multiply_with
#include "detail/parallel.hpp"         // detail::configured_workers, detail::run_workers
#include "tabulon/detail/convert.hpp"  // detail::floor_to_int64

// The product keeps one order of operations for every element: the product
// of k = 0 first, then each further product added to it in ascending k,
// rounded after every multiplication and every addition. Everything else is
// free: the columns of a row are independent sums, so a vector holds several
// of them side by side (each lane is an ordinary double sum), tiles of rows
// and columns are kept in registers, the inner dimension is taken in blocks
// whose partial sums go to memory and come back exactly, and blocks of rows
// run on separate workers. The result is the same for any vector width,
// block size or worker count. Contraction into fused multiply-adds is off
// for the whole library; the vectors here are written as plain products and
// sums and must stay so.

namespace tabulon::matrix {

namespace {

using Index = Eigen::Index;

using v2 = double __attribute__((vector_size(16)));
#if defined(__x86_64__)
using v4 = double __attribute__((vector_size(32)));
using v8 = double __attribute__((vector_size(64)));
#endif

// Depth of one block of the inner dimension: a packed strip of b
// (kc × columns of a tile) stays in the first-level cache.
constexpr Index kc_max = 256;
// Rows of a block: a packed block of a (rows × kc) stays in the second
// level.
constexpr Index mc_max = 192;
// A worker for every so many multiply-adds, about a millisecond on one core:
// less would not pay for starting its thread. Smaller products run on the
// calling thread alone.
constexpr std::int64_t work_per_worker = std::int64_t{1} << 25;

struct DoubleArrayDelete {
  void operator()(double* p) const noexcept { ::operator delete[](p, std::align_val_t{64}); }
};
using Buffer = std::unique_ptr<double[], DoubleArrayDelete>;

Buffer make_buffer(Index n) {
  return Buffer(static_cast<double*>(
      ::operator new[](static_cast<std::size_t>(n) * sizeof(double), std::align_val_t{64})));
}

// What every block of rows needs: the operands and the result, each row by
// row.
struct Plan {
  const double* a;  // n × p
  const double* b;  // p × q
  double* c;        // n × q
  Index n, p, q;
};

// Rows k0 … k0 + kc − 1 and columns j0 … j0 + NR − 1 of b, kc rows of NR
// values (zeros beyond column q): read in order, and from the first-level
// cache, by every tile of a block of rows.
template <Index NR>
[[gnu::always_inline]] inline void pack_b(const Plan& pl, Index k0, Index kc, Index j0,
                                          double* out) {
  const double* src = pl.b + k0 * pl.q + j0;
  if (pl.q - j0 >= NR) {
    // A whole strip: rows of a fixed length, copied as vectors.
    for (Index k = 0; k < kc; ++k) std::memcpy(out + k * NR, src + k * pl.q, NR * sizeof(double));
    return;
  }
  const Index w = pl.q - j0;
  for (Index k = 0; k < kc; ++k) {
    std::copy(src + k * pl.q, src + k * pl.q + w, out + k * NR);
    std::fill(out + k * NR + w, out + (k + 1) * NR, 0.0);
  }
}

// Rows i0 … i0 + mc − 1 and columns k0 … k0 + kc − 1 of a, one strip per
// tile of mr rows, each kc columns of mr values (zeros beyond row n).
void pack_a(const Plan& pl, Index i0, Index mc, Index k0, Index kc, Index mr, double* out) {
  for (Index r0 = 0; r0 < mc; r0 += mr) {
    const Index h = std::min(mr, mc - r0);
    double* strip = out + r0 * kc;
    for (Index r = 0; r < mr; ++r) {
      if (r < h) {
        const double* src = pl.a + (i0 + r0 + r) * pl.p + k0;
        for (Index k = 0; k < kc; ++k) strip[k * mr + r] = src[k];
      } else {
        for (Index k = 0; k < kc; ++k) strip[k * mr + r] = 0.0;
      }
    }
  }
}

// By reference: a vector passed or returned by value would change the
// calling convention with the instruction set.
template <class V>
[[gnu::always_inline]] inline void load(V& v, const double* p) {
  std::memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void store(double* p, const V& v) {
  std::memcpy(p, &v, sizeof v);
}

// One tile of mr × (nv·width) elements of c over kc terms of the inner
// dimension. On the first block the sums start from the product of its first
// term; later blocks continue the partial sums stored in c. Only h rows and
// w columns of the tile lie inside c.
template <class V, int MR, int NV>
[[gnu::always_inline]] inline void tile(const double* ap, const double* bp, Index kc, bool first,
                                        double* c, Index ldc, Index h, Index w) {
  constexpr int width = sizeof(V) / sizeof(double);
  constexpr int nr = NV * width;
  V acc[MR][NV];
  const bool whole = h == MR && w == nr;
  double edge[MR * nr];
  Index k = 0;
  if (first) {
    V b[NV];
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) load(b[v], bp + v * width);
#pragma GCC unroll 16
    for (int r = 0; r < MR; ++r) {
      const double x = ap[r];
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) acc[r][v] = x * b[v];
    }
    k = 1;
  } else {
    const double* src = c;
    Index lds = ldc;
    if (!whole) {
      std::fill(edge, edge + MR * nr, 0.0);
      for (Index r = 0; r < h; ++r) std::copy(c + r * ldc, c + r * ldc + w, edge + r * nr);
      src = edge;
      lds = nr;
    }
#pragma GCC unroll 16
    for (int r = 0; r < MR; ++r) {
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) load(acc[r][v], src + r * lds + v * width);
    }
  }
  for (; k < kc; ++k) {
    V b[NV];
#pragma GCC unroll 8
    for (int v = 0; v < NV; ++v) load(b[v], bp + k * nr + v * width);
#pragma GCC unroll 16
    for (int r = 0; r < MR; ++r) {
      const double x = ap[k * MR + r];
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) acc[r][v] += x * b[v];
    }
  }
  if (whole) {
#pragma GCC unroll 16
    for (int r = 0; r < MR; ++r) {
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) store(c + r * ldc + v * width, acc[r][v]);
    }
  } else {
#pragma GCC unroll 16
    for (int r = 0; r < MR; ++r) {
#pragma GCC unroll 8
      for (int v = 0; v < NV; ++v) store(edge + r * nr + v * width, acc[r][v]);
    }
    for (Index r = 0; r < h; ++r) std::copy(edge + r * nr, edge + r * nr + w, c + r * ldc);
  }
}

// Rows i0 … i0 + mc − 1 of c, the inner dimension block by block in
// ascending order, so each element's sum runs through k = 0, 1, … in turn.
// apack holds mc × kc_max values, bpack kc_max × nr.
template <class V, int MR, int NV>
[[gnu::always_inline]] inline void row_block(const Plan& pl, Index i0, Index mc, double* apack,
                                             double* bpack) {
  constexpr Index nr = NV * (sizeof(V) / sizeof(double));
  for (Index k0 = 0; k0 < pl.p; k0 += kc_max) {
    const Index kc = std::min(kc_max, pl.p - k0);
    pack_a(pl, i0, mc, k0, kc, MR, apack);
    for (Index j0 = 0; j0 < pl.q; j0 += nr) {
      pack_b<nr>(pl, k0, kc, j0, bpack);
      const Index w = std::min(nr, pl.q - j0);
      for (Index r0 = 0; r0 < mc; r0 += MR) {
        tile<V, MR, NV>(apack + r0 * kc, bpack, kc, k0 == 0, pl.c + (i0 + r0) * pl.q + j0, pl.q,
                        std::min<Index>(MR, mc - r0), w);
      }
    }
  }
}

// One set of tile sizes per instruction set: as many accumulators as the
// registers hold beside a row of b, a broadcast value and a product.
using RowsFn = void (*)(const Plan&, Index, Index, double*, double*);

struct Kernel {
  const char* name;
  RowsFn run;
  Index mr;
  Index nr;
};

#if defined(__x86_64__)
[[gnu::target("avx512f")]] void rows_avx512(const Plan& pl, Index i0, Index mc, double* ap,
                                            double* bp) {
  row_block<v8, 12, 2>(pl, i0, mc, ap, bp);
}
[[gnu::target("avx2")]] void rows_avx2(const Plan& pl, Index i0, Index mc, double* ap, double* bp) {
  row_block<v4, 6, 2>(pl, i0, mc, ap, bp);
}
void rows_sse2(const Plan& pl, Index i0, Index mc, double* ap, double* bp) {
  row_block<v2, 6, 2>(pl, i0, mc, ap, bp);
}

// The library is built for the baseline instruction set; wider kernels are
// taken where the CPU (and the system, for their registers) has them.
std::vector<Kernel> supported_kernels() {
  std::vector<Kernel> ks;
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) ks.push_back({"avx512f", rows_avx512, 12, 16});
  if (__builtin_cpu_supports("avx2")) ks.push_back({"avx2", rows_avx2, 6, 8});
  ks.push_back({"sse2", rows_sse2, 6, 4});
  return ks;
}
#else
// Two lanes are one NEON register (of 32) on AArch64.
void rows_v2(const Plan& pl, Index i0, Index mc, double* ap, double* bp) {
  row_block<v2, 6, 4>(pl, i0, mc, ap, bp);
}

std::vector<Kernel> supported_kernels() { return {{"v2", rows_v2, 6, 8}}; }
#endif

const std::vector<Kernel>& kernels() {
  static const std::vector<Kernel> ks = supported_kernels();
  return ks;
}

Matrix multiply_by(const Matrix& a, const Matrix& b, const Kernel& kern) {
  if (a.cols() != b.rows()) {
    throw std::invalid_argument("tabulon::matrix::multiply: inner dimensions differ");
  }
  const Index n = a.rows();
  const Index p = a.cols();
  const Index q = b.cols();
  Matrix c(n, q);
  if (n == 0 || q == 0) return c;
  if (p == 0) {
    c.setZero();
    return c;
  }
  const Plan pl{a.data(), b.data(), c.data(), n, p, q};

  // Blocks of rows, about four per worker so that a slow worker holds up
  // little, taken in turn from a shared counter.
  const double work = static_cast<double>(n) * static_cast<double>(p) * static_cast<double>(q);
  const std::int64_t wanted =
      std::max<std::int64_t>(1, std::min(tabulon::detail::configured_workers(),
                                         tabulon::detail::floor_to_int64(work / work_per_worker)));
  const Index target = (n + 4 * wanted - 1) / (4 * wanted);
  const Index mc = std::clamp((target + kern.mr - 1) / kern.mr * kern.mr, kern.mr,
                              std::max(kern.mr, mc_max / kern.mr * kern.mr));
  const Index blocks = (n + mc - 1) / mc;
  const std::int64_t workers = std::min<std::int64_t>(wanted, blocks);
  // Each worker's packed blocks, allocated here so that workers allocate
  // nothing.
  const Index kc = std::min(kc_max, p);
  const Index per_worker = mc * kc + kc * kern.nr;
  const Buffer packs = make_buffer(workers * per_worker);
  std::atomic<Index> next{0};
  const auto work_rows = [&](std::int64_t j, const std::stop_token& stop) {
    double* ap = packs.get() + j * per_worker;
    for (Index blk = next++; blk < blocks && !stop.stop_requested(); blk = next++) {
      const Index i0 = blk * mc;
      kern.run(pl, i0, std::min(mc, n - i0), ap, ap + mc * kc);
    }
  };
  if (workers == 1) {
    work_rows(0, std::stop_token{});
  } else {
    tabulon::detail::run_workers(workers,
                                 [&](std::int64_t j, std::stop_token stop) { work_rows(j, stop); });
  }
  return c;
}

}  // namespace

namespace detail {

std::vector<std::string> product_kernels() {
  std::vector<std::string> names;
  for (const Kernel& k : kernels()) names.emplace_back(k.name);
  return names;
}

Matrix multiply_with(const Matrix& a, const Matrix& b, std::size_t kernel) {
  return multiply_by(a, b, kernels().at(kernel));
}

}  // namespace detail

Matrix multiply(const Matrix& a, const Matrix& b) { return multiply_by(a, b, kernels().front()); }

std::vector<std::vector<double>> toRows(const Matrix& m) {
  std::vector<std::vector<double>> rows;
  rows.reserve(static_cast<std::size_t>(m.rows()));
  for (Index i = 0; i < m.rows(); ++i) {
    const double* row = m.data() + i * m.cols();
    rows.emplace_back(row, row + m.cols());
  }
  return rows;
}

Matrix fromRows(const std::vector<std::vector<double>>& rows) {
  const Index r = static_cast<Index>(rows.size());
  const Index c = rows.empty() ? 0 : static_cast<Index>(rows.front().size());
  Matrix m(r, c);
  for (Index i = 0; i < r; ++i) {
    const auto& row = rows[static_cast<std::size_t>(i)];
    if (static_cast<Index>(row.size()) != c) {
      throw std::invalid_argument("tabulon::matrix::fromRows: rows of unequal length");
    }
    std::copy(row.begin(), row.end(), m.data() + i * c);
  }
  return m;
}

}  // namespace tabulon::matrix
