#include "tabulon/sample/kernel_density.hpp"

#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "split_mix.hpp"
#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace kd = tabulon::sample::kernel_density;
using V = std::vector<double>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// x_j = ((37j) mod 101)/10 + ((13j) mod 7)/4, j = 0 … 199.
V spread_sample() {
  V xs(200);
  for (int j = 0; j < 200; ++j) xs[j] = double((j * 37) % 101) / 10.0 + double((j * 13) % 7) / 4.0;
  return xs;
}

// Σ density·r/n, which the damping keeps at 1 since it leaves the first
// coefficient alone.
double mass(const V& mesh, const V& density) {
  const double r = mesh.back() - mesh.front();
  double s = 0.0;
  for (const double d : density) s += d * r / double(density.size());
  return s;
}

TEST(Kde, FallbackSmoothingPinned) {
  // ξ is negative at both 0 and 0.1 for this sample, so t* = 0.28·3^−0.4.
  // Python 3 reference evaluation of every step (binning, DCT-II through
  // the FFT, damping, DCT-III, scaling) in doubles with glibc's libm.
  const auto [mesh, density] = kd::kde(4, V{1, 2, 3});
  const V expected_mesh = {0.8, 1.6, 2.4000000000000004, 3.2};
  const V expected_density = {0.46089243493428395, 0.42950026400546076, 0.3959456453460492,
                              0.38032832238087255};
  ASSERT_EQ(4u, mesh.size());
  ASSERT_EQ(4u, density.size());
  for (int i = 0; i < 4; ++i) {
    EXPECT_BITS(expected_mesh[i], mesh[i]);
    EXPECT_BITS(expected_density[i], density[i]);
  }
}

TEST(Kde, SmoothingFromTheRoot) {
  // ξ changes sign on [0, 0.1]; its root, 0.005812068251183835 by bisection
  // to the last bit of a Python 3 evaluation of ξ, gives these densities.
  // Ridders' steps stop within 1e-14 of it.
  const auto [mesh, density] = kd::kde(64, spread_sample());
  ASSERT_EQ(64u, mesh.size());
  struct Row {
    int i;
    double mesh, density;
  };
  const Row rows[] = {
      {0, -1.125, 0.011212376672128663},           {10, 1.0178571428571428, 0.06347401005194848},
      {31, 5.517857142857142, 0.0996345029119919}, {50, 9.589285714285714, 0.08534959377284734},
      {63, 12.375, 0.017546501005951613},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.i);
    EXPECT_BITS(r.mesh, mesh[r.i]);
    EXPECT_REL(r.density, density[r.i], 1e-10);
  }
  EXPECT_NEAR(1.0, mass(mesh, density), 1e-14);
}

TEST(Kde, MeshSizeIsTheNextPowerOfTwo) {
  struct Row {
    std::int64_t m;
    std::size_t n;
  };
  const Row rows[] = {{2, 2}, {3, 4}, {4, 4}, {5, 8}, {1000, 1024}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.m);
    const auto [mesh, density] = kd::kde(r.m, V{1, 2, 3});
    EXPECT_EQ(r.n, mesh.size());
    EXPECT_EQ(r.n, density.size());
    EXPECT_EQ(0.8, mesh.front());
    EXPECT_NEAR(3.2, mesh.back(), 1e-15);
    EXPECT_NEAR(1.0, mass(mesh, density), 1e-14);
  }
  // Two points: exactly (lower, upper).
  EXPECT_EQ((V{0.8, 3.2}), kd::kde(2, V{1, 2, 3}).first);
}

TEST(Kde, Bounds) {
  // One value, or all equal: the range counts as 1.
  for (const V& xs : {V{5}, V{5, 5, 5}}) {
    const auto mesh = kd::kde(8, xs).first;
    EXPECT_EQ(5.0 - 0.1, mesh.front());
    EXPECT_NEAR(5.1, mesh.back(), 1e-15);
  }
  const auto mesh = kd::kde(8, V{-2, 8}).first;
  EXPECT_EQ(-3.0, mesh.front());
  EXPECT_EQ(9.0, mesh.back());
}

