#include "tabulon/transform.hpp"

#include <algorithm>  // std::min
#include <atomic>     // std::atomic
#include <bit>        // std::countr_zero
#include <cmath>      // std::cos, std::sin
#include <cstddef>    // std::size_t
#include <cstdint>    // std::int64_t, std::uintptr_t
#include <cstring>    // std::memcpy
#include <memory>     // std::unique_ptr, std::make_unique_for_overwrite
#include <mutex>      // std::call_once, std::mutex
#include <new>        // std::align_val_t
#include <string>     // std::string
#include <utility>    // std::swap
#include <vector>     // std::vector

#if defined(__linux__)
#include <sys/mman.h>  // madvise
#include <unistd.h>    // sysconf
#endif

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

// ---------------------------------------------------------------------------
// Memory.

// A fresh array of this size or more (a result, a working copy, the tables of
// one call) has its pages mapped all at once, on huge pages where the system
// grants them, before it is first written. Touched page by page, the 4 KB
// pages of 32 MB cost 8192 page faults, which on a virtual machine took
// longer than the transform itself. Advice only: where it is refused, the
// pages fault in as they are written.
constexpr std::size_t large_array = std::size_t{4} << 20;

void map_at_once(void* at, std::size_t bytes) {
#if defined(__linux__)
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  if (bytes < large_array || page == 0 || (page & (page - 1)) != 0) return;
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(at) + page - 1) & ~(page - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(at) + bytes) & ~(page - 1);
  void* const first = reinterpret_cast<void*>(from);
#if defined(MADV_HUGEPAGE)
  madvise(first, to - from, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
  madvise(first, to - from, MADV_POPULATE_WRITE);
#endif
#else
  static_cast<void>(at);
  static_cast<void>(bytes);
#endif
}

// ---------------------------------------------------------------------------
// Twiddles, computed once and kept.

// The angles of one stage's flights: a running sum of its step, each
// addition rounded, from 0.
class Angle {
 public:
  explicit Angle(std::size_t l1)
      : m_step(-(tabulon::detail::constants::two_pi / static_cast<double>(l1 * 2))) {}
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

// The twiddles of the stage of half-width l1: the cos of its l1 flights,
// then their sin.
std::unique_ptr<double[]> make_stage(std::size_t l1) {
  auto table = std::make_unique_for_overwrite<double[]>(2 * l1);
  map_at_once(table.get(), 2 * l1 * sizeof(double));
  Angle a(l1);
  for (std::size_t k = 0; k < l1; ++k) a.next(table[k], table[l1 + k]);
  return table;
}

// The stages of half-width up to 2^22, which transforms of every length up to
// 2^23 share, are computed once in the process and kept, each once a
// transform that needs it has run: 16 bytes per flight, so that once lengths
// up to n ≤ 2^23 have run they take 16·(n − 1) bytes, about one array of n
// complex values (128 MB at 2^23). Forming a stage for each call instead
// costs a cos and a sin per flight and a fresh table, together more than the
// stage's butterflies. Longer stages are formed for each call.
constexpr int kept_stages = 23;

const double* kept_stage(int g) {
  // Never freed: another thread may still transform while the process
  // exits. Once a stage is published, reading it is one acquiring load.
  static std::atomic<const double*> stages[kept_stages] = {};
  static std::mutex forming;
  const double* t = stages[g].load(std::memory_order_acquire);
  if (t != nullptr) return t;
  const std::lock_guard lock(forming);
  t = stages[g].load(std::memory_order_relaxed);
  if (t == nullptr) {
    t = make_stage(std::size_t{1} << g).release();
    stages[g].store(t, std::memory_order_release);
  }
  return t;
}

// The twiddles of every stage of a transform of length 2^m: stage g has
// half-width 2^g.
class Twiddles {
 public:
  explicit Twiddles(int m) {
    for (int g = 0; g < m; ++g) {
      if (g < kept_stages) {
        m_stage[g] = kept_stage(g);
      } else {
        m_local.push_back(make_stage(std::size_t{1} << g));
        m_stage[g] = m_local.back().get();
      }
    }
  }
  const double* cos(int g) const { return m_stage[g]; }
  const double* sin(int g) const { return m_stage[g] + (std::size_t{1} << g); }

