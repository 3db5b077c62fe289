#pragma once

// The interfaces through which every probability distribution is used.
//
// A distribution record supplies, as members, the operations it defines
// (`d.cumulative(x)`, `d.mean()`, `d.genContVar(g)`, static
// `R::fromSample(sample)`). Generic code calls only the free functions
// below (`cumulative(d, x)`): each calls the member when the record has it
// and otherwise the interface's default, which is defined through the other
// operation of its pair. A record that supplies neither operation of a pair
// does not satisfy the interface, and calling the operation does not
// compile (the two defaults would call each other for ever).
//
// The interfaces are resolved at compile time; nothing here keeps state or
// raises an error of its own.

#include <concepts>  // std::convertible_to, std::same_as
#include <cstdint>   // std::int64_t, std::uint64_t, std::uint32_t
#include <optional>  // std::optional

#include "tabulon/detail/kbn.hpp"
#include "tabulon/detail/math.hpp"
#include "tabulon/detail/sample.hpp"
#include "tabulon/random.hpp"

namespace tabulon::distribution {

/// @addtogroup distributions
/// @{

using random::StatefulGen;

namespace detail {

// A generator type used only to ask whether a record's sampler accepts
// generators at all; it is never called.
struct GenArchetype {
  std::uint32_t uniformWord32();
  std::uint64_t uniformWord64();
};

template <class D>
concept has_cumulative = requires(const D& d, double x) {
  { d.cumulative(x) } -> std::convertible_to<double>;
};
template <class D>
concept has_complCumulative = requires(const D& d, double x) {
  { d.complCumulative(x) } -> std::convertible_to<double>;
};
template <class D>
concept has_probability = requires(const D& d, std::int64_t k) {
  { d.probability(k) } -> std::convertible_to<double>;
};
template <class D>
concept has_logProbability = requires(const D& d, std::int64_t k) {
  { d.logProbability(k) } -> std::convertible_to<double>;
};
template <class D>
concept has_density = requires(const D& d, double x) {
  { d.density(x) } -> std::convertible_to<double>;
};
template <class D>
concept has_logDensity = requires(const D& d, double x) {
  { d.logDensity(x) } -> std::convertible_to<double>;
};
template <class D>
concept has_quantile = requires(const D& d, double p) {
  { d.quantile(p) } -> std::convertible_to<double>;
};
template <class D>
concept has_complQuantile = requires(const D& d, double p) {
  { d.complQuantile(p) } -> std::convertible_to<double>;
};
template <class D>
concept has_maybeMean = requires(const D& d) {
  { d.maybeMean() } -> std::same_as<std::optional<double>>;
};
template <class D>
concept has_mean = requires(const D& d) {
  { d.mean() } -> std::convertible_to<double>;
};
template <class D>
concept has_maybeVariance = requires(const D& d) {
  { d.maybeVariance() } -> std::same_as<std::optional<double>>;
};
template <class D>
concept has_maybeStdDev = requires(const D& d) {
  { d.maybeStdDev() } -> std::same_as<std::optional<double>>;
};
template <class D>
concept has_variance = requires(const D& d) {
  { d.variance() } -> std::convertible_to<double>;
};
template <class D>
concept has_stdDev = requires(const D& d) {
  { d.stdDev() } -> std::convertible_to<double>;
};
template <class D>
concept has_maybeEntropy = requires(const D& d) {
  { d.maybeEntropy() } -> std::same_as<std::optional<double>>;
};
template <class D>
concept has_entropy = requires(const D& d) {
  { d.entropy() } -> std::convertible_to<double>;
};
template <class D, class G>
concept has_genContVar = requires(const D& d, G& g) {
  { d.genContVar(g) } -> std::convertible_to<double>;
};
template <class D, class G>
concept has_genDiscreteVar = requires(const D& d, G& g) {
  { d.genDiscreteVar(g) } -> std::same_as<std::int64_t>;
};

}  // namespace detail

// ---------------------------------------------------------------------------
// Interfaces

/// P(X ≤ x) and P(X > x); supplies at least one of the two.
template <class D>
concept Distribution = detail::has_cumulative<D> || detail::has_complCumulative<D>;

/// On `Distribution`, for distributions on the integers.
template <class D>
concept DiscreteDistr =
    Distribution<D> && (detail::has_probability<D> || detail::has_logProbability<D>);

/// On `Distribution`, for continuous distributions.
template <class D>
concept ContDistr = Distribution<D> && (detail::has_density<D> || detail::has_logDensity<D>) &&
                    (detail::has_quantile<D> || detail::has_complQuantile<D>);

/// On `Distribution`: the mean where it exists.
template <class D>
concept MaybeMean = Distribution<D> && (detail::has_maybeMean<D> || detail::has_mean<D>);

/// On `MaybeMean`: a mean that always exists.
template <class D>
concept Mean = MaybeMean<D> && detail::has_mean<D>;

/// On `MaybeMean`: variance and standard deviation where they exist.
template <class D>
concept MaybeVariance =
    MaybeMean<D> && (detail::has_maybeVariance<D> || detail::has_maybeStdDev<D> ||
                     detail::has_variance<D> || detail::has_stdDev<D>);

/// On `Mean` and `MaybeVariance`: a variance that always exists.
template <class D>
concept Variance =
    Mean<D> && MaybeVariance<D> && (detail::has_variance<D> || detail::has_stdDev<D>);

/// On `Distribution`: the entropy in nats where it is defined.
template <class D>
concept MaybeEntropy = Distribution<D> && (detail::has_maybeEntropy<D> || detail::has_entropy<D>);

/// On `MaybeEntropy`: an entropy that is always defined.
template <class D>
concept Entropy = MaybeEntropy<D> && detail::has_entropy<D>;

/// A record type that can be estimated from a sample of doubles.
template <class D>
concept FromSample = requires(Sample xs) {
  { D::fromSample(xs) } -> std::same_as<std::optional<D>>;
};

/// On `Distribution`: one variate as a double, from any `StatefulGen`.
template <class D>
concept ContGen = Distribution<D> && detail::has_genContVar<D, detail::GenArchetype>;

/// On `DiscreteDistr` and `ContGen`: one variate as an integer.
template <class D>
concept DiscreteGen =
    DiscreteDistr<D> && ContGen<D> && detail::has_genDiscreteVar<D, detail::GenArchetype>;

// ---------------------------------------------------------------------------
// Operations: the member where the record has one, else the default.

/// P(X ≤ x); default 1 − complCumulative(d, x).
template <Distribution D>
double cumulative(const D& d, double x) {
  if constexpr (detail::has_cumulative<D>) {
    return d.cumulative(x);
  } else {
    return 1.0 - d.complCumulative(x);
  }
}

/// P(X > x); default 1 − cumulative(d, x).
template <Distribution D>
double complCumulative(const D& d, double x) {
  if constexpr (detail::has_complCumulative<D>) {
    return d.complCumulative(x);
  } else {
    return 1.0 - d.cumulative(x);
  }
}

/// P(X = k); default exp(logProbability(d, k)).
template <DiscreteDistr D>
double probability(const D& d, std::int64_t k) {
  if constexpr (detail::has_probability<D>) {
    return d.probability(k);
  } else {
    return tabulon::detail::math::exp(d.logProbability(k));
  }
}

/// ln P(X = k); default ln(probability(d, k)).
template <DiscreteDistr D>
double logProbability(const D& d, std::int64_t k) {
  if constexpr (detail::has_logProbability<D>) {
    return d.logProbability(k);
  } else {
    return tabulon::detail::math::log(d.probability(k));
  }
}

/// The density at x; default exp(logDensity(d, x)).
template <ContDistr D>
double density(const D& d, double x) {
  if constexpr (detail::has_density<D>) {
    return d.density(x);
  } else {
    return tabulon::detail::math::exp(d.logDensity(x));
  }
}

/// ln of the density at x; default ln(density(d, x)).
template <ContDistr D>
double logDensity(const D& d, double x) {
  if constexpr (detail::has_logDensity<D>) {
    return d.logDensity(x);
  } else {
    return tabulon::detail::math::log(d.density(x));
  }
}

/// The x at which cumulative reaches p; default complQuantile(d, 1 − p),
/// so a range error is complQuantile's own, showing 1 − p.
template <ContDistr D>
double quantile(const D& d, double p) {
  if constexpr (detail::has_quantile<D>) {
    return d.quantile(p);
  } else {
    return d.complQuantile(1.0 - p);
  }
}

/// The x at which complCumulative falls to p; default quantile(d, 1 − p).
template <ContDistr D>
double complQuantile(const D& d, double p) {
  if constexpr (detail::has_complQuantile<D>) {
    return d.complQuantile(p);
  } else {
    return d.quantile(1.0 - p);
  }
}

/// The mean where it exists; default the closed-form mean.
template <MaybeMean D>
std::optional<double> maybeMean(const D& d) {
  if constexpr (detail::has_maybeMean<D>) {
    return d.maybeMean();
  } else {
    return d.mean();
  }
}

/// The mean.
template <Mean D>
double mean(const D& d) {
  return d.mean();
}

template <MaybeVariance D>
std::optional<double> maybeStdDev(const D& d);

/// The variance where it exists; default the closed-form variance, else the
/// square of maybeStdDev.
template <MaybeVariance D>
std::optional<double> maybeVariance(const D& d) {
  if constexpr (detail::has_maybeVariance<D>) {
    return d.maybeVariance();
  } else if constexpr (detail::has_variance<D>) {
    return d.variance();
  } else {
    const std::optional<double> s = maybeStdDev(d);
    if (!s) return std::nullopt;
    return *s * *s;
  }
}

/// The standard deviation where it exists; default the closed-form standard
/// deviation, else sqrt of maybeVariance.
template <MaybeVariance D>
std::optional<double> maybeStdDev(const D& d) {
  if constexpr (detail::has_maybeStdDev<D>) {
    return d.maybeStdDev();
  } else if constexpr (detail::has_stdDev<D>) {
    return d.stdDev();
  } else {
    const std::optional<double> v = maybeVariance(d);
    if (!v) return std::nullopt;
    return tabulon::detail::math::sqrt(*v);
  }
}

/// The variance; default stdDev · stdDev.
template <Variance D>
double variance(const D& d) {
  if constexpr (detail::has_variance<D>) {
    return d.variance();
  } else {
    const double s = d.stdDev();
    return s * s;
  }
}

/// The standard deviation; default sqrt(variance).
template <Variance D>
double stdDev(const D& d) {
  if constexpr (detail::has_stdDev<D>) {
    return d.stdDev();
  } else {
    return tabulon::detail::math::sqrt(d.variance());
  }
}

/// The entropy in nats where it is defined; default the closed-form entropy.
template <MaybeEntropy D>
std::optional<double> maybeEntropy(const D& d) {
  if constexpr (detail::has_maybeEntropy<D>) {
    return d.maybeEntropy();
  } else {
    return d.entropy();
  }
}

/// The entropy in nats.
template <Entropy D>
double entropy(const D& d) {
  return d.entropy();
}

/// A record of type D estimated from the sample, or nothing.
template <FromSample D>
std::optional<D> fromSample(Sample xs) {
  return D::fromSample(xs);
}

/// The same for a sample in any other random-access storage.
template <FromSample D, SampleRange R>
std::optional<D> fromSample(R&& xs) {
  return tabulon::detail::with_sample(xs, [](Sample s) { return D::fromSample(s); });
}

/// One variate, as a double; advances g.
template <ContGen D, StatefulGen G>
  requires detail::has_genContVar<D, G>
double genContVar(const D& d, G& g) {
  return d.genContVar(g);
}

/// One variate, as an integer; advances g.
template <DiscreteGen D, StatefulGen G>
  requires detail::has_genDiscreteVar<D, G>
std::int64_t genDiscreteVar(const D& d, G& g) {
  return d.genDiscreteVar(g);
}

// ---------------------------------------------------------------------------
// Generic operations

/// quantile(d, u) at one uniform u = w / 2^64 of [0, 1], w one 64-bit word
/// of g. Both ends are reachable: w = 0 gives quantile(d, 0) and every word
/// from 2^64 − 1024 up gives quantile(d, 1).
template <ContDistr D, StatefulGen G>
double genContinuous(const D& d, G& g) {
  const double u = random::wordToUnitClosed(g.uniformWord64());
  return quantile(d, u);
}

/// The compensated sum of probability(d, k) for k = low … high, ascending,
/// capped at 1; 0 when low > high. high may be INT64_MAX.
template <DiscreteDistr D>
double sumProbabilities(const D& d, std::int64_t low, std::int64_t high) {
  if (low > high) return 0.0;
  tabulon::detail::KBNSum s;
  // Test before stepping, so k never steps past high.
  for (std::int64_t k = low;; ++k) {
    s.add(probability(d, k));
    if (k == high) break;
  }
  const double r = s.total();
  return r >= 1.0 ? 1.0 : r;
}

/// Safeguarded Newton search for x with cumulative(d, x) = p, starting at
/// x0 inside the bracket [lo, hi]; bisects where a Newton step would leave
/// the bracket or the density is 0. Stops when a step is at most 1e-15
/// (absolute) or after 150 iterations and returns the last point, met or
/// not. Never raises; checks neither lo ≤ hi nor lo ≤ x0 ≤ hi.
template <ContDistr D>
double findRoot(const D& d, double p, double x0, double lo, double hi) {
  double x = x0;
  for (int i = 1;; ++i) {
    const double err = cumulative(d, x) - p;
    if (err < 0.0) {
      lo = x;
    } else {
      hi = x;
    }
    const double f = density(d, x);
    double step = 0.0;
    double candidate = 0.0;
    bool bisect = f == 0.0;
    if (!bisect) {
      step = err / f;
      candidate = x - step;
      bisect = candidate < lo || candidate > hi;
    }
    if (bisect) {
      const double y = (lo + hi) / 2.0;
      step = y - x;
      candidate = y;
    }
    x = candidate;
    if (tabulon::detail::math::fabs(step) <= 1e-15 || i >= 150) return x;
  }
}

/// @}

}  // namespace tabulon::distribution
