/*
 * Draws bootstrap resamples of a sample and computes leave-one-out (jackknife) statistics for the
 * same estimators. Both resampling paths fill one row of values per estimator, sort each row with
 * NaN last and pair it with the estimate on the original sample. resampleST works through one
 * generator in sequence, while resample goes through resampleWith, which shares the work among
 * workers. The jackknives of the mean, variances and standard deviation take linear time through
 * compensated prefix and suffix sums; a Function is instead re-evaluated on n samples of n − 1
 * elements.
 */
#include "tabulon/resampling.hpp"

#include <cmath>      // std::sqrt
#include <stdexcept>  // std::out_of_range, std::length_error
#include <string>     // std::string, std::to_string

#include "detail/parallel.hpp"      // detail::run_split_workers, detail::split_next
#include "tabulon/detail/kbn.hpp"   // detail::KBNSum
#include "tabulon/detail/sort.hpp"  // detail::sort_nan_last
#include "tabulon/error.hpp"        // tabulon::raise
#include "tabulon/sample.hpp"       // sample::mean, variance, ...

namespace tabulon::resampling {

// Index 0 goes through m_first and the others shift by one: index 3 reads m_others[2]. The range
// check comes first, so a rejected index never reaches the dereference.
Gen& SplitGens::operator[](std::size_t i) {
  if (i >= size()) throw std::out_of_range("SplitGens: index out of range");
  return i == 0 ? *m_first : m_others[i - 1];
}

// k < 1 gives an empty set. Otherwise g itself is the first generator and the rest are split from
// it in order: k = 4 calls split_next(g) three times.
SplitGens splitGen(std::int64_t k, Gen& g) {
  if (k < 1) return SplitGens();
  std::vector<Gen> others;
  others.reserve(static_cast<std::size_t>(k - 1));
  for (std::int64_t j = 1; j < k; ++j) others.push_back(tabulon::detail::split_next(g));
  return SplitGens(g, std::move(others));
}

namespace {

// Merges the lambdas' call operators so that std::visit picks one by alternative. There is no
// generic lambda, so an alternative that none accepts fails to compile.
template <class... Fs>
struct overloaded : Fs... {
  using Fs::operator()...;
};

// Value i: the compensated sum of v[0], …, v[i − 1], added from the left
// (n + 1 values).
std::vector<double> left_prefix_sums(Sample v) {
  std::vector<double> out(v.size() + 1);
  tabulon::detail::KBNSum s;
  out[0] = s.total();
  for (std::size_t i = 0; i < v.size(); ++i) {
    s.add(v[i]);
    out[i + 1] = s.total();
  }
  return out;
}

// Value i: the compensated sum of v[n − 1], …, v[i + 1], added from the
// right (n values; the last is 0). v is not empty.
std::vector<double> right_suffix_sums(Sample v) {
  const std::size_t n = v.size();
  std::vector<double> out(n);
  tabulon::detail::KBNSum s;
  out[n - 1] = s.total();
  // Stops before i = 0: v[0] belongs to no suffix, and the unsigned i − 1 would wrap.
  for (std::size_t i = n - 1; i > 0; --i) {
    s.add(v[i]);
    out[i - 1] = s.total();
  }
  return out;
}

std::vector<double> jackknife_function(const Function& f, Sample x) {
  const std::size_t n = x.size();
  if (n == 1) notEnoughElementsError("jackknife");
  std::vector<double> out(n);
  // Must precede the buffer below, because x.begin() + 1 is invalid for an empty sample.
  if (n == 0) return out;
  // One buffer serves every leave-one-out sample: going from i to i + 1 only
  // position i changes, from x[i + 1] to x[i].
  std::vector<double> rest(x.begin() + 1, x.end());
  for (std::size_t i = 0; i < n; ++i) {
    // For x = {a, b, c} the buffer runs {b, c}, {a, c}, {a, b}.
    if (i > 0) rest[i - 1] = x[i - 1];
    out[i] = f.statistic(Sample(rest));
  }
  return out;
}

}  // namespace

// StdDev here is the root of the unbiased variance, which jackknifeStdDev has to match.
double estimate(const Estimator& e, Sample x) {
  return std::visit(overloaded{
                        [&](const Mean&) { return sample::mean(x); },
                        [&](const Variance&) { return sample::variance(x); },
                        [&](const VarianceUnbiased&) { return sample::varianceUnbiased(x); },
                        [&](const StdDev&) { return sample::stdDev(x); },
                        [&](const Function& f) { return f.statistic(x); },
                    },
                    e);
}

// Callers do not return after this call; they rely on raise to leave the function.
void notEnoughElementsError(std::string_view name, std::source_location where) {
  std::string message = "Tabulon.Resampling.";
  message += name;
  message += ": not enough elements in sample";
  raise(std::move(message), where);
}

std::vector<double> jackknifeMean(Sample x) {
  const std::size_t n = x.size();
  if (n == 1) notEnoughElementsError("jackknifeMean");
  std::vector<double> out(n);
  if (n == 0) return out;
  const std::vector<double> l = left_prefix_sums(x);
  const std::vector<double> r = right_suffix_sums(x);
  const auto m = static_cast<double>(n - 1);
  // For x = {1, 2, 6}, l starts 0, 1, 3 and r is 8, 6, 0, giving 4, 3.5 and 1.5. Since x[i] is
  // never added and then subtracted, a huge value costs its own entry no digits.
  for (std::size_t i = 0; i < n; ++i) out[i] = (l[i] + r[i]) / m;
  return out;
}

// Leave-one-out variances with divisor (n − 1) − c. Deviations are taken once from the full mean,
// and b²/q corrects for the shift to each reduced mean. For x = {1, 2, 6} and i = 0, the squares
// sum to 10 and b = 2, so 10 − 4/2 = 8; c = 0 gives 4 and c = 1 gives 8. With c = 1, n must not be
// 2.
std::vector<double> jackknifeVariance_(double c, Sample x) {
  const std::size_t n = x.size();
  if (n == 1) notEnoughElementsError("jackknifeVariance");
  std::vector<double> out(n);
  if (n == 0) return out;
  const double m = sample::mean(x);
  std::vector<double> d(n);
  std::vector<double> s(n);
  for (std::size_t j = 0; j < n; ++j) {
    d[j] = x[j] - m;
    s[j] = d[j] * d[j];
  }
  const std::vector<double> al = left_prefix_sums(s);
  const std::vector<double> ar = right_suffix_sums(s);
  const std::vector<double> bl = left_prefix_sums(d);
  const std::vector<double> br = right_suffix_sums(d);
  const double q = static_cast<double>(n) - 1.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double b = bl[i] + br[i];
    out[i] = ((al[i] + ar[i]) - (b * b) / q) / (q - c);
  }
  return out;
}