 private:
  const double* m_stage[64] = {};
  std::vector<std::unique_ptr<double[]>> m_local;
};

// The weights of the cosine transforms of length n, each from k's own angle:
// those of the output of `dct`, w_0 = 2 and w_k = 2·exp(−iπk/(2n)), or of
// the input of `idct`, w_0 = n and w_k = 2n·exp(iπk/(2n)); the real parts,
// then the imaginary parts.
std::unique_ptr<double[]> make_weights(bool inverse, std::size_t n) {
  auto w = std::make_unique_for_overwrite<double[]>(2 * n);
  map_at_once(w.get(), 2 * n * sizeof(double));
  const double nd = static_cast<double>(n);
  const double two_n = nd + nd;
  w[0] = inverse ? nd : 2.0;
  w[n] = 0.0;
  for (std::size_t k = 1; k < n; ++k) {
    const double kpi = static_cast<double>(k) * pi;
    if (inverse) {
      const double theta = kpi / two_n;
      w[k] = two_n * std::cos(theta);
      w[n + k] = two_n * std::sin(theta);
    } else {
      const double theta = -kpi / two_n;
      w[k] = 2.0 * std::cos(theta);
      w[n + k] = 2.0 * std::sin(theta);
    }
  }
  return w;
}

// The weights of the lengths used most recently, within 32 MB: those of
// both cosine transforms at 2^20 fit together. Longer lengths compute theirs
// for each call.
class WeightCache {
 public:
  std::shared_ptr<const double[]> get(bool inverse, int m) {
    const std::size_t n = std::size_t{1} << m;
    const std::size_t bytes = 2 * n * sizeof(double);
    if (bytes > budget / 2) return make_weights(inverse, n);
    std::shared_ptr<Entry> entry;
    {
      const std::lock_guard lock(m_mutex);
      auto it = std::find_if(m_entries.begin(), m_entries.end(),
                             [&](const auto& e) { return e->inverse == inverse && e->m == m; });
      if (it != m_entries.end()) {
        std::rotate(m_entries.begin(), it, it + 1);
      } else {
        m_entries.insert(m_entries.begin(), std::make_shared<Entry>(inverse, m));
        m_bytes += bytes;
        while (m_bytes > budget) {
          m_bytes -= 2 * (std::size_t{1} << m_entries.back()->m) * sizeof(double);
          m_entries.pop_back();
        }
      }
      entry = m_entries.front();
    }
    // An entry dropped meanwhile lives on in the callers that hold it.
    std::call_once(entry->once, [&] { entry->table = make_weights(inverse, n); });
    return {entry, entry->table.get()};
  }

