// Mass and cumulative probability of the binomial and Poisson distributions
// beside Boost.Math's, for n and λ of 10, 10^3 and 10^6. Each iteration
// evaluates at 64 points spread over ±4 standard deviations around the mean.

#include <benchmark/benchmark.h>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <cmath>
#include <cstdint>
#include <vector>

#include "detail/boost_policy.hpp"
#include "tabulon/distribution/binomial.hpp"
#include "tabulon/distribution/poisson.hpp"

namespace {

using Policy = tabulon::detail::special::BoostPolicy;

// Returns 64 points in steps of an eighth of a standard deviation, from -4 up to +3.875. For a
// binomial of 1000 trials (mean 300, sd 14.49) they run from 242 to 356.
std::vector<std::int64_t> points(double mean, double sd, std::int64_t hi) {
  std::vector<std::int64_t> ks;
  for (int i = 0; i < 64; ++i) {
    auto k = static_cast<std::int64_t>(std::floor(mean + (i / 8.0 - 4.0) * sd));
    // Clamping keeps the count at 64 but repeats values: with 10 trials (mean 3, sd 1.45) the
    // first 21 points are all 0.
    if (k < 0) k = 0;
    if (k > hi) k = hi;
    ks.push_back(k);
  }
  return ks;
}

constexpr double binomial_p = 0.3;

std::vector<std::int64_t> binomial_points(std::int64_t n) {
  const double m = static_cast<double>(n) * binomial_p;
  return points(m, std::sqrt(m * (1 - binomial_p)), n);
}

std::vector<std::int64_t> poisson_points(double lambda) {
  // A Poisson count has no upper bound, so hi is the largest integer and only the clamp at 0
  // matters.
  return points(lambda, std::sqrt(lambda), INT64_MAX);
}

// The callable is a template parameter, so its call can be inlined and adds little to what is
// measured. The points are built by the caller before the loop and stay out of the time.
template <class F>
void run(benchmark::State& state, const std::vector<std::int64_t>& ks, F f) {
  for (auto _ : state) {
    for (std::int64_t k : ks) benchmark::DoNotOptimize(f(k));
  }
  // One iteration is 64 evaluations: the reported time covers all of them, while the items rate
  // counts single ones.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ks.size()));
}

void BinomialProbability(benchmark::State& state) {
  const auto d = tabulon::distribution::binomial::binomial(state.range(0), binomial_p);
  // Capturing d by reference is enough, since run finishes before d goes out of scope.
  run(state, binomial_points(state.range(0)), [&](std::int64_t k) { return d.probability(k); });
}
void BoostBinomialPdf(benchmark::State& state) {
  // The distribution is built once, outside the timed loop, so the cost of setting it up is not
  // measured; the other benchmarks here do the same.
  const boost::math::binomial_distribution<double, Policy> d(static_cast<double>(state.range(0)),
                                                             binomial_p);
  // Boost takes the point as a double, so the conversion from the integer k is timed with the
  // call.
  run(state, binomial_points(state.range(0)),
      [&](std::int64_t k) { return boost::math::pdf(d, static_cast<double>(k)); });
}
void BinomialCumulative(benchmark::State& state) {
  const auto d = tabulon::distribution::binomial::binomial(state.range(0), binomial_p);
  // Unlike probability, cumulative is given a double, so both sides of this comparison convert k.
  run(state, binomial_points(state.range(0)),
      [&](std::int64_t k) { return d.cumulative(static_cast<double>(k)); });
}
void BoostBinomialCdf(benchmark::State& state) {
  const boost::math::binomial_distribution<double, Policy> d(static_cast<double>(state.range(0)),
                                                             binomial_p);
  run(state, binomial_points(state.range(0)),
      [&](std::int64_t k) { return boost::math::cdf(d, static_cast<double>(k)); });
}
void PoissonProbability(benchmark::State& state) {
  // The integer argument serves as λ here, where the binomial benchmarks read it as the number of
  // trials.
  const auto lambda = static_cast<double>(state.range(0));
  const auto d = tabulon::distribution::poisson::poisson(lambda);
  run(state, poisson_points(lambda), [&](std::int64_t k) { return d.probability(k); });
}
void BoostPoissonPdf(benchmark::State& state) {
  const auto lambda = static_cast<double>(state.range(0));
  const boost::math::poisson_distribution<double, Policy> d(lambda);
  run(state, poisson_points(lambda),
      [&](std::int64_t k) { return boost::math::pdf(d, static_cast<double>(k)); });
}
void PoissonCumulative(benchmark::State& state) {
  const auto lambda = static_cast<double>(state.range(0));
  const auto d = tabulon::distribution::poisson::poisson(lambda);
  run(state, poisson_points(lambda),
      [&](std::int64_t k) { return d.cumulative(static_cast<double>(k)); });
}
void BoostPoissonCdf(benchmark::State& state) {
  const auto lambda = static_cast<double>(state.range(0));
  const boost::math::poisson_distribution<double, Policy> d(lambda);
  run(state, poisson_points(lambda),
      [&](std::int64_t k) { return boost::math::cdf(d, static_cast<double>(k)); });
}

}  // namespace

// Expands to a chain of calls, so it only works after the arrow on what BENCHMARK returns. A
// library function and its Boost counterpart must share it to be measured at the same sizes.
#define SIZES Arg(10)->Arg(1000)->Arg(1000000)
BENCHMARK(BinomialProbability)->SIZES;
BENCHMARK(BoostBinomialPdf)->SIZES;
BENCHMARK(BinomialCumulative)->SIZES;
BENCHMARK(BoostBinomialCdf)->SIZES;
BENCHMARK(PoissonProbability)->SIZES;
BENCHMARK(BoostPoissonPdf)->SIZES;
BENCHMARK(PoissonCumulative)->SIZES;
BENCHMARK(BoostPoissonCdf)->SIZES;
