// Prints, one per line, results whose arithmetic is fixed operation by
// operation, as bit patterns: sample summaries, quantile estimators,
// histograms, closed-form densities, cumulative functions and quantiles, and
// draws from a fixed stream of words. Two machines that print different
// lines compute different results; scripts/cross-test compares x86-64 with
// AArch64.
//
// Left out: whatever goes through Boost.Math's incomplete gamma and beta
// (and their inverses, so also beta draws) or the C library's erfc, whose
// last bits differ between the two architectures.

#include <bit>        // std::bit_cast
#include <cinttypes>  // PRIx64
#include <cmath>      // std::ldexp, std::isnan
#include <cstdint>    // std::uint64_t, std::int64_t
#include <cstdio>     // std::printf
#include <string>     // std::string, std::to_string
#include <utility>    // std::pair
#include <vector>     // std::vector

#include "../split_mix.hpp"
#include "tabulon/tabulon.hpp"

namespace {

namespace d = tabulon::distribution;
namespace q = tabulon::quantile;
namespace s = tabulon::sample;

// NaN is printed as such: its sign and payload are the processor's (x86-64
// makes negative ones, AArch64 positive), not the library's.
void put(const std::string& label, double x) {
  if (std::isnan(x)) {
    std::printf("%s nan\n", label.c_str());
    return;
  }
  // Sixteen hex digits with leading zeros show every bit: 1.0 prints as 3ff0000000000000, and -0.0
  // differs from 0.0 only in the first digit.
  std::printf("%s %016" PRIx64 "\n", label.c_str(), std::bit_cast<std::uint64_t>(x));
}

// Integers print in decimal. An argument must be exactly a double or a std::int64_t, because a
// plain int converts equally well to either and the call would be ambiguous.
void put(const std::string& label, std::int64_t x) {
  std::printf("%s %" PRId64 "\n", label.c_str(), x);
}

using Words = tabulon::testing::SplitMix64;

// Samples of awkward shapes: spread magnitudes, ties, a wide range, tiny
// and huge values.
std::vector<std::vector<double>> samples() {
  std::vector<std::vector<double>> out;
  // The four random samples share one stream, so changing or inserting a size alters every sample
  // after it.
  Words w(7);
  for (std::size_t n : {2u, 7u, 100u, 1001u}) {
    std::vector<double> x(n);
    // The shift keeps the top 53 bits, which a double holds exactly, and scaling by 2^-53 gives a
    // fraction in [0, 1). The sample values thus lie between -3 and 7: the word 2^63 becomes 2^52,
    // then 0.5, then 2.0.
    for (auto& v : x)
      v = std::ldexp(static_cast<double>(w.uniformWord64() >> 11), -53) * 10.0 - 3.0;
    out.push_back(x);
  }
  out.push_back({1.0, 1.0, 1.0, 2.0, 2.0, 3.0, 1e-300, 1e300, -0.5});
  // The two large terms cancel, and 1.0 is lost when added to 1e16, so the order and method of
  // summing show in the result.
  out.push_back({1e16, 1.0, -1e16, 3.0, 0.1, 0.2, 0.3});
  return out;
}

void summaries(const std::vector<std::vector<double>>& xss) {
  int i = 0;
  for (const auto& xs : xss) {
    // The sample's position goes into each label, so a differing line names the sample as well as
    // the function.
    const std::string at = "[" + std::to_string(i++) + "]";
    put("mean" + at, tabulon::sample::mean(xs));
    put("welfordMean" + at, tabulon::sample::welfordMean(xs));
    put("harmonicMean" + at, tabulon::sample::harmonicMean(xs));
    put("geometricMean" + at, tabulon::sample::geometricMean(xs));
    put("range" + at, tabulon::sample::range(xs));
    put("variance" + at, tabulon::sample::variance(xs));
    put("varianceUnbiased" + at, tabulon::sample::varianceUnbiased(xs));
    put("stdDev" + at, tabulon::sample::stdDev(xs));
    put("stdErrMean" + at, tabulon::sample::stdErrMean(xs));
    put("fastVariance" + at, tabulon::sample::fastVariance(xs));
    put("fastStdDev" + at, tabulon::sample::fastStdDev(xs));
    put("skewness" + at, tabulon::sample::skewness(xs));
    put("kurtosis" + at, tabulon::sample::kurtosis(xs));
    for (std::int64_t k : {2, 3, 5}) {
      put("centralMoment" + std::to_string(k) + at, tabulon::sample::centralMoment(k, xs));
    }
    // Reversing the sample gives a second series of the same length without new data, so
    // covariance2 and correlation2 have equal-sized inputs that are not simply identical.
    const std::vector<double> ys(xs.rbegin(), xs.rend());
    put("covariance2" + at, tabulon::sample::covariance2(xs, ys));
    put("correlation2" + at, tabulon::sample::correlation2(xs, ys));
    // The powers are collected once, and the three results below are derived from p alone, a
    // different route from the direct functions above.
    const auto p = s::powers::powers(6, xs);
    put("powers.mean" + at, s::powers::mean(p));
    put("powers.variance" + at, s::powers::variance(p));
    put("powers.centralMoment4" + at, s::powers::centralMoment(4, p));
    // A sample that cannot be standardized prints no lines here, so machines that disagree on this
    // test differ in the number of lines. At most five elements are printed, fewer for the sample
    // of two.
    if (const auto z = s::normalize::standardize(xs)) {
      for (std::size_t j = 0; j < z->size() && j < 5; ++j) {
        put("standardize" + at + std::to_string(j), (*z)[j]);
      }
    }
  }
}

void quantiles(const std::vector<std::vector<double>>& xss) {
  const std::pair<const char*, q::ContParam> params[] = {{"cadpw", q::cadpw},
                                                         {"hazen", q::hazen},
                                                         {"spss", q::spss},
                                                         {"s", q::s},
                                                         {"medianUnbiased", q::medianUnbiased},
                                                         {"normalUnbiased", q::normalUnbiased}};
  int i = 0;
  for (const auto& xs : xss) {
    const std::string at = "[" + std::to_string(i++) + "]";
    for (const auto& [name, param] : params) {
      // With 10 as the divisor, 0 and 10 ask for the two ends of the sample and the rest for
      // points between them.
      for (std::int64_t k : {0, 1, 3, 7, 10}) {
        put(std::string("quantile.") + name + "." + std::to_string(k) + "/10" + at,
            q::quantile(param, k, 10, xs));
      }
      put(std::string("median.") + name + at, q::median(param, xs));
      put(std::string("midspread.") + name + at, q::midspread(param, 4, xs));
      put(std::string("mad.") + name + at, q::mad(param, xs));
    }
    // This estimator takes no ContParam, so it runs once per sample, outside the loop over params.
    put("weightedAvg.3/10" + at, q::weightedAvg(3, 10, xs));
  }
}

void histograms(const std::vector<std::vector<double>>& xss) {
  int i = 0;
  for (const auto& xs : xss) {
    const std::string at = "[" + std::to_string(i++) + "]";
    // 64 bins are more than the smaller samples have elements, so empty bins are covered as well
    // as the single bin that takes everything.
    for (std::int64_t bins : {1, 7, 64}) {
      const auto [lows, counts] = s::histogram::histogram(bins, xs);
      const std::string b = "histogram" + std::to_string(bins) + at;
      // lows and counts run in parallel: entry j of each belongs to the same bin, and the loop
      // relies on their having equal length.
      for (std::size_t j = 0; j < lows.size(); ++j) {
        put(b + ".low" + std::to_string(j), lows[j]);
        put(b + ".count" + std::to_string(j), counts[j]);
      }
    }
  }
}

// Density, cumulative functions and quantiles of a distribution whose
// formulas are closed (exp, log, pow, atan, tan and the like).
template <class D>
void closed_form(const std::string& name, const D& dist, bool with_quantile = true) {
  // The points surround zero closely, where the exponential and Weibull densities begin, and reach
  // far into both sides. For the uniform distribution on -1 to 2.5, they fall below, on the lower
  // bound, inside and above.
  const double xs[] = {-3.5, -1.0, -1e-9, 0.0, 0.25, 0.5, 1.0, 1.75, 3.0, 10.0, 1e3};
  for (double x : xs) {
    // to_string keeps six decimals, so -1e-9 is labelled -0.000000 and only the sign sets it apart
    // from the label of 0.0.
    const std::string at = name + "(" + std::to_string(x) + ")";
    put("density." + at, d::density(dist, x));
    put("logDensity." + at, d::logDensity(dist, x));
    put("cumulative." + at, d::cumulative(dist, x));
    put("complCumulative." + at, d::complCumulative(dist, x));
  }
  if (!with_quantile) return;
  // The probabilities 0 and 1 ask for the ends of the support, which may be infinite; an infinity
  // has one bit pattern per sign and prints like any other value.
  for (double p : {0.0, 1e-12, 0.01, 0.25, 0.5, 0.75, 0.99, 1.0}) {
    const std::string at = name + "(" + std::to_string(p) + ")";
    put("quantile." + at, d::quantile(dist, p));
    put("complQuantile." + at, d::complQuantile(dist, p));
  }
}

template <class D>
void discrete(const std::string& name, const D& dist) {
  // The list goes past the support on purpose: 20 and 1000 lie outside the discrete uniform on -2
  // to 9, while -1 lies inside it.
  for (std::int64_t k : {-1, 0, 1, 2, 5, 20, 1000}) {
    const std::string at = name + "(" + std::to_string(k) + ")";
    put("probability." + at, d::probability(dist, k));
    put("logProbability." + at, d::logProbability(dist, k));
  }
  // The cumulative functions take a double, so points between integers, such as -0.5 and 1.5, are
  // tried too.
  for (double x : {-0.5, 0.0, 1.5, 4.0, 30.0}) {
    const std::string at = name + "(" + std::to_string(x) + ")";
    put("cumulative." + at, d::cumulative(dist, x));
    put("complCumulative." + at, d::complCumulative(dist, x));
  }
}

template <class D>
void draws(const std::string& name, const D& dist) {
  // Every distribution starts its own stream from the same seed, so adding, removing or reordering
  // calls to draws leaves the other distributions' lines unchanged.
  Words w(42);
  // The 64 draws share that stream. If one draw took a different number of words on some machine,
  // the draws after it would shift as well.
  for (int i = 0; i < 64; ++i) {
    const std::string at = name + "#" + std::to_string(i);
    // The choice is made at compile time, so the call in the branch not taken is never
    // instantiated and a distribution needs only one of the two functions. One that offers both is
    // drawn as discrete.
    if constexpr (d::detail::has_genDiscreteVar<D, Words>) {
      put("draw." + at, d::genDiscreteVar(dist, w));
    } else {
      put("draw." + at, d::genContVar(dist, w));
    }
  }
}

void distributions() {
  // These objects serve both the formulas and the draws below, so a changed parameter alters both
  // groups of lines.
  const auto exp = d::exponential::exponential(1.5);
  const auto uni = d::uniform::uniformDistr(-1.0, 2.5);
  const auto lap = d::laplace::laplace(0.5, 2.0);
  const auto cau = d::cauchy_lorentz::cauchyDistribution(0.25, 1.5);
  const auto wei = d::weibull::weibullDistr(1.7, 2.5);
  const auto norm = d::normal::normalDistr(0.5, 1.25);
  const auto logn = d::lognormal::lognormalDistr(0.3, 0.8);
  closed_form("exponential", exp);
  closed_form("uniform", uni);
  closed_form("laplace", lap);
  closed_form("cauchy", cau);
  closed_form("weibull", wei);
  // Their cumulative functions and quantiles go through erfc and its inverse.
  for (double x : {-3.5, -1.0, 0.0, 0.5, 1.0, 3.0, 10.0}) {
    put("density.normal(" + std::to_string(x) + ")", d::density(norm, x));
    put("logDensity.normal(" + std::to_string(x) + ")", d::logDensity(norm, x));
    put("density.lognormal(" + std::to_string(x) + ")", d::density(logn, x));
    put("logDensity.lognormal(" + std::to_string(x) + ")", d::logDensity(logn, x));
  }
  const auto geo = d::geometric::geometric(0.3);
  const auto geo0 = d::geometric::geometric0(0.3);
  const auto du = d::discrete_uniform::discreteUniformAB(-2, 9);
  discrete("geometric", geo);
  discrete("geometric0", geo0);
  discrete("discreteUniform", du);

  draws("exponential", exp);
  draws("uniform", uni);
  draws("laplace", lap);
  draws("cauchy", cau);
  draws("weibull", wei);
  draws("normal", norm);
  draws("lognormal", logn);
  // The gamma, chi-squared, Student t and F distributions appear only as draws, because their
  // cumulative functions rest on the incomplete gamma and beta left out above.
  draws("gamma", d::gamma::gammaDistr(2.5, 1.5));
  draws("gammaSmall", d::gamma::gammaDistr(0.3, 1.0));
  draws("chiSquared", d::chi_squared::chiSquared(5));
  draws("studentT", d::student_t::studentT(4.0));
  draws("f", d::f_distribution::fDistribution(3, 7));
  draws("geometric", geo);
  draws("geometric0", geo0);
  draws("discreteUniform", du);
}

}  // namespace

int main() {
  // The samples are built once and passed by const reference, so the three groups see identical
  // data. The order of the calls fixes the order of the printed lines, which has to match between
  // machines for a line-by-line comparison.
  const auto xss = samples();
  summaries(xss);
  quantiles(xss);
  histograms(xss);
  distributions();
}
