#include "tabulon/transform.hpp"

#include <cmath>
#include <complex>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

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

CV complex_of(const V& re, const V& im) {
  CV z(re.size());
  for (std::size_t k = 0; k < re.size(); ++k) z[k] = {re[k], im[k]};
  return z;
}

// x_j = (j mod 7) − 3 + 0.25·(j mod 3), y_j = 0.5·(j mod 5) − 1.
V long_re(std::size_t n) {
  V x(n);
  for (std::size_t j = 0; j < n; ++j) x[j] = double(j % 7) - 3.0 + 0.25 * double(j % 3);
  return x;
}
V long_im(std::size_t n) {
  V y(n);
  for (std::size_t j = 0; j < n; ++j) y[j] = double(j % 5) * 0.5 - 1.0;
  return y;
}

TEST(Fft, PinnedToTheOrderOfOperations) {
  // Python 3 reference evaluation, see above.
  const V re = {5.25,  -1.1464466094067265, 13.75, -10.863961030678928,
                -1.25, -1.853553390593274,  2.25,  1.8639610306789276};
  const V im = {1.75,  1.9393398282201786, 2.2500000000000004,  -4.414213562373096,
                -2.75, 4.060660171779821,  -1.2500000000000004, -1.5857864376269042};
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
  for (const C& z : tr::fft(CV{{1, 0}, {0, 0}, {0, 0}, {0, 0}})) {
    EXPECT_BITS(1.0, z.real());
    EXPECT_BITS(0.0, z.imag());
  }
  // n equal values c: n·c at 0, zeros elsewhere, exactly.
  for (const std::size_t n : {2u, 8u, 64u}) {
    SCOPED_TRACE(n);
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
  EXPECT_TRUE(std::isnan(out[0].imag()));
  EXPECT_EQ(-inf, out[1].real());
  EXPECT_TRUE(std::isnan(out[1].imag()));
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
    for (std::size_t j = 0; j < n; ++j) EXPECT_LE(std::abs(back[j] - x[j]), tol) << j;
    if (n > 64) continue;
    for (std::size_t k = 0; k < n; ++k) {
      std::complex<long double> s = 0;
      for (std::size_t j = 0; j < n; ++j) {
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
  for (std::size_t k = 0; k < 16; ++k) z[k] = {x[k], k % 3 == 0 ? nan : k % 3 == 1 ? inf : -7.0};
  const V a = tr::dct(x);
  const V b = tr::dct_(z);
  const V c = tr::idct(x);
  const V d = tr::idct_(z);
  for (std::size_t k = 0; k < 16; ++k) {
    EXPECT_BITS(a[k], b[k]);
    EXPECT_BITS(c[k], d[k]);
  }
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
    const double scale = 2.0 * double(n);
    // Relative to 2n times the largest value (3.5).
    const double tol = 32.0 * (std::log2(double(n)) + 1.0) * 0x1p-52 * scale * 3.5;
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

TEST(Transforms, OtherStorageGivesTheSameValues) {
  const V x = long_re(32);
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
