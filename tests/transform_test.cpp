/*
 * Checks forward and inverse complex Fourier and cosine transforms, whose lengths must be powers
 * of two. Many results are compared bit for bit with recorded values, so a change in the order of
 * floating-point operations fails here even when the result is just as accurate; others are
 * compared with the defining sums or with a round trip, within a tolerance. Inputs are short
 * literals, formulas that depend only on the length, or draws from a seeded generator. The test of
 * concurrent use has to stay first, because it must find the tables of its lengths not yet filled.
 */
#include "tabulon/transform.hpp"

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "split_mix.hpp"
#include "tabulon/error.hpp"
#include "test_util.hpp"

namespace {

namespace tr = tabulon::transform;
using C = std::complex<double>;
using CV = std::vector<C>;
using V = std::vector<double>;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Inputs whose transforms below were evaluated independently: the same steps
// (bit reversal, running-sum angles, full twiddle products, even/odd
// reordering, per-k weights) in Python 3 floats with glibc's cos and sin.
const V re8 = {1.0, 2.0, -3.0, 0.5, 4.0, -1.25, 0.0, 2.0};
const V im8 = {0.0, 1.0, 0.5, -2.0, 0.0, 3.0, -1.0, 0.25};

// Takes the length from re, so im must be at least as long.
CV complex_of(const V& re, const V& im) {
  CV z(re.size());
  for (std::size_t k = 0; k < re.size(); ++k) z[k] = {re[k], im[k]};
  return z;
}

// x_j = (j mod 7) − 3 + 0.25·(j mod 3), y_j = 0.5·(j mod 5) − 1.
V long_re(std::size_t n) {
  V x(n);
  // The values lie between -3 and 3.5; the largest is first reached at j = 20, where j mod 7 is 6
  // and j mod 3 is 2. The tolerances further down use this 3.5, so they have to follow a change of
  // the formula.
  for (std::size_t j = 0; j < n; ++j) x[j] = double(j % 7) - 3.0 + 0.25 * double(j % 3);
  return x;
}
V long_im(std::size_t n) {
  V y(n);
  for (std::size_t j = 0; j < n; ++j) y[j] = double(j % 5) * 0.5 - 1.0;
  return y;
}

// Defined first so that it runs before the other tests have filled the
// tables of these lengths: threads racing to compute and then sharing them
// get the values that one thread alone gets afterwards.
TEST(Concurrency, ThreadsShareTheTablesAndAgree) {
  constexpr int threads = 8;
  // Sized before any thread starts. Each thread appends only to its own got[t], so the outer
  // vector never moves and no lock is needed.
  std::vector<std::vector<V>> got(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&got, t] {
      for (int i = 0; i < 11; ++i) {
        // Cycles through the 11 lengths 16 to 16384, with the start shifted by t: thread 0 begins
        // at 16, thread 3 at 128. Threads can so work on different lengths at the same time and
        // later reuse tables that another one has filled.
        const std::size_t n = std::size_t{1} << (4 + (i + t) % 11);
        const CV y = tr::fft(complex_of(long_re(n), long_im(n)));
        V flat;
        for (const C& z : y) flat.insert(flat.end(), {z.real(), z.imag()});
        // Three vectors per round, in this order: the checks below find them at 3·i, 3·i + 1 and
        // 3·i + 2.
        got[t].push_back(flat);
        got[t].push_back(tr::dct(long_re(n)));
        got[t].push_back(tr::idct(long_im(n)));
      }
    });
  }
  // got is read only after the threads have ended, which also makes their writes visible here.
  for (auto& th : pool) th.join();
  for (int t = 0; t < threads; ++t) {
    for (int i = 0; i < 11; ++i) {
      const std::size_t n = std::size_t{1} << (4 + (i + t) % 11);
      SCOPED_TRACE(testing::Message() << "thread " << t << ", n = " << n);
      const CV y = tr::fft(complex_of(long_re(n), long_im(n)));
      // The two parts were stored in turn, hence twice the length. A wrong size ends the test
      // before the indexing below.
      ASSERT_EQ(2 * n, got[t][3 * i].size());
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_BITS(y[k].real(), got[t][3 * i][2 * k]);
        EXPECT_BITS(y[k].imag(), got[t][3 * i][2 * k + 1]);
      }
      EXPECT_EQ(tr::dct(long_re(n)), got[t][3 * i + 1]);
      EXPECT_EQ(tr::idct(long_im(n)), got[t][3 * i + 2]);
    }
  }
}