std::vector<double> jackknifeVariance(Sample x) { return jackknifeVariance_(0.0, x); }

// Two elements would leave one per reduced sample and a divisor of 0. Sizes 0 and 1 are handled by
// jackknifeVariance_.
std::vector<double> jackknifeVarianceUnb(Sample x) {
  if (x.size() == 2) notEnoughElementsError("jackknifeVariance");
  return jackknifeVariance_(1.0, x);
}

std::vector<double> jackknifeStdDev(Sample x) {
  std::vector<double> v = jackknifeVarianceUnb(x);
  for (double& y : v) y = std::sqrt(y);
  return v;
}

std::vector<double> jackknife(const Estimator& e, Sample x) {
  return std::visit(overloaded{
                        [&](const Mean&) { return jackknifeMean(x); },
                        [&](const Variance&) { return jackknifeVariance(x); },
                        [&](const VarianceUnbiased&) { return jackknifeVarianceUnb(x); },
                        [&](const StdDev&) { return jackknifeStdDev(x); },
                        [&](const Function& f) { return jackknife_function(f, x); },
                    },
                    e);
}

// Each estimator gets its own fresh resamples, whereas resampleWith evaluates all of them on the
// same ones. A negative n counts as 0 here instead of throwing.
std::vector<Bootstrap<double>> resampleST(Gen& g, std::span<const Estimator> estimators,
                                          std::int64_t n, Sample x) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  std::vector<std::vector<double>> values;
  values.reserve(estimators.size());
  // One resample at a time, in one buffer; its statistic is taken before the
  // next is drawn.
  std::vector<double> resample(x.size());
  for (const Estimator& e : estimators) {
    std::vector<double>& v = values.emplace_back(count);
    for (double& y : v) {
      // An empty sample has nothing to draw from, so the statistic is taken on an empty buffer.
      if (!x.empty()) detail::resample_into(g, x, std::span(resample));
      y = estimate(e, resample);
    }
  }
  // The BCa interval reads resamples by rank, so they must be in ascending order.
  for (std::vector<double>& v : values) tabulon::detail::sort_nan_last(v);
  std::vector<Bootstrap<double>> out;
  out.reserve(estimators.size());
  for (std::size_t i = 0; i < estimators.size(); ++i) {
    out.emplace_back(estimate(estimators[i], x), std::move(values[i]));
  }
  return out;
}