 private:
  static constexpr std::size_t budget = std::size_t{32} << 20;
  struct Entry {
    Entry(bool i, int log2n) : inverse(i), m(log2n) {}
    bool inverse;
    int m;
    std::once_flag once;
    std::unique_ptr<double[]> table;
  };
  std::mutex m_mutex;
  std::vector<std::shared_ptr<Entry>> m_entries;  // most recently used first
  std::size_t m_bytes = 0;
};

std::shared_ptr<const double[]> weights(bool inverse, int m) {
  // Never destroyed, as the stages.
  static WeightCache* const cache = new WeightCache;
  return cache->get(inverse, m);
}

// ---------------------------------------------------------------------------
// Short lengths, one butterfly at a time.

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

// The forward transform in place on n complex values as interleaved
// doubles: the bit-reversal permutation, then the stages flight by flight.
void fft_short(double* z, std::size_t n, const Twiddles& tw) {
  if (n < 2) return;
  for_each_reversed(n, [&](std::size_t i, std::size_t j) {
    if (i < j) {
      std::swap(z[2 * i], z[2 * j]);
      std::swap(z[2 * i + 1], z[2 * j + 1]);
    }
  });
  for (int g = 0; (std::size_t{1} << g) < n; ++g) {
    const std::size_t l1 = std::size_t{1} << g;
    for (std::size_t k = 0; k < l1; ++k) {
      for (std::size_t i = k; i < n; i += 2 * l1) {
        butterfly(z + 2 * i, z + 2 * (i + l1), tw.cos(g)[k], tw.sin(g)[k]);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Lengths from 16 on, four lanes at a time.
//
// The working array holds n/4 positions of eight doubles: the real parts of
// the elements 4p … 4p + 3, then their imaginary parts. A stage of
// half-width l1 ≥ 4 pairs position p with p + l1/4, lane with lane, the
// twiddles of a pair of positions being those of the flights 4·(p mod l1/4)
// … + 3: the butterflies of four flights at once, each lane exactly the
// scalar one. Every butterfly reads only what the previous stage wrote at
// its two places, so neither the order of the butterflies within a stage nor
// that of stages over disjoint blocks changes a bit; the two stages within a
// position (half-widths 1 and 2) are taken while the bit-reversal
// permutation gathers the elements.

// Four doubles. The arithmetic is lane by lane, each lane exactly the scalar
// operation (-ffp-contract=off keeps every product rounded); the compiler
// lowers it to AVX where the target has it, and to pairs of SSE2 or NEON
// operations otherwise. Where 32-byte vectors are not native, passing them
// by value has an ABI of its own, which the compilers warn about; nothing
// here is seen outside this file.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double V4 __attribute__((vector_size(32)));

// The passes over a whole array, compiled twice by GCC for x86-64 builds
// without AVX2 (the AVX2 copy chosen at load time where the processor has
// it): four doubles at a time are then one instruction rather than two. Both
// copies run the same operations lane by lane, so their results are the same
// bits. (Clang refuses calls between the copies and the helpers, whose
// vector arguments it passes differently; its builds keep one copy.)
#if defined(__x86_64__) && !defined(__AVX2__) && !defined(__clang__)
#define TABULON_VECTOR_PASS __attribute__((target_clones("avx2", "default")))
#else
#define TABULON_VECTOR_PASS
#endif

[[gnu::always_inline]] inline V4 load4(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

[[gnu::always_inline]] inline void store4(double* p, const V4& v) { std::memcpy(p, &v, sizeof v); }

[[gnu::always_inline]] inline V4 broadcast(double x) { return V4{x, x, x, x}; }

// The four elements of a position, or one element of each of four positions.
struct Quad {
  V4 re;
  V4 im;
};

[[gnu::always_inline]] inline Quad load_quad(const double* p) { return {load4(p), load4(p + 4)}; }

[[gnu::always_inline]] inline void store_quad(double* p, const Quad& q) {
  store4(p, q.re);
  store4(p + 4, q.im);
}

[[gnu::always_inline]] inline void butterfly(Quad& u, Quad& p, const V4& c, const V4& s) {
  const V4 tr = c * p.re - s * p.im;
  const V4 ti = s * p.re + c * p.im;
  p.re = u.re - tr;
  p.im = u.im - ti;
  u.re = u.re + tr;
  u.im = u.im + ti;
}

// Lane j of the result holds lane i of x[j] in place i.
[[gnu::always_inline]] inline void transpose(V4& x0, V4& x1, V4& x2, V4& x3) {
  const V4 t0 = __builtin_shufflevector(x0, x1, 0, 4, 2, 6);
  const V4 t1 = __builtin_shufflevector(x0, x1, 1, 5, 3, 7);
  const V4 t2 = __builtin_shufflevector(x2, x3, 0, 4, 2, 6);
  const V4 t3 = __builtin_shufflevector(x2, x3, 1, 5, 3, 7);
  x0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  x1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  x2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  x3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The gathering pass works group by group. Group c (0 ≤ c < n/16) is the
// input elements q·n/4 + 4c + i (q, i = 0 … 3); the bit-reversal
// permutation sends element q·n/4 + 4c + i to lane rev(q) of position
// a + rev(i)·n/16, where a is c with its log2(n/16) bits reversed and rev
// reverses two bits. With quarter q loaded into x[rev q], its elements in the
// order i = 0, 2, 1, 3, lane j of x[l] is element l of position a + j·n/16:
// the two stages within the positions pair whole vectors, and a
// transposition then makes them positions.
struct FirstStages {
  V4 c0, s0, c1, s1, c2, s2;

  explicit FirstStages(const Twiddles& tw)
      : c0(broadcast(tw.cos(0)[0])),
        s0(broadcast(tw.sin(0)[0])),
        c1(broadcast(tw.cos(1)[0])),
        s1(broadcast(tw.sin(1)[0])),
        c2(broadcast(tw.cos(1)[1])),
        s2(broadcast(tw.sin(1)[1])) {}

  // x[l] holds element l of the four positions; the positions are stored
  // from `to`, n/16 positions apart.
  [[gnu::always_inline]] void run(Quad x[4], double* to, std::size_t stride) const {
    butterfly(x[0], x[1], c0, s0);
    butterfly(x[2], x[3], c0, s0);
    butterfly(x[0], x[2], c1, s1);
    butterfly(x[1], x[3], c2, s2);
    transpose(x[0].re, x[1].re, x[2].re, x[3].re);
    transpose(x[0].im, x[1].im, x[2].im, x[3].im);
    for (int j = 0; j < 4; ++j) store_quad(to + 8 * j * stride, x[j]);
  }
};

// Calls visit(c, a) for c = 0 … 2^bits − 1, a being c with its bits
// reversed, tile by tile: with c = (h, mid, l), h and l of up to 5 bits, a
// is (rev l, rev mid, rev h), so that the c of one mid read 32 runs of 32
// neighbours and their a write 32 such runs, where in plain order every
// write would go to a cache line and a page of its own. With `pairs`, only
// one c of each pair {c, a} is visited, the tiles of mid and rev mid
// together.
template <bool pairs, class Visit>
[[gnu::always_inline]] inline void for_each_group(int bits, Visit visit) {
  const int lb = std::min(bits, 5);
  const int hb = std::min(bits - lb, 5);
  const int mb = bits - lb - hb;
  std::size_t rev_l[32];
  std::size_t rev_h[32];
  for (std::size_t x = 0; x < (std::size_t{1} << lb); ++x) rev_l[x] = reverse_bits(x, lb);
  for (std::size_t x = 0; x < (std::size_t{1} << hb); ++x) rev_h[x] = reverse_bits(x, hb);
  for (std::size_t mid = 0; mid < (std::size_t{1} << mb); ++mid) {
    const std::size_t rmid = reverse_bits(mid, mb);
    if (pairs && rmid < mid) continue;
    for (std::size_t h = 0; h < (std::size_t{1} << hb); ++h) {
      for (std::size_t l = 0; l < (std::size_t{1} << lb); ++l) {
        const std::size_t c = (h << (mb + lb)) | (mid << lb) | l;
        const std::size_t a = (rev_l[l] << (mb + hb)) | (rmid << hb) | rev_h[h];
        if (pairs && mid == rmid && a < c) continue;
        visit(c, a);
      }
    }
  }
}

// The stage of half-width 4L elements (L positions) over the blocks of 2L
// positions in [0, len), or (radix4_pass) the stages of half-widths 4L and 8L
// together over the blocks of 4L positions, in which the positions k, k + L,
// k + 2L and k + 3L meet only each other. g is the stage of half-width 4L.
[[gnu::always_inline]] inline void radix2_pass(double* w, std::size_t len, std::size_t L,
                                               const Twiddles& tw, int g) {
  const double* cs = tw.cos(g);
  const double* sn = tw.sin(g);
  for (std::size_t b = 0; b < len; b += 2 * L) {
    double* p0 = w + 8 * b;
    double* p1 = p0 + 8 * L;
    for (std::size_t k = 0; k < L; ++k) {
      Quad x0 = load_quad(p0 + 8 * k);
      Quad x1 = load_quad(p1 + 8 * k);
      butterfly(x0, x1, load4(cs + 4 * k), load4(sn + 4 * k));
      store_quad(p0 + 8 * k, x0);
      store_quad(p1 + 8 * k, x1);
    }
  }
}

[[gnu::always_inline]] inline void radix4_pass(double* w, std::size_t len, std::size_t L,
                                               const Twiddles& tw, int g) {
  const double* ca = tw.cos(g);
  const double* sa = tw.sin(g);
  const double* cb = tw.cos(g + 1);
  const double* sb = tw.sin(g + 1);
  for (std::size_t b = 0; b < len; b += 4 * L) {
    double* p0 = w + 8 * b;
    double* p1 = p0 + 8 * L;
    double* p2 = p1 + 8 * L;
    double* p3 = p2 + 8 * L;
    for (std::size_t k = 0; k < L; ++k) {
      Quad x0 = load_quad(p0 + 8 * k);
      Quad x1 = load_quad(p1 + 8 * k);
      Quad x2 = load_quad(p2 + 8 * k);
      Quad x3 = load_quad(p3 + 8 * k);
      const V4 c = load4(ca + 4 * k);
      const V4 s = load4(sa + 4 * k);
      butterfly(x0, x1, c, s);
      butterfly(x2, x3, c, s);
      butterfly(x0, x2, load4(cb + 4 * k), load4(sb + 4 * k));
      butterfly(x1, x3, load4(cb + 4 * (k + L)), load4(sb + 4 * (k + L)));
      store_quad(p0 + 8 * k, x0);
      store_quad(p1 + 8 * k, x1);
      store_quad(p2 + 8 * k, x2);
      store_quad(p3 + 8 * k, x3);
    }
  }
}

// Blocks of this many positions (32 KB) take all their stages at once, in
// the first-level cache.
constexpr std::size_t cache_positions = 512;

// The stages of half-width 4 … 2·len (in elements) on the len positions at
// w, those within the positions done: depth first, so that each block of
// the cache's size is finished before the next one is read, and above that
// two stages per pass.
TABULON_VECTOR_PASS void stages(double* w, std::size_t len, const Twiddles& tw) {
  if (len <= cache_positions) {
    std::size_t L = 1;
    int g = 2;
    if (std::countr_zero(len) % 2 == 1) {
      radix2_pass(w, len, L, tw, g);
      L = 2;
      g = 3;
    }
    for (; L < len; L *= 4, g += 2) radix4_pass(w, len, L, tw, g);
    return;
  }
  const int g = std::countr_zero(len);  // half-width len/4 positions = len elements
  if (std::countr_zero(len / cache_positions) % 2 == 1) {
    const std::size_t half = len / 2;
    stages(w, half, tw);
    stages(w + 8 * half, half, tw);
    radix2_pass(w, len, half, tw, g + 1);
  } else {
    const std::size_t quarter = len / 4;
    for (std::size_t q = 0; q < 4; ++q) stages(w + 8 * q * quarter, quarter, tw);
    radix4_pass(w, len, quarter, tw, g);
  }
}

// Working arrays, aligned to cache lines and unzeroed: every element is
// written before it is read.
struct Free {
  void operator()(double* p) const { ::operator delete[](p, std::align_val_t{64}); }
};
using Scratch = std::unique_ptr<double[], Free>;

Scratch scratch(std::size_t doubles) {
  Scratch s(static_cast<double*>(::operator new[](doubles * sizeof(double), std::align_val_t{64})));
  map_at_once(s.get(), doubles * sizeof(double));
  return s;
}

// fft of the n ≥ 16 elements in place at z (interleaved), of their
// conjugates with `inverse`, then each part divided by n and the imaginary
// parts negated. Four interleaved elements fill one position's eight
// doubles, so the groups of the gathering pass swap in place, pair by pair.
TABULON_VECTOR_PASS void fft_long(double* z, std::size_t n, const Twiddles& tw, bool inverse) {
  const int m = std::countr_zero(n);
  const std::size_t stride = n / 16;
  const FirstStages first(tw);
  auto load = [&](std::size_t c, Quad x[4]) __attribute__((always_inline)) {
    for (int q = 0; q < 4; ++q) {
      const double* from = z + 8 * (c + q * stride);
      const V4 a = load4(from);
      const V4 b = load4(from + 4);
      x[(q & 1) * 2 + (q >> 1)] = {__builtin_shufflevector(a, b, 0, 4, 2, 6),
                                   __builtin_shufflevector(a, b, 1, 5, 3, 7)};
    }
    if (inverse) {
      for (int q = 0; q < 4; ++q) x[q].im = -x[q].im;
    }
  };
  auto gather = [&](std::size_t c, std::size_t a) __attribute__((always_inline)) {
    Quad x[4];
    load(c, x);
    if (a == c) {
      first.run(x, z + 8 * a, stride);
      return;
    }
    Quad y[4];
    load(a, y);
    first.run(x, z + 8 * a, stride);
    first.run(y, z + 8 * c, stride);
  };
  for_each_group<true>(m - 4, gather);
  stages(z, n / 4, tw);
  const double nd = static_cast<double>(n);
  for (std::size_t p = 0; p < n / 4; ++p) {
    double* at = z + 8 * p;
    V4 re = load4(at);
    V4 im = load4(at + 4);
    if (inverse) {
      re = re / nd;
      im = -im / nd;
    }
    store4(at, __builtin_shufflevector(re, im, 0, 4, 1, 5));
    store4(at + 4, __builtin_shufflevector(re, im, 2, 6, 3, 7));
  }
}

// fft of v = (x_0, x_2, …, x_{n−2}, x_{n−1}, …, x_3, x_1) + 0i into the
// positions at z, n ≥ 16: v_j is x_{2j} in the first half and x_{2(n−1−j)+1}
// in the second, the four of a group being eight neighbours of x.
TABULON_VECTOR_PASS void dct_long(const double* x, std::size_t n, const Twiddles& tw, double* z) {
  const std::size_t stride = n / 16;
  const FirstStages first(tw);
  const V4 zero = broadcast(0.0);
  auto gather = [&](std::size_t c, std::size_t a) __attribute__((always_inline)) {
    Quad v[4];
    for (int q = 0; q < 4; ++q) {
      const std::size_t j = q * (n / 4) + 4 * c;
      V4 re;
      if (q < 2) {
        const double* from = x + 2 * j;
        re = __builtin_shufflevector(load4(from), load4(from + 4), 0, 4, 2, 6);
      } else {
        const double* from = x + (2 * n - 8 - 2 * j);
        re = __builtin_shufflevector(load4(from), load4(from + 4), 7, 3, 5, 1);
      }
      v[(q & 1) * 2 + (q >> 1)] = {re, zero};
    }
    first.run(v, z + 8 * a, stride);
  };
  for_each_group<false>(std::countr_zero(n) - 4, gather);
  stages(z, n / 4, tw);
}

// X_k = Re(w_k·Y_k) = Re w_k·Re Y_k − Im w_k·Im Y_k for k = from … from +
// count − 1 (multiples of 4), Y in the positions at z.
TABULON_VECTOR_PASS void dct_output(const double* z, const double* wr, const double* wi,
                                    std::size_t from, std::size_t count, double* to) {
  for (std::size_t k = 0; k < count; k += 4) {
    const Quad y = load_quad(z + 2 * (from + k));
    store4(to + k, load4(wr + from + k) * y.re - load4(wi + from + k) * y.im);
  }
}

// fft of the conjugates of the products w_k·(x_k, +0), n ≥ 16, into the
// positions at z. The products are formed in full, zero imaginary parts
// included, so that infinite and NaN inputs give what the whole formula
// gives.
TABULON_VECTOR_PASS void idct_long(const double* x, const double* wr, const double* wi,
                                   std::size_t n, const Twiddles& tw, double* z) {
  const std::size_t stride = n / 16;
  const FirstStages first(tw);
  const V4 zero = broadcast(0.0);
  auto gather = [&](std::size_t c, std::size_t a) __attribute__((always_inline)) {
    Quad p[4];
    for (int q = 0; q < 4; ++q) {
      const std::size_t k = q * (n / 4) + 4 * c;
      const V4 xk = load4(x + k);
      const V4 r = load4(wr + k);
      const V4 i = load4(wi + k);
      const V4 re = r * xk - i * zero;
      const V4 im = -(r * zero + i * xk);
      p[(q & 1) * 2 + (q >> 1)] = {__builtin_shufflevector(re, re, 0, 2, 1, 3),
                                   __builtin_shufflevector(im, im, 0, 2, 1, 3)};
    }
    first.run(p, z + 8 * a, stride);
  };
  for_each_group<false>(std::countr_zero(n) - 4, gather);
  stages(z, n / 4, tw);
}

// out_{2j} = Re v_j and out_{2j+1} = Re v_{n−1−j} with v_j = Y_j/n, Y in the
// positions at z, for out_from … out_{from+count−1} (multiples of 8): four j
// at once, from the real parts of the positions j/4 and (n − 4 − j)/4, the
// latter reversed.
TABULON_VECTOR_PASS void idct_output(const double* z, std::size_t n, std::size_t from,
                                     std::size_t count, double* to) {
  const double nd = static_cast<double>(n);
  for (std::size_t r = 0; r < count; r += 8) {
    const std::size_t j = (from + r) / 2;
    const V4 lo = load4(z + 2 * j) / nd;
    const V4 hi = load4(z + 2 * (n - 4 - j)) / nd;
    const V4 rev = __builtin_shufflevector(hi, hi, 3, 2, 1, 0);
    store4(to + r, __builtin_shufflevector(lo, rev, 0, 4, 1, 5));
    store4(to + r + 4, __builtin_shufflevector(lo, rev, 2, 6, 3, 7));
  }
}

// ---------------------------------------------------------------------------
// The transforms.

// fft or ifft (the conjugate of fft of the conjugates, each part divided by
// n), worked out in place in a copy of the input.
std::vector<std::complex<double>> transform_complex(ComplexSequence xs, bool inverse) {
  const std::size_t n = xs.size();
  const Twiddles tw(std::countr_zero(n));
  std::vector<std::complex<double>> out;
  out.reserve(n);
  map_at_once(out.data(), n * sizeof(std::complex<double>));
  // From pointers, the copy is one block move rather than an element loop.
  out.assign(xs.data(), xs.data() + n);
  // std::complex<double> is laid out as two doubles, real part first.
  double* z = reinterpret_cast<double*>(out.data());
  if (n >= 16) {
    fft_long(z, n, tw, inverse);
    return out;
  }
  const double nd = static_cast<double>(n);
  if (inverse) {
    for (std::size_t k = 0; k < n; ++k) z[2 * k + 1] = -z[2 * k + 1];
  }
  fft_short(z, n, tw);
  if (inverse) {
    for (std::size_t k = 0; k < n; ++k) {
      z[2 * k] = z[2 * k] / nd;
      z[2 * k + 1] = -z[2 * k + 1] / nd;
    }
  }
  return out;
}

// Appends n values made `chunk` at a time by make(from, count, buffer) into
// a buffer of the first cache level, so that the result is written once.
template <class Make>
std::vector<double> build(std::size_t n, Make make) {
  constexpr std::size_t chunk = 256;
  std::vector<double> out;
  out.reserve(n);
  map_at_once(out.data(), n * sizeof(double));
  double buffer[chunk];
  for (std::size_t from = 0; from < n; from += chunk) {
    const std::size_t count = std::min(chunk, n - from);
    make(from, count, buffer);
    out.insert(out.end(), buffer, buffer + count);
  }
  return out;
}

// X_k = Re(w_k·Y_k) with Y = fft of v = (x_0, x_2, …, x_{n−2}, x_{n−1}, …, x_3,
// x_1) + 0i.
std::vector<double> dct_impl(const double* x, std::size_t n) {
  if (n == 1) return {x[0] + x[0]};
  check_length(n, "Tabulon.Transform.dct: bad vector length");
  const int m = std::countr_zero(n);
  const Twiddles tw(m);
  const auto w = weights(false, m);
  const double* wr = w.get();
  const double* wi = wr + n;
  if (n >= 16) {
    const Scratch z = scratch(2 * n);
    dct_long(x, n, tw, z.get());
    return build(n, [&](std::size_t from, std::size_t count, double* to) {
      dct_output(z.get(), wr, wi, from, count, to);
    });
  }
  double z[16];
  const std::size_t half = n / 2;
  for (std::size_t j = 0; j < n; ++j) {
    z[2 * j] = j < half ? x[2 * j] : x[2 * (n - 1 - j) + 1];
    z[2 * j + 1] = 0.0;
  }
  fft_short(z, n, tw);
  return build(n, [&](std::size_t, std::size_t count, double* to) {
    for (std::size_t k = 0; k < count; ++k) to[k] = wr[k] * z[2 * k] - wi[k] * z[2 * k + 1];
  });
}

// v = ifft of w_k·(x_k, +0), then out_{2j} = Re v_j and out_{2j+1} =
// Re v_{n−1−j}: the inverse transform conjugates the products, transforms,
// and divides the real parts by n.
std::vector<double> idct_impl(const double* x, std::size_t n) {
  check_length(n, "Tabulon.Transform.dct: bad vector length");
  const int m = std::countr_zero(n);
  const Twiddles tw(m);
  const auto w = weights(true, m);
  const double* wr = w.get();
  const double* wi = wr + n;
  if (n >= 16) {
    const Scratch z = scratch(2 * n);
    idct_long(x, wr, wi, n, tw, z.get());
    return build(n, [&](std::size_t from, std::size_t count, double* to) {
      idct_output(z.get(), n, from, count, to);
    });
  }
  double z[16];
  for (std::size_t k = 0; k < n; ++k) {
    z[2 * k] = wr[k] * x[k] - wi[k] * 0.0;
    z[2 * k + 1] = -(wr[k] * 0.0 + wi[k] * x[k]);
  }
  fft_short(z, n, tw);
  const double nd = static_cast<double>(n);
  const std::size_t half = n / 2;
  return build(n, [&](std::size_t, std::size_t count, double* to) {
    if (count == 1) to[0] = z[0] / nd;
    for (std::size_t j = 0; j < half; ++j) {
      to[2 * j] = z[2 * j] / nd;
      to[2 * j + 1] = z[2 * (n - 1 - j)] / nd;
    }
  });
}

// The real parts of a complex sequence, for the cosine transforms that read
// no other.
std::unique_ptr<double[]> real_parts(ComplexSequence xs) {
  auto re = std::make_unique_for_overwrite<double[]>(xs.size());
  map_at_once(re.get(), xs.size() * sizeof(double));
  for (std::size_t k = 0; k < xs.size(); ++k) re[k] = xs[k].real();
  return re;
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

std::vector<double> dct(Sample xs) { return dct_impl(xs.data(), xs.size()); }

std::vector<double> dct_(ComplexSequence xs) { return dct_impl(real_parts(xs).get(), xs.size()); }

std::vector<double> idct(Sample xs) { return idct_impl(xs.data(), xs.size()); }

std::vector<double> idct_(ComplexSequence xs) { return idct_impl(real_parts(xs).get(), xs.size()); }

}  // namespace tabulon::transform