TEST(Fft, PinnedToTheOrderOfOperations) {
  // Python 3 reference evaluation, see above.
  const V re = {5.25,  -1.1464466094067265, 13.75, -10.863961030678928,
                -1.25, -1.853553390593274,  2.25,  1.8639610306789276};
  const V im = {1.75,  1.9393398282201786, 2.2500000000000004,  -4.414213562373096,
                -2.75, 4.060660171779821,  -1.2500000000000004, -1.5857864376269042};
  // Two of the values can be checked by hand: output 0 is the plain sum of the inputs, 5.25 +
  // 1.75i, and output 4 is their sum with alternating signs, -1.25 - 2.75i.
  const CV out = tr::fft(complex_of(re8, im8));
  ASSERT_EQ(8u, out.size());
  for (std::size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_BITS(re[k], out[k].real());
    EXPECT_BITS(im[k], out[k].imag());
  }
}

TEST(Fft, LongFlightsKeepTheRunningAngle) {
  // Python 3 reference evaluation at n = 1024, flights of up to 512 angles.
  struct Row {
    std::size_t k;
    double re, im;
  };
  const Row rows[] = {
      {1, -5.244053801873992, -1.0005110991103827},
      {100, -8.019873040497336, -0.5800412587188877},
      {511, -0.7686587527495656, -0.9739189666706387},
      {1023, -5.256325848394402, -0.9994889008896002},
  };
  // Each angle of a flight is the previous one plus a step, so rounding errors build up along the
  // 512 angles of the longest flight. Angles worked out as index times step can differ in the last
  // bits and would then fail here.
  const CV out = tr::fft(complex_of(long_re(1024), long_im(1024)));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.k);
    EXPECT_BITS(r.re, out[r.k].real());
    EXPECT_BITS(r.im, out[r.k].imag());
  }
}

TEST(Fft, PinnedAtLargerLengths) {
  // Python 3 reference evaluation, flight by flight, of the same inputs.
  struct Row {
    std::size_t n, k;
    double re, im, dct;
  };
  const Row rows[] = {
      {4096, 1, -3.2500059811648816, -0.9985950209271794, -10.166673011045614},
      {4096, 777, -2.2220523212719945, -11.25105093406517, -16.91086206033085},
      {4096, 4095, -3.2500059804429395, -1.0014073321730739, 0.002492721539809965},
      {8192, 1, -5.249619446078507, -1.500128272499611, -6.1666674438834},
      {8192, 777, -8.037306941038596, -1.5395382381184612, -6.690798059479356},
      {8192, 8191, -5.250386436668448, -1.4998726099112791, 0.006615296801838693},
      {16384, 1, -6.249617246249091, -1.001565938966364, -4.166666723093962},
      {16384, 777, -6.441507101139889, -2.345894011784157, -4.201252588443582},
      {16384, 16383, -6.2503842366924065, -0.9984340610340282, 0.0019654131758965283},
  };
  // These indices lie three past the middle: 2051 = 4096/2 + 3, and likewise 4099 and 8195. The
  // last column is a filler that is not compared.
  const Row middles[] = {
      {4096, 2051, 3.259434719409545, 0.9574806228288499, 0},
      {8192, 4099, -1.2465855659754106, -0.5103611682010185, 0},
      {16384, 8195, -1.746557302358093, -1.0094915607559383, 0},
  };
  for (const std::size_t n : {4096u, 8192u, 16384u}) {
    SCOPED_TRACE(n);
    const CV out = tr::fft(complex_of(long_re(n), long_im(n)));
    const V d = tr::dct(long_re(n));
    for (const auto& r : rows) {
      if (r.n != n) continue;
      EXPECT_BITS(r.re, out[r.k].real()) << r.k;
      EXPECT_BITS(r.im, out[r.k].imag()) << r.k;
      EXPECT_BITS(r.dct, d[r.k]) << r.k;
    }
    for (const auto& r : middles) {
      if (r.n != n) continue;
      EXPECT_BITS(r.re, out[r.k].real()) << r.k;
      EXPECT_BITS(r.im, out[r.k].imag()) << r.k;
    }
  }
}