namespace detail {

std::vector<std::pair<Estimator, Bootstrap<double>>> resampleWith(
    std::int64_t workers, Gen& g, std::span<const Estimator> estimators, std::int64_t n, Sample x) {
  // A negative n is rejected only when there is an estimator, and before the worker count is
  // checked.
  if (!estimators.empty() && n < 0) {
    throw std::length_error("Tabulon.Resampling.resample: negative number of resamples");
  }
  if (workers < 1) {
    raise("Tabulon.Resampling.resample: number of workers must be positive, got " +
          std::to_string(workers));
  }
  // Created at their final size before the workers start; each position is
  // written by exactly one worker.
  std::vector<std::vector<double>> values(
      estimators.size(), std::vector<double>(n > 0 ? static_cast<std::size_t>(n) : 0));
  tabulon::detail::run_split_workers(
      workers, g, n,
      [&](std::int64_t, Gen& gen, tabulon::detail::Share share, std::stop_token stop) {
        std::vector<double> buffer(x.size());
        const std::int64_t end = share.first + share.count;
        // The share is half-open: first = 250 and count = 250 cover 250 to 499. A stop request
        // takes effect between resamples, leaving the remaining slots at 0.
        for (std::int64_t k = share.first; k < end && !stop.stop_requested(); ++k) {
          if (!x.empty()) resampling::detail::resample_into(gen, x, std::span(buffer));
          for (std::size_t e = 0; e < estimators.size(); ++e) {
            values[e][static_cast<std::size_t>(k)] = estimate(estimators[e], buffer);
          }
        }
      });

  std::vector<std::pair<Estimator, Bootstrap<double>>> out;
  out.reserve(estimators.size());
  for (std::size_t e = 0; e < estimators.size(); ++e) {
    // Sorting has to wait until the workers are done, since they write by resample index.
    // Afterwards, equal positions in two rows no longer belong to the same resample.
    tabulon::detail::sort_nan_last(values[e]);
    out.emplace_back(estimators[e],
                     Bootstrap<double>(estimate(estimators[e], x), std::move(values[e])));
  }
  return out;
}

}  // namespace detail

std::vector<std::pair<Estimator, Bootstrap<double>>> resample(Gen& g,
                                                              std::span<const Estimator> estimators,
                                                              std::int64_t n, Sample x) {
  // Read once per process: later changes do not reach the bootstrap.
  static const std::int64_t workers = tabulon::detail::configured_workers();
  return detail::resampleWith(workers, g, estimators, n, x);
}

}  // namespace tabulon::resampling