TEST(Kde, Errors) {
  const char* empty = "Tabulon.KernelDensity.kde: empty sample";
  const char* points = "Tabulon.KernelDensity.kde: invalid number of points";
  // The empty sample is refused first, whatever m is.
  for (const std::int64_t m : {std::int64_t{8}, std::int64_t{1}, std::int64_t{-7}}) {
    EXPECT_THROW_MSG(kd::kde(m, V{}), tabulon::Error, empty);
    EXPECT_THROW_MSG(kd::kde_(m, 0, 1, V{}), tabulon::Error, empty);
  }
  // Above 2^62 the power of two would wrap.
  for (const std::int64_t m : {std::int64_t{1}, std::int64_t{0}, std::int64_t{-7},
                               (std::int64_t{1} << 62) + 1, INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(m);
    EXPECT_THROW_MSG(kd::kde(m, V{1, 2}), tabulon::Error, points);
    EXPECT_THROW_MSG(kd::kde_(m, 0, 3, V{1, 2}), tabulon::Error, points);
  }
}

TEST(Kde, ValuesOutsideTheBins) {
  // Bins of width 0.25·(1 + 2^−52) from 0: just under a bin below lower still
  // counts in bin 0, a full bin below fails; upper counts in the last bin.
  EXPECT_NO_THROW(kd::kde_(4, 0, 1, V{-0.2, 0.5}));
  EXPECT_NO_THROW(kd::kde_(4, 0, 1, V{1.0, 0.5}));
  EXPECT_THROW(kd::kde_(4, 0, 1, V{-0.26, 0.5}), std::out_of_range);
  EXPECT_THROW(kd::kde_(4, 0, 1, V{1.3, 0.5}), std::out_of_range);
}

TEST(Kde, BoundsWithoutWidthAreRefusedByName) {
  // Equal bounds, or bounds so close that the bin width rounds to 0, leave
  // every value a NaN or infinite bin index: the call names the bounds
  // instead, whichever way they are ordered.
  constexpr double tiny = std::numeric_limits<double>::denorm_min();
  struct Row {
    std::int64_t m;
    double lower, upper;
    V xs;
    const char* message;
  };
  const Row rows[] = {
      {4, 2, 2, {2, 2}, "Tabulon.KernelDensity.kde: bounds must differ, got 2.0 and 2.0"},
      {8, -0.0, 0.0, {0}, "Tabulon.KernelDensity.kde: bounds must differ, got -0.0 and 0.0"},
      {2,
       1e300,
       1e300,
       {1},
       "Tabulon.KernelDensity.kde: bounds must differ, got 1.0e300 and 1.0e300"},
      // The width (2·2^−1074/8)·(1 + 2^−52) rounds to 0.
      {8,
       0,
       2 * tiny,
       {0, tiny},
       "Tabulon.KernelDensity.kde: bounds too close, the bin width underflows: got 0.0 and "
       "1.0e-323 for 8 bins"},
      {5,
       tiny,
       0,
       {0},
       "Tabulon.KernelDensity.kde: bounds too close, the bin width underflows: got 5.0e-324 and "
       "0.0 for 8 bins"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.message);
    EXPECT_THROW_MSG(kd::kde_(r.m, r.lower, r.upper, r.xs), tabulon::Error, r.message);
  }
  // The sample, m and the bounds' finiteness are checked first; the bounds
  // come before the values.
  EXPECT_THROW_MSG(kd::kde_(4, 1, 1, V{}), tabulon::Error,
                   "Tabulon.KernelDensity.kde: empty sample");
  EXPECT_THROW_MSG(kd::kde_(1, 1, 1, V{1}), tabulon::Error,
                   "Tabulon.KernelDensity.kde: invalid number of points");
  EXPECT_THROW_MSG(kd::kde_(4, nan, nan, V{1}), tabulon::Error,
                   "Tabulon.KernelDensity.kde: bounds must be finite, got NaN and NaN");
  EXPECT_THROW_MSG(kd::kde_(4, 1, 1, V{nan}), tabulon::Error,
                   "Tabulon.KernelDensity.kde: bounds must differ, got 1.0 and 1.0");
  // Bins of subnormal width: the widening by 1 + 2^−52 is lost in them, so
  // upper itself can lie past the last bin, and the densities, up to n/|r|,
  // overflow. Such bounds are refused by name too.
  const Row close[] = {
      {8,
       0,
       8 * tiny,
       {0, 4 * tiny, 7 * tiny},
       "Tabulon.KernelDensity.kde: bounds too close, the bin width underflows: got 0.0 and "
       "4.0e-323 for 8 bins"},
      {8,
       0,
       8 * tiny,
       {8 * tiny},
       "Tabulon.KernelDensity.kde: bounds too close, the bin width underflows: got 0.0 and "
       "4.0e-323 for 8 bins"},
      // (5·2^−1074/2)·(1 + 2^−52) rounds to 2·2^−1074: upper's bin was 2.
      {2,
       0,
       5 * tiny,
       {5 * tiny},
       "Tabulon.KernelDensity.kde: bounds too close, the bin width underflows: got 0.0 and "
       "2.5e-323 for 2 bins"},
      // Bins fit, but the densities would reach 4/1e-308.
      {4,
       0,
       1e-308,
       {0},
       "Tabulon.KernelDensity.kde: bounds too close, the bin width underflows: got 0.0 and "
       "1.0e-308 for 4 bins"},
  };
  for (const auto& r : close) {
    SCOPED_TRACE(r.message);
    EXPECT_THROW_MSG(kd::kde_(r.m, r.lower, r.upper, r.xs), tabulon::Error, r.message);
  }
}

TEST(Kde, BoundsAcceptedGiveFiniteDensities) {
  // Over spans from a few subnormals to normal doubles, either way round:
  // bounds are refused by name, or both ends and the middle land in the bins
  // and every density is finite.
  constexpr double tiny = std::numeric_limits<double>::denorm_min();
  int accepted = 0;
  for (const std::int64_t m : {2, 4, 8, 64, 1024}) {
    for (const double k : {1.0, 3.0, 5.0, 7.0, 100.0, 1e5, 1e15, 4.4e15, 5e15, 2e16, 1e17}) {
      for (const bool up : {true, false}) {
        const double lower = up ? 0.0 : k * tiny;
        const double upper = up ? k * tiny : 0.0;
        SCOPED_TRACE(testing::Message() << m << " bins over " << k << " subnormals");
        try {
          const auto [mesh, density] =
              kd::kde_(m, lower, upper, V{lower, upper, (lower + upper) / 2});
          for (const double d : density) EXPECT_TRUE(std::isfinite(d)) << d;
          ++accepted;
        } catch (const tabulon::Error& e) {
          EXPECT_TRUE(std::string(e.what()).starts_with(
              "Tabulon.KernelDensity.kde: bounds too close, the bin width underflows: got "))
              << e.what();
        }
      }
    }
  }
  EXPECT_GT(accepted, 0);
  // Just past the bound: 2/2.5e-308 is finite.
  const auto [mesh, density] = kd::kde_(2, 0, 2.5e-308, V{0, 2.5e-308});
  for (const double d : density) EXPECT_TRUE(std::isfinite(d));
}

TEST(Kde, NonFiniteValuesAreRefusedByName) {
  // A NaN or infinite value has no bin: both operations name the first one,
  // in place of the index error its quotient would give.
  struct Row {
    V xs;
    const char* message;
  };
  const Row rows[] = {
      {{1, nan}, "Tabulon.KernelDensity.kde: sample values must be finite, got NaN at index 1"},
      {{nan, 1, 2}, "Tabulon.KernelDensity.kde: sample values must be finite, got NaN at index 0"},
      {{-nan}, "Tabulon.KernelDensity.kde: sample values must be finite, got NaN at index 0"},
      {{1, 2, inf},
       "Tabulon.KernelDensity.kde: sample values must be finite, got Infinity at index 2"},
      {{-inf, 1},
       "Tabulon.KernelDensity.kde: sample values must be finite, got -Infinity at index 0"},
      {{0.5, 1, nan, inf},
       "Tabulon.KernelDensity.kde: sample values must be finite, got NaN at index 2"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.message);
    EXPECT_THROW_MSG(kd::kde(64, r.xs), tabulon::Error, r.message);
    EXPECT_THROW_MSG(kd::kde_(64, 0, 3, r.xs), tabulon::Error, r.message);
    EXPECT_THROW_MSG(kd::kde(4, std::deque<double>(r.xs.begin(), r.xs.end())), tabulon::Error,
                     r.message);
  }
  // The checks of m and of the bounds come first.
  EXPECT_THROW_MSG(kd::kde(1, V{nan}), tabulon::Error,
                   "Tabulon.KernelDensity.kde: invalid number of points");
  EXPECT_THROW_MSG(kd::kde_(4, 0, inf, V{nan}), tabulon::Error,
                   "Tabulon.KernelDensity.kde: bounds must be finite, got 0.0 and Infinity");
}

TEST(Kde, SampleRangesBeyondDoubles) {
  // A finite sample whose mesh does not fit doubles is refused with its
  // cause, never with the index error that NaN quotients would give.
  constexpr double big = std::numeric_limits<double>::max();
  constexpr double tiny = std::numeric_limits<double>::denorm_min();
  struct Row {
    V xs;
    const char* message;
  };
  const Row rows[] = {
      // The range overflows.
      {{-big, big},
       "Tabulon.KernelDensity.kde: sample range too wide, the mesh overflows: values from "
       "-1.7976931348623157e308 to 1.7976931348623157e308"},
      // The bounds fit, twice their span does not: the densities would all
      // be 0.
      {{-big / 4, big / 4},
       "Tabulon.KernelDensity.kde: sample range too wide, the mesh overflows: values from "
       "-4.4942328371557893e307 to 4.4942328371557893e307"},
      // A tenth of the range underflows to 0 and the bin width with it.
      {{tiny, 2 * tiny},
       "Tabulon.KernelDensity.kde: sample range too narrow, the bin width underflows: mesh from "
       "5.0e-324 to 1.0e-323 in 64 bins"},
      // The bins hold the extremes, but the densities, up to 64/(6e-322),
      // overflow.
      {{0, 100 * tiny},
       "Tabulon.KernelDensity.kde: sample range too narrow, the bin width underflows: mesh from "
       "-5.0e-323 to 5.43e-322 in 64 bins"},
      // The margin of 0.1 is lost in rounding beside 1e300.
      {{1e300},
       "Tabulon.KernelDensity.kde: sample range too narrow, the bin width underflows: mesh from "
       "1.0e300 to 1.0e300 in 64 bins"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.message);
    EXPECT_THROW_MSG(kd::kde(64, r.xs), tabulon::Error, r.message);
  }
  // A range of about 1e-305 still bins in 1024 cells of subnormal width, and
  // its densities are finite.
  const auto [mesh, density] = kd::kde(1024, V{0.0, 1e-305});
  EXPECT_EQ(-1e-306, mesh.front());
  for (const double d : density) EXPECT_TRUE(std::isfinite(d));
}

TEST(Kde, BoundsBeyondDoubles) {
  // Non-finite bounds, or bounds whose doubled span overflows, would give a
  // NaN mesh and zero densities: they are refused before any work.
  constexpr double big = std::numeric_limits<double>::max();
  struct Row {
    double lower, upper;
    const char* message;
  };
  const Row rows[] = {
      {0, inf, "Tabulon.KernelDensity.kde: bounds must be finite, got 0.0 and Infinity"},
      {-inf, 1, "Tabulon.KernelDensity.kde: bounds must be finite, got -Infinity and 1.0"},
      {nan, 1, "Tabulon.KernelDensity.kde: bounds must be finite, got NaN and 1.0"},
      {-big, big,
       "Tabulon.KernelDensity.kde: bounds too far apart, twice their span overflows: got "
       "-1.7976931348623157e308 and 1.7976931348623157e308"},
      {big, 0,
       "Tabulon.KernelDensity.kde: bounds too far apart, twice their span overflows: got "
       "1.7976931348623157e308 and 0.0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.message);
    EXPECT_THROW_MSG(kd::kde_(8, r.lower, r.upper, V{1, 2}), tabulon::Error, r.message);
  }
  // The sample and m are checked first.
  EXPECT_THROW_MSG(kd::kde_(8, 0, inf, V{}), tabulon::Error,
                   "Tabulon.KernelDensity.kde: empty sample");
  EXPECT_THROW_MSG(kd::kde_(1, 0, inf, V{1}), tabulon::Error,
                   "Tabulon.KernelDensity.kde: invalid number of points");
  // Half the largest double apart still fits.
  EXPECT_NO_THROW(kd::kde_(4, 0, big / 2, V{1, 2}));
}

TEST(Kde, DescendingBounds) {
  const auto [mesh, density] = kd::kde_(4, 3, 0, V{1, 2});
  EXPECT_EQ((V{3, 2, 1, 0}), mesh);
  for (const double d : density) EXPECT_TRUE(std::isfinite(d));
}

// n values from SplitMix64: a sum of four uniforms on [0, 1) (near normal),
// or, with `bimodal`, that plus 3 for every third value.
V drawn_sample(std::size_t n, std::uint64_t seed, bool bimodal) {
  tabulon::testing::SplitMix64 gen(seed);
  V xs(n);
  for (std::size_t j = 0; j < n; ++j) {
    double x = 0.0;
    for (int k = 0; k < 4; ++k) x = x + double(gen.uniformWord64() >> 11) * 0x1p-53;
    xs[j] = bimodal && j % 3 == 0 ? x + 3.0 : x;
  }
  return xs;
}

TEST(Kde, BitsPinned) {
  // FNV-1a hashes of the bits of the mesh and of the densities, recorded
  // from the implementation that evaluated every term of the fixed-point
  // sums: a change in the order of any operation, in the bandwidth search
  // or in the transforms, changes them.
  struct Row {
    std::size_t count;
    std::uint64_t seed;
    bool bimodal;
    std::int64_t m;
    double lower, upper;  // NaN: kde's own bounds
    std::uint64_t mesh, density;
  };
  const Row rows[] = {
      {3, 1, false, 4, nan, nan, 0x02a4472f54af6209, 0x6a1b21f74cd7738a},
      {200, 2, false, 64, nan, nan, 0x13916a5c2202d8ed, 0x5ac6002e469e1286},
      {1000, 3, false, 1024, nan, nan, 0x7be816a386f4eee0, 0x5a32254721bc3470},
      {1000, 4, true, 1000, nan, nan, 0xbe2f9275019acf92, 0xc1e3fe026bd78ed2},
      {5000, 5, true, 16384, nan, nan, 0x1e9b2b85bc780330, 0x5f6dec225d9dae7e},
      {20000, 6, false, 4096, nan, nan, 0xe66cda37b4f2fe51, 0xa489f7e4009b9c38},
      {20000, 7, true, 256, -1.0, 8.0, 0x16157c529cd98a47, 0x3333e68e019a8a2b},
      {50, 8, true, 33, 8.0, -1.0, 0xf7a519e3257b5e36, 0x4ec0dc67d5645f58},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.count << " values, m = " << r.m);
    const V xs = drawn_sample(r.count, r.seed, r.bimodal);
    const auto [mesh, density] =
        std::isnan(r.lower) ? kd::kde(r.m, xs) : kd::kde_(r.m, r.lower, r.upper, xs);
    EXPECT_EQ(r.mesh, tabulon::testing::bits_hash(mesh));
    EXPECT_EQ(r.density, tabulon::testing::bits_hash(density));
  }
}

TEST(Kde, OtherStorageGivesTheSameValues) {
  const V xs = spread_sample();
  const std::deque<double> dq(xs.begin(), xs.end());
  EXPECT_EQ(kd::kde(32, xs), kd::kde(32, dq));
  EXPECT_EQ(kd::kde_(32, -2, 14, xs), kd::kde_(32, -2, 14, dq));
}

}  // namespace