TEST(Fft, ImpulseAndConstant) {
  // With an impulse at 0, each output sum has a single nonzero term with factor 1, so every output
  // is 1 + 0i.
  for (const C& z : tr::fft(CV{{1, 0}, {0, 0}, {0, 0}, {0, 0}})) {
    EXPECT_BITS(1.0, z.real());
    EXPECT_BITS(0.0, z.imag());
  }
  // n equal values c: n·c at 0, zeros elsewhere, exactly.
  for (const std::size_t n : {2u, 8u, 64u}) {
    SCOPED_TRACE(n);
    // 2.5 times a power of two has an exact double, so the sums do not round: 64 values give 160.
    // The comparison is by value, which lets the zeros have either sign.
    const CV out = tr::fft(CV(n, C{2.5, 0.0}));
    EXPECT_EQ(2.5 * double(n), out[0].real());
    EXPECT_EQ(0.0, out[0].imag());
    for (std::size_t k = 1; k < n; ++k) {
      EXPECT_EQ(0.0, out[k].real());
      EXPECT_EQ(0.0, out[k].imag());
    }
  }
}

TEST(Fft, LengthOneIsACopy) {
  // With one element there is no butterfly to run, so NaN and infinity come through without
  // mixing. Going back, the division is by 1, and the sign of the imaginary part must survive the
  // conjugation.
  const CV out = tr::fft(CV{{nan, -inf}});
  ASSERT_EQ(1u, out.size());
  EXPECT_TRUE(std::isnan(out[0].real()));
  EXPECT_EQ(-inf, out[0].imag());
  const CV back = tr::ifft(CV{{3.25, -0.5}});
  EXPECT_BITS(3.25, back[0].real());
  EXPECT_BITS(-0.5, back[0].imag());
}

TEST(Fft, TwiddleIsMultipliedOutAlsoWhenOne) {
  // x1 = (∞, 0): 1·∞ − 0·0 = ∞ but 0·∞ + 1·0 is NaN, so the other part of
  // both results is NaN.
  const CV out = tr::fft(CV{{1, 0}, {inf, 0}});
  EXPECT_EQ(inf, out[0].real());
  // Skipping the product because the twiddle is 1 would leave 0 in the imaginary parts, so this
  // pins that the shortcut is not taken.
  EXPECT_TRUE(std::isnan(out[0].imag()));
  EXPECT_EQ(-inf, out[1].real());
  EXPECT_TRUE(std::isnan(out[1].imag()));
  // The mirrored case: the real part is 1·0 − 0·∞, which is NaN, and the imaginary part 1·∞ + 0·0
  // stays infinite.
  const CV out2 = tr::fft(CV{{1, 0}, {0, inf}});
  EXPECT_TRUE(std::isnan(out2[0].real()));
  EXPECT_EQ(inf, out2[0].imag());
}

TEST(Fft, RoundTripAndDefiningSum) {
  for (const std::size_t n : {2u, 8u, 64u, 1024u}) {
    SCOPED_TRACE(n);
    const CV x = complex_of(long_re(n), long_im(n));
    const CV y = tr::fft(x);
    const CV back = tr::ifft(y);
    // Relative to the largest part (3.5), as each value mixes all of them;
    // the running-sum angles drift by a few ulps per stage.
    const double tol = 16.0 * std::log2(double(n)) * 0x1p-52 * 3.5;
    // The bound grows with the number of stages: at n = 1024 it is 16·10·2^-52·3.5, about 1.2e-13.
    for (std::size_t j = 0; j < n; ++j) EXPECT_LE(std::abs(back[j] - x[j]), tol) << j;
    // The direct sum takes n² sines and cosines in long double, so it is left to the short
    // lengths.
    if (n > 64) continue;
    for (std::size_t k = 0; k < n; ++k) {
      std::complex<long double> s = 0;
      for (std::size_t j = 0; j < n; ++j) {
        // j·k is reduced modulo n while still an integer, which keeps the angle below one full
        // turn without rounding: for n = 8, j = 5, k = 7 the product 35 becomes 3.
        const long double a =
            -2.0L * 3.141592653589793238462643383279L * (long double)(j * k % n) / n;
        s += std::complex<long double>(x[j].real(), x[j].imag()) *
             std::complex<long double>(std::cos(a), std::sin(a));
      }
      EXPECT_LE(std::abs(C(double(s.real()), double(s.imag())) - y[k]), 1e-13 * double(n)) << k;
    }
  }
}

TEST(Fft, IfftConjugatesAndDivides) {
  // ifft of an impulse at 0 is the constant 1/n. The signs of the zero
  // imaginary parts follow from the conjugation (−0) through the butterflies
  // (Python 3 reference evaluation).
  const CV out = tr::ifft(CV{{4, 0}, {0, 0}, {0, 0}, {0, 0}});
  const V im = {-0.0, 0.0, -0.0, -0.0};
  for (std::size_t k = 0; k < 4; ++k) {
    // The 4 at index 0 reaches each output with factor 1, and the division by n = 4 makes it 1.
    EXPECT_BITS(1.0, out[k].real());
    EXPECT_BITS(im[k], out[k].imag());
  }
}

TEST(Transforms, LengthMessages) {
  using Fn = std::function<void(std::size_t)>;
  struct Row {
    const char* name;
    Fn call;
    const char* message;
  };
  // The inverse and the complex forms of the cosine transform report the name dct too, so the
  // message does not tell which of the four was called.
  const Row rows[] = {
      {"fft", [](std::size_t n) { tr::fft(CV(n)); }, "Tabulon.Transform.fft: bad vector length"},
      {"ifft", [](std::size_t n) { tr::ifft(CV(n)); }, "Tabulon.Transform.ifft: bad vector length"},
      {"dct", [](std::size_t n) { tr::dct(V(n)); }, "Tabulon.Transform.dct: bad vector length"},
      {"dct_", [](std::size_t n) { tr::dct_(CV(n)); }, "Tabulon.Transform.dct: bad vector length"},
      {"idct", [](std::size_t n) { tr::idct(V(n)); }, "Tabulon.Transform.dct: bad vector length"},
      {"idct_", [](std::size_t n) { tr::idct_(CV(n)); },
       "Tabulon.Transform.dct: bad vector length"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // 1 is missing from the list because it is a valid length, 2^0. 1023 and 2047 lie one below a
    // power of two.
    for (const std::size_t n : {3u, 5u, 6u, 12u, 1023u, 2047u}) {
      EXPECT_THROW_MSG(r.call(n), tabulon::Error, r.message);
    }
    // An empty input fails in the integer logarithm, before the length test.
    EXPECT_THROW_MSG(r.call(0), tabulon::Error, "Tabulon.Transform.log2: nonpositive input, got 0");
  }
}

TEST(Dct, SmallCases) {
  struct Row {
    const char* name;
    V x, expected;
  };
  // The transform is not normalised: output 0 is twice the sum of the inputs, so four ones give 8,
  // and the eight values with sum 5.25 give 10.5. The factor 2 applies to a single value as well,
  // taking 3.5 to 7.
  const Row rows[] = {
      {"one value, no length test", {3.5}, {7.0}},
      {"2·cos(π/4)", {1, 0}, {2.0, 1.4142135623730951}},
      {"equal pair", {1, 1}, {4.0, 0.0}},
      {"four ones", {1, 1, 1, 1}, {8.0, 0.0, 0.0, 0.0}},
      // Python 3 reference evaluation, see above.
      {"eight values",
       re8,
       {10.5, -1.9458201812777858, 2.011904307029761, 4.878439599878917, 13.788582233137678,
        -11.53738500082639, -12.696544453486354, 1.342891743653039}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const V out = tr::dct(r.x);
    ASSERT_EQ(r.expected.size(), out.size());
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_BITS(r.expected[k], out[k]) << k;
  }
}

TEST(Dct, PinnedAtLength1024) {
  // Python 3 reference evaluation.
  const V out = tr::dct(long_re(1024));
  EXPECT_BITS(-6.166716409073331, out[1]);
  EXPECT_BITS(-11.43307896858509, out[100]);
  EXPECT_BITS(-1.7423494759197402, out[511]);
  EXPECT_BITS(0.052924720535037106, out[1023]);
}

TEST(Dct, ComplexFormReadsOnlyRealParts) {
  const V x = long_re(16);
  CV z(16);
  // The imaginary parts cycle through NaN, infinity and -7, so a transform that let them into its
  // arithmetic would show it in the outputs compared below.
  for (std::size_t k = 0; k < 16; ++k) z[k] = {x[k], k % 3 == 0 ? nan : k % 3 == 1 ? inf : -7.0};
  const V a = tr::dct(x);
  const V b = tr::dct_(z);
  const V c = tr::idct(x);
  const V d = tr::idct_(z);
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_BITS(a[k], b[k]);
    EXPECT_BITS(c[k], d[k]);
  }
  // Length one is checked apart from the rest: the forward transform doubles the real part, the
  // inverse returns it as it is.
  EXPECT_EQ(V{7.0}, tr::dct_(CV{{3.5, nan}}));
  EXPECT_EQ(V{3.5}, tr::idct_(CV{{3.5, inf}}));
}

TEST(Dct, AgreesWithTheDefiningSum) {
  for (const std::size_t n : {2u, 4u, 8u, 64u}) {
    SCOPED_TRACE(n);
    const V x = long_re(n);
    const V out = tr::dct(x);
    for (std::size_t k = 0; k < n; ++k) {
      long double s = 0;
      for (std::size_t j = 0; j < n; ++j) {
        // The sum is 2·Σ x_j·cos(πk(2j + 1)/(2n)), with the 2 applied after the loop. For n = 2
        // and x = {1, 0}, output 1 is 2·cos(π/4).
        s += x[j] * std::cos(3.141592653589793238462643383279L * k * (2 * j + 1) / (2.0L * n));
      }
      EXPECT_NEAR(double(2 * s), out[k], 1e-13 * double(n)) << k;
    }
  }
}

TEST(Idct, SmallCases) {
  struct Row {
    const char* name;
    V x, expected;
  };
  // Entry 0 counts once and the later entries twice, as the impulse shows: 1 at index 0 gives
  // ones, not twos.
  const Row rows[] = {
      {"one value", {2.75}, {2.75}},
      {"impulse", {1, 0, 0, 0}, {1, 1, 1, 1}},
      // Python 3 reference evaluation, see above.
      {"eight values",
       re8,
       {5.259623493855635, -3.592484447559199, 1.7188946405431973, 6.423107347235725,
        17.977155541884475, -6.440401951146882, -10.313425239806639, -3.032469385006314}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const V out = tr::idct(r.x);
    ASSERT_EQ(r.expected.size(), out.size());
    for (std::size_t k = 0; k < out.size(); ++k) EXPECT_BITS(r.expected[k], out[k]) << k;
  }
  // Python 3 reference evaluation at n = 1024.
  const V out = tr::idct(long_re(1024));
  EXPECT_BITS(-113.75145201773952, out[1]);
  EXPECT_BITS(-2.710298628905825, out[100]);
  EXPECT_BITS(6.500502649787259, out[511]);
  EXPECT_BITS(3.2559589595203704, out[1023]);
}

TEST(Idct, UpToRounding) {
  const double c1 = 2.0 * std::cos(3.141592653589793 / 8.0);
  const double c3 = 2.0 * std::cos(3.0 * 3.141592653589793 / 8.0);
  // Output j is 2·cos(π(2j + 1)/8) for an impulse at index 1. At j = 2 and 3 the angles 5π/8 and
  // 7π/8 lie past π/2, so the first two values return in reverse order with a minus.
  const V expected = {c1, c3, -c3, -c1};
  const V out = tr::idct(V{0, 1, 0, 0});
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(expected[k], out[k], 1e-15);
  const V two = tr::idct(V{1, 2});
  EXPECT_NEAR(1.0 + 2.0 * std::sqrt(2.0), two[0], 1e-15);
  EXPECT_NEAR(1.0 - 2.0 * std::sqrt(2.0), two[1], 1e-15);
}

TEST(Idct, InvertsDctUpTo2n) {
  for (const std::size_t n : {1u, 2u, 16u, 1024u}) {
    SCOPED_TRACE(n);
    const V x = long_re(n);
    const V a = tr::idct(tr::dct(x));
    const V b = tr::dct(tr::idct(x));
    // Neither direction divides by the length, so a trip there and back multiplies by 2n: by 2 at
    // n = 1, by 2048 at n = 1024.
    const double scale = 2.0 * double(n);
    // Relative to 2n times the largest value (3.5).
    const double tol = 32.0 * (std::log2(double(n)) + 1.0) * 0x1p-52 * scale * 3.5;
    // The + 1.0 in the tolerance keeps it above zero at n = 1, where the logarithm is 0.
    for (std::size_t k = 0; k < n; ++k) {
      EXPECT_NEAR(scale * x[k], a[k], tol) << k;
      EXPECT_NEAR(scale * x[k], b[k], tol) << k;
    }
  }
}

TEST(Idct, NonFiniteInputsTakeTheFullProducts) {
  // w_0·(∞, +0) = (n·∞ − 0·0, n·0 + 0·∞) = (∞, NaN): the NaN stays in the
  // imaginary parts, which the result drops. At k = 1 the weight has two
  // nonzero parts, so w.im·∞ enters the real part too and the butterflies
  // spread ∞ − ∞. (Python 3 reference evaluation.)
  for (const double y : tr::idct(V{inf, 0, 0, 0})) EXPECT_EQ(inf, y);
  for (const double y : tr::idct(V{0, inf, 0, 0})) EXPECT_TRUE(std::isnan(y));
  for (const double y : tr::dct(V{0, inf, 0, 0})) EXPECT_TRUE(std::isnan(y));
}

// Inputs of the pinned hashes below, from SplitMix64 seeded by the length:
// "wide" spreads the parts over exponents −8 … 8 so that every rounding
// shows; "exact" takes them from {±0, ±1, 2, −0.5}, where most sums are exact
// and the signs of the zeros carry the order of operations.
CV pinned_input(int log2n, bool wide) {
  // Doubling the exponent and adding the flag gives each pair its own seed: 3 with wide adds 7, 4
  // without it adds 8.
  tabulon::testing::SplitMix64 gen(0x5eed0000u + std::uint64_t(log2n) * 2 + (wide ? 1 : 0));
  const double exact[] = {0.0, -0.0, 1.0, -1.0, 2.0, -0.5};
  auto draw = [&] {
    const std::uint64_t w = gen.uniformWord64();
    if (!wide) return exact[w % 6];
    // The top 53 bits make a fraction in [0, 1), moved to [−0.5, 0.5). The remainder modulo 17
    // then picks the scale, from 2^-8 for 0 to 2^8 for 16.
    const double u = double(w >> 11) * 0x1p-53 - 0.5;
    return std::ldexp(u, int(w % 17) - 8);
  };
  CV z(std::size_t{1} << log2n);
  for (C& x : z) {
    // The real part is drawn first. The order of the draws is part of what the recorded hashes
    // pin, so it must not be swapped.
    const double re = draw();
    x = {re, draw()};
  }
  return z;
}

std::uint64_t hash_of(const CV& z) {
  // The standard lays out an array of std::complex<double> as real and imaginary doubles in turn,
  // which allows this cast; hence also twice the number of elements.
  return tabulon::testing::bits_hash(
      std::span<const double>(reinterpret_cast<const double*>(z.data()), 2 * z.size()));
}

TEST(Transforms, BitsPinnedAtEveryLength) {
  // FNV-1a hashes of every output bit, recorded from the flight-by-flight
  // implementation that computed each twiddle's cos and sin afresh on every
  // call: a change in the order of any operation changes them.
  struct Row {
    int log2n;
    bool wide;
    std::uint64_t fft, ifft, dct, idct;
  };
  const Row rows[] = {
      {0, false, 0x88201fb960ff6465, 0x88201fb960ff6465, 0xa8c7f832281a39c5, 0xa8c7f832281a39c5},
      {0, true, 0x540c9d97a3c508f6, 0x540c9d97a3c508f6, 0xf2d1f226c24e62a3, 0xf29b7226c21ff9b3},
      {1, false, 0xeef36f7955583d75, 0x7ff5e8aa04bc3bd5, 0xdc73e7e3a726f561, 0xdab5449cc77d8173},
      {1, true, 0x3fa98bb7f086a9ea, 0x235a316833bc368a, 0xb8a2acc0b01404bd, 0x0db1ab9bb2a686bc},
      {2, false, 0xbdde3fcf40b53c45, 0x881578b7fb03f1e5, 0xb3c86184176f3060, 0x8f54e879aa721f5e},
      {2, true, 0x5b998e741b786a37, 0xbf22011d442b8980, 0x37075e3b24cbc44c, 0xe20ef17e712da3ee},
      {3, false, 0x09dadbbed99a3327, 0xc8f45b5155086a87, 0x49881be9046d5039, 0x1e979c00dff12a79},
      {3, true, 0x945eff3c369555ad, 0x41bf6d83fb4933ff, 0x5ef206e381a16256, 0x789cf03a172b4bc6},
      {4, false, 0x299fc5f8eac6c4eb, 0x00376dcf21dc43a8, 0x353430d1f2a4985a, 0xfc1208d59cada1d5},
      {4, true, 0x2d3011b3db056a6f, 0xcefc938f554c28fe, 0x879dae29de9cd5e4, 0x7a89b2093b471b28},
      {5, false, 0x5d87fedb16d996e3, 0x3255749db4ad6595, 0xa072200c9e8c25f4, 0x8d6f3d44bda12bb8},
      {5, true, 0x5da53da81a2cfd8c, 0x673cf4aa84263eb8, 0xde1b72f3325ee2c2, 0x13d8b4301a71d8a1},
      {6, false, 0x71309e7b245d5b1a, 0xc92d0c55faf70da3, 0x8fe1e75dd42d2d65, 0x035d13bf9695a2a1},
      {6, true, 0x1d4c9ae85a783942, 0x9659833b724ceaa7, 0xef67edd3aabba5c5, 0x18c91b5c4c61000e},
      {7, false, 0xb981055affcde946, 0x37fb8b864571e5cf, 0x70159a911d2fdf17, 0xb3643372c773403b},
      {7, true, 0x8df55895f4d8c39c, 0xa6f818d18a0c6947, 0xd6e7827ef06d1141, 0xe53a816f06f84e64},
      {8, false, 0x81039e0ea428c8e8, 0xa5c6d8ccccff4caf, 0x25e9de2be24abe59, 0xa16e7de6c547c84c},
      {8, true, 0x65e6a3ee632f6269, 0xd2d8573577bfc8b5, 0x127a3af9f96aecd0, 0x2109b37a1751130b},
      {9, false, 0x193e35069bee9a30, 0xa3cb69b022983cdc, 0xc6de9f642d28fd85, 0x9d49d1d0d76a25b1},
      {9, true, 0xafa1e15973ffc029, 0x5bbded30b9f00486, 0xecf61870d76e3714, 0x3d531dd214ea310a},
      {10, false, 0x2d56a0a80895db96, 0xc3c7ec7bc9274f2b, 0xf13f93e80185f001, 0x57f26ea04c92f96a},
      {10, true, 0xeed298fd7504d8d4, 0x49c94325ecd1e345, 0x72850e408c172288, 0xae7dc2764b22a40c},
      {11, false, 0x19c77961db4d0924, 0xedeee486c517a0d6, 0xe27d673e15c26614, 0x92d69a8c03bd7698},
      {11, true, 0x3326b3f6e37a61d3, 0xdc378b0c3e49b870, 0xabd41ce9fe9a0d05, 0x81f9d8e32604af3e},
      {12, false, 0x307c1f54e23f203c, 0x97aae921fce508de, 0xdecbd67b80219e48, 0xffb610e2dfe27596},
      {12, true, 0x939d19e4f697597a, 0xa047140f80890790, 0xdeb1a00aa2a4b4f3, 0x648373a648972d71},
      {13, false, 0xaf7fbb1e444b71e1, 0x653908b7829da67a, 0xaa9fc53a779289e0, 0x5c48923b95502132},
      {13, true, 0x95728dff9e3ed81d, 0x478ab82fe420bebc, 0x02c61c4b88e69351, 0x7b5c194ea490e106},
      {14, false, 0x5718dfa5bff28285, 0x2f32653dd899fa81, 0x5cf841cc0da38e39, 0x4790200b0793ea4d},
      {14, true, 0x335dfdb160b3adfe, 0x831ae0d2479ae478, 0xace6e1bd9fb238f8, 0xd8854cf642c3027e},
      {15, false, 0x8471d238af1a01d7, 0xa630fead99c2fcdb, 0xd6d7b895a4b5211a, 0x1c97068c6a141428},
      {15, true, 0xb23e223ae24cd43d, 0xf4c6c3dafa751191, 0x4c00d9949805d957, 0x170b5cfbf5cbe667},
      {16, false, 0x0ef2870303a0e8f5, 0xf1564db1c404af60, 0x2783a75ed7361dbf, 0x9c14e7529d7d750b},
      {16, true, 0xd362c1bdd698fc2a, 0x9a46b74327e17219, 0xf1f9aab80edf9d96, 0xc0f1f59cd6432a9a},
      {17, false, 0x4d1be5e138ed0a0c, 0x930dd6aa7faf34f3, 0x5e72483027c03ed4, 0xbb4f207d97b2adce},
      {17, true, 0x574f16a762032af1, 0x959de2f31d1b40fe, 0x8f586daba6f8d6eb, 0x0407daf200a8700a},
      {18, false, 0x15b2acf41ddc6ead, 0x2360b86080ee522a, 0xd52231bb79bf17bb, 0x52113d0b9bc34ea2},
      {18, true, 0xc128d7eff6db9a72, 0x7828aff8061bb99d, 0xf8b132761e9cdc15, 0x667d8c82cf14aebd},
      {19, false, 0xea82641c45a1c02f, 0xe4640201884e6df7, 0x574954ac02781737, 0x393ddec1a2101832},
      {19, true, 0x97c8dab6305c0e88, 0x62d2fa58ec2ffc69, 0x8f829d26149d1cec, 0x02b4663ab72c1807},
      // 2^21, the first length with a stage of 2^20 flights; 2^20 and the
      // longer ones are left out to keep the suite quick.
      {21, false, 0xe27b885210bd5c57, 0x7369875e7f0bec55, 0x345c63f528d11f46, 0x56cfe9d6db84659f},
      {21, true, 0x5f2f0550efa1aa7b, 0x633b9a06476edf7c, 0x2f14a6a9e0af6a59, 0x7b181af0953cd62c},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "2^" << r.log2n << (r.wide ? " wide" : " exact"));
    const CV z = pinned_input(r.log2n, r.wide);
    // One input serves the four transforms of a row; the cosine transforms get its real parts.
    V re(z.size());
    for (std::size_t k = 0; k < z.size(); ++k) re[k] = z[k].real();
    const std::uint64_t got[] = {hash_of(tr::fft(z)), hash_of(tr::ifft(z)),
                                 tabulon::testing::bits_hash(tr::dct(re)),
                                 tabulon::testing::bits_hash(tr::idct(re))};
    // Same order as got, so the number in a failure message means 0 fft, 1 ifft, 2 dct, 3 idct.
    const std::uint64_t want[] = {r.fft, r.ifft, r.dct, r.idct};
    for (int t = 0; t < 4; ++t) EXPECT_EQ(want[t], got[t]) << "transform " << t;
  }
}

TEST(Transforms, OtherStorageGivesTheSameValues) {
  const V x = long_re(32);
  // A deque does not promise contiguous elements, so the transforms have to go through its
  // iterators or its indexing and cannot take a pointer to the first element.
  const std::deque<double> dx(x.begin(), x.end());
  EXPECT_EQ(tr::dct(x), tr::dct(dx));
  EXPECT_EQ(tr::idct(x), tr::idct(dx));
  const CV z = complex_of(long_re(32), long_im(32));
  const std::deque<C> dz(z.begin(), z.end());
  EXPECT_EQ(tr::fft(z), tr::fft(dz));
  EXPECT_EQ(tr::ifft(z), tr::ifft(dz));
  EXPECT_EQ(tr::dct_(z), tr::dct_(dz));
  EXPECT_EQ(tr::idct_(z), tr::idct_(dz));
}

}  // namespace
