#pragma once

// Resampling with replacement from a caller's generator, the jackknife, the
// sequential bootstrap, and the two records that hold a statistic's values
// on resamples.
//
// Every draw comes from the caller's `Gen` (tabulon/random.hpp) in a fixed
// order, so equal generator states and equal inputs give equal results.
// Nothing here keeps a generator or any other state between calls.

#include <cstddef>          // std::size_t, std::ptrdiff_t
#include <cstdint>          // std::int64_t
#include <expected>         // std::expected, std::unexpected
#include <functional>       // std::function, std::invoke
#include <iterator>         // std::forward_iterator_tag
#include <optional>         // std::optional
#include <ranges>           // std::ranges::random_access_range, ...
#include <source_location>  // std::source_location
#include <span>             // std::span
#include <string_view>      // std::string_view
#include <type_traits>      // std::type_identity, std::remove_cvref_t
#include <utility>          // std::move, std::pair
#include <variant>          // std::variant
#include <vector>           // std::vector

#include "tabulon/detail/sample.hpp"  // tabulon::Sample
#include "tabulon/export.hpp"         // TABULON_API
#include "tabulon/forms.hpp"          // forms::record
#include "tabulon/random.hpp"         // random::Gen, random::UniformRange

namespace tabulon::resampling {

/// @addtogroup resampling
/// @{

/// The generator of resampling (see random::Gen).
using random::Gen;

/// @name Records
/// @{

/// A statistic's values on resamples: a vector of doubles under a name of
/// its own, with nothing added (no header, no check). Any length, any values.
///
/// Text "Resample {fromResample = [1.0,2.0]}" (in parentheses at precedence
/// 11 or more); JSON {"fromResample": [...]}; binary: the vector, that is an
/// 8-byte count and the doubles.
class Resample {
 public:
  /// Wraps the vector without copying it.
  explicit Resample(std::vector<double> values) noexcept : m_fromResample(std::move(values)) {}

  /// The values.
  const std::vector<double>& fromResample() const& noexcept { return m_fromResample; }
  /// The values, moved out of a record that is going away.
  std::vector<double> fromResample() && noexcept { return std::move(m_fromResample); }

  /// IEEE equality, lengths first: a NaN equals nothing, 0.0 equals −0.0.
  friend bool operator==(const Resample&, const Resample&) = default;

 private:
  std::vector<double> m_fromResample;
};

/// The forms of `Resample` (found by ADL; see tabulon/forms.hpp).
constexpr auto tabulon_forms(std::type_identity<Resample>) {
  return forms::record<Resample>(
      "Tabulon.Resampling", "Resample",
      [](std::vector<double> v) { return Resample(std::move(v)); },
      forms::field("fromResample", [](const Resample& r) -> const std::vector<double>& {
        return r.fromResample();
      }));
}

namespace detail {

template <class R>
struct effect_traits;  // what a traversal's function may return

template <class U>
struct effect_traits<std::optional<U>> {
  using value = U;
  template <class B>
  using wrap = std::optional<B>;
  template <class B, class R>
  static wrap<B> fail(R&&) {
    return std::nullopt;
  }
};

template <class U, class E>
struct effect_traits<std::expected<U, E>> {
  using value = U;
  template <class B>
  using wrap = std::expected<B, E>;
  template <class B, class R>
  static wrap<B> fail(R&& r) {
    return std::unexpected(std::forward<R>(r).error());
  }
};

// Appends at the end of any standard sequence container.
template <class C, class X>
void append(C& c, X&& x) {
  c.insert(c.end(), std::forward<X>(x));
}

template <class C>
void reserve_for(C& c, std::size_t n) {
  if constexpr (requires { c.reserve(n); }) c.reserve(n);
}

}  // namespace detail

/// The statistic on the whole sample (`fullSample`) and on every resample
/// (`resamples`, a container V of T). The record checks nothing: `resamples`
/// may be empty and need not be sorted (the bootstraps sort it ascending).
///
/// As a container it holds its value sequence: `fullSample`, then the values
/// of `resamples` in order; so it is never empty. Iteration, folds, `map`,
/// `traverse` and the rest run over that sequence. A capability exists when
/// T and V<T> have it (equality, the three forms, mapping).
///
/// Text "Bootstrap {fullSample = -1.5, resamples = [1.0,2.0]}" (in
/// parentheses at precedence 11 or more); JSON {"fullSample": ...,
/// "resamples": ...}; binary: T's form of `fullSample`, then V<T>'s.
template <class T = double, template <class...> class V = std::vector>
class Bootstrap {
 public:
  /// The element type.
  using value_type = T;
  /// The container of the resample values.
  using container_type = V<T>;

  /// Walks the value sequence: `fullSample`, then `resamples`.
  class const_iterator {
   public:
    /// @cond
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = const T&;
    using pointer = const T*;
    /// @endcond

    /// A singular iterator.
    const_iterator() = default;

    /// The current value.
    reference operator*() const { return m_full != nullptr ? *m_full : *m_it; }
    /// The current value's address.
    pointer operator->() const { return &**this; }
    /// To the next value.
    const_iterator& operator++() {
      if (m_full != nullptr) {
        m_full = nullptr;
      } else {
        ++m_it;
      }
      return *this;
    }
    /// To the next value; gives the position before.
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    /// The same position of the same record.
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.m_full == b.m_full && a.m_it == b.m_it;
    }

   private:
    friend class Bootstrap;
    const_iterator(const T* full, typename V<T>::const_iterator it) : m_full(full), m_it(it) {}

    const T* m_full = nullptr;  // at fullSample while set
    typename V<T>::const_iterator m_it{};
  };

  /// The record of the two values, stored as handed over.
  Bootstrap(T fullSample, V<T> resamples)
      : m_fullSample(std::move(fullSample)), m_resamples(std::move(resamples)) {}

  /// The statistic on the whole sample.
  const T& fullSample() const noexcept { return m_fullSample; }
  /// The statistic on every resample.
  const V<T>& resamples() const noexcept { return m_resamples; }

  /// `fullSample` by T's equality first; only when equal, `resamples` by
  /// V<T>'s (for vectors of doubles: IEEE, lengths first).
  friend bool operator==(const Bootstrap&, const Bootstrap&) = default;

  /// @name The value sequence
  /// @{

  /// At `fullSample`.
  const_iterator begin() const { return const_iterator(&m_fullSample, m_resamples.begin()); }
  /// Past the last resample value.
  const_iterator end() const { return const_iterator(nullptr, m_resamples.end()); }
  /// 1 plus the number of resample values.
  std::size_t size() const { return 1 + static_cast<std::size_t>(std::ranges::size(m_resamples)); }
  /// Always false: `fullSample` is always there.
  constexpr bool empty() const noexcept { return false; }
  /// The value sequence as a vector.
  std::vector<T> toList() const { return std::vector<T>(begin(), end()); }
  /// Whether some value equals `x` (by T's ==; a NaN is never found).
  bool contains(const T& x) const {
    for (const T& y : *this) {
      if (y == x) return true;
    }
    return false;
  }

  /// g applied to every value: a record of V over g's result type.
  template <class F>
  auto map(F g) const -> Bootstrap<std::remove_cvref_t<std::invoke_result_t<F&, const T&>>, V> {
    using U = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
    U full = std::invoke(g, m_fullSample);
    V<U> rs;
    detail::reserve_for(rs, static_cast<std::size_t>(std::ranges::size(m_resamples)));
    for (const T& x : m_resamples) detail::append(rs, std::invoke(g, x));
    return Bootstrap<U, V>(std::move(full), std::move(rs));
  }

  /// Every value replaced by `x`.
  template <class U>
  Bootstrap<U, V> replace(const U& x) const {
    return map([&x](const T&) { return x; });
  }

  /// f(v0, f(v1, … f(vn, z))): from the right, starting from z.
  template <class F, class Z>
  Z foldr(F f, Z z) const {
    for (auto it = std::ranges::rbegin(m_resamples); it != std::ranges::rend(m_resamples); ++it) {
      z = std::invoke(f, *it, std::move(z));
    }
    return std::invoke(f, m_fullSample, std::move(z));
  }

  /// f(… f(f(z, v0), v1) …, vn): from the left, starting from z.
  template <class F, class Z>
  Z foldl(F f, Z z) const {
    for (const T& x : *this) z = std::invoke(f, std::move(z), x);
    return z;
  }

  /// As `foldr`, starting from the last value.
  template <class F>
  T foldr1(F f) const {
    auto it = std::ranges::rbegin(m_resamples);
    if (it == std::ranges::rend(m_resamples)) return m_fullSample;
    T z = *it;
    for (++it; it != std::ranges::rend(m_resamples); ++it) z = std::invoke(f, *it, std::move(z));
    return std::invoke(f, m_fullSample, std::move(z));
  }

  /// As `foldl`, starting from `fullSample`.
  template <class F>
  T foldl1(F f) const {
    T z = m_fullSample;
    for (const T& x : m_resamples) z = std::invoke(f, std::move(z), x);
    return z;
  }

  /// The images f(v) combined by an associative `combine`, from the left.
  template <class F, class C>
  auto foldMap(F f, C combine) const {
    auto acc = std::invoke(f, m_fullSample);
    for (const T& x : m_resamples) acc = std::invoke(combine, std::move(acc), std::invoke(f, x));
    return acc;
  }

  /// T{} + v0 + v1 + …, plainly from the left (not compensated).
  T sum() const {
    return foldl([](T a, const T& b) { return a + b; }, T{});
  }
  /// T{1}·v0·v1·…, from the left.
  T product() const {
    return foldl([](T a, const T& b) { return a * b; }, T{1});
  }
  /// The largest value: a later value replaces the running one when the
  /// running one is <= it. A NaN after the first value is passed over; a NaN
  /// `fullSample` stays.
  T maximum() const {
    return foldl1([](T a, const T& b) { return a <= b ? b : a; });
  }
  /// The smallest value: a later value replaces the running one unless the
  /// running one is <= it (so a later NaN replaces it).
  T minimum() const {
    return foldl1([](T a, const T& b) { return a <= b ? a : b; });
  }

  /// g on every value in sequence order, g returning std::optional<U> or
  /// std::expected<U, E>: the record of the results when all succeed,
  /// otherwise the first failure (nothing after it is evaluated).
  template <class F>
  auto traverse(F g) const {
    using R = std::remove_cvref_t<std::invoke_result_t<F&, const T&>>;
    using Fx = detail::effect_traits<R>;
    using U = typename Fx::value;
    using Out = Bootstrap<U, V>;
    R full = std::invoke(g, m_fullSample);
    if (!full) return Fx::template fail<Out>(std::move(full));
    V<U> rs;
    detail::reserve_for(rs, static_cast<std::size_t>(std::ranges::size(m_resamples)));
    for (const T& x : m_resamples) {
      R y = std::invoke(g, x);
      if (!y) return Fx::template fail<Out>(std::move(y));
      detail::append(rs, std::move(*y));
    }
    return typename Fx::template wrap<Out>(Out(std::move(*full), std::move(rs)));
  }

  /// For a record of std::optional or std::expected values: the record of
  /// the values when all hold one, otherwise the first failure.
  auto sequence() const {
    return traverse([](const T& x) { return x; });
  }

  /// @}

 private:
  T m_fullSample;
  V<T> m_resamples;
};

/// Deduces the element type and the container template.
template <class T, template <class...> class V, class... Rest>
Bootstrap(T, V<T, Rest...>) -> Bootstrap<T, V>;

/// The forms of `Bootstrap` (found by ADL; see tabulon/forms.hpp).
template <class T, template <class...> class V>
constexpr auto tabulon_forms(std::type_identity<Bootstrap<T, V>>) {
  using B = Bootstrap<T, V>;
  return forms::record<B>(
      "Tabulon.Resampling", "Bootstrap",
      [](T full, V<T> rs) { return B(std::move(full), std::move(rs)); },
      forms::field("fullSample", &B::fullSample), forms::field("resamples", &B::resamples));
}

/// @}
/// @name Resampling and generator splitting
/// @{

namespace detail {

// Fills `out` (as long as `v`, which is not empty) with elements of `v` at
// indices drawn uniformly from [0, n − 1], one draw per element, in order.
template <random::StatefulGen G, std::ranges::random_access_range R, class Out>
void resample_into(G& g, const R& v, Out out) {
  const auto n = static_cast<std::int64_t>(std::ranges::size(v));
  const random::UniformRange pick(0, n - 1);
  const auto first = std::ranges::begin(v);
  for (auto& slot : out) slot = first[static_cast<std::ptrdiff_t>(pick(g))];
}

}  // namespace detail

/// A resample with replacement of `v`: element k (k = 0, …, n − 1, in this
/// order) is the element of `v` at an index drawn by uniformR(0, n − 1) from
/// `g`. An empty `v` gives an empty vector and draws nothing. Any element
/// type and any random-access storage give the same elements for the same
/// generator state; the result is always a new vector.
template <random::StatefulGen G, std::ranges::random_access_range R>
  requires std::ranges::sized_range<R>
std::vector<std::remove_cvref_t<std::ranges::range_value_t<R>>> resampleVector(G& g, const R& v) {
  std::vector<std::remove_cvref_t<std::ranges::range_value_t<R>>> out(std::ranges::size(v));
  if (!out.empty()) detail::resample_into(g, v, std::span(out));
  return out;
}

/// The generators of `splitGen`: element 0 refers to the caller's generator
/// itself (which must outlive this list), elements 1 to k − 1 are new
/// generators that the list owns.
class SplitGens {
 public:
  /// The empty list.
  SplitGens() noexcept = default;
  /// The caller's generator followed by `others`.
  SplitGens(Gen& first, std::vector<Gen> others) noexcept
      : m_first(&first), m_others(std::move(others)) {}

  /// The number of generators.
  std::size_t size() const noexcept { return m_first == nullptr ? 0 : 1 + m_others.size(); }
  /// True for the list of a count below 1.
  bool empty() const noexcept { return m_first == nullptr; }
  /// Generator i: the caller's for 0. Throws std::out_of_range past the end.
  TABULON_API Gen& operator[](std::size_t i);
  /// The new generators, 1 to k − 1.
  std::span<Gen> others() noexcept { return m_others; }

 private:
  Gen* m_first = nullptr;
  std::vector<Gen> m_others;
};

/// One generator per worker: for k < 1 the empty list, drawing nothing;
/// otherwise `g` itself, then k − 1 new generators made one after another,
/// each `initialize`d with the next 256 single steps of `g` (the first step
/// becoming seed word 0). `g` advances by 256·(k − 1) steps; the new
/// generators share no state with it.
TABULON_API SplitGens splitGen(std::int64_t k, Gen& g);

/// @}
/// @name Estimators and the jackknife
/// @{

/// The statistic `Tabulon.Sample.mean`.
struct Mean {};
/// The population variance (divisor n).
struct Variance {};
/// The unbiased variance (divisor n − 1).
struct VarianceUnbiased {};
/// The square root of the unbiased variance.
struct StdDev {};
/// A statistic of the caller's. It may be called from several threads at
/// once (by the parallel bootstrap and its intervals), and must not keep the
/// sample it is given beyond the call.
struct Function {
  /// The statistic.
  std::function<double(Sample)> statistic;
};

/// The choice of statistic for the bootstrap and the jackknife. No forms, no
/// equality.
using Estimator = std::variant<Mean, Variance, VarianceUnbiased, StdDev, Function>;

/// The statistic of `e` on `x`. No check of its own: an empty sample has the
/// mean NaN, the variances and the standard deviation are 0 below two
/// elements; a caller's statistic's failure passes through.
TABULON_API double estimate(const Estimator& e, Sample x);

/// Raises "Tabulon.Resampling.<name>: not enough elements in sample", with
/// the caller's place in the source.
[[noreturn]] TABULON_API void notEnoughElementsError(
    std::string_view name, std::source_location where = std::source_location::current());

/// Leave-one-out means, from compensated sums from the left and from the
/// right; linear in n. Empty for an empty sample; one element raises the
/// `jackknifeMean` message.
TABULON_API std::vector<double> jackknifeMean(Sample x);

/// Leave-one-out variances with divisor (n − 1) − c, from the deviations
/// from the whole sample's mean; linear in n. c is not checked: (n − 1) − c
/// = 0 divides by zero in IEEE arithmetic. Empty for an empty sample; one
/// element raises the `jackknifeVariance` message.
TABULON_API std::vector<double> jackknifeVariance_(double c, Sample x);

/// `jackknifeVariance_` with c = 0 (population variances of the n − 1
/// values).
TABULON_API std::vector<double> jackknifeVariance(Sample x);

/// `jackknifeVariance_` with c = 1 (unbiased); one or two elements raise the
/// `jackknifeVariance` message.
TABULON_API std::vector<double> jackknifeVarianceUnb(Sample x);

/// Square roots of `jackknifeVarianceUnb`, with its messages.
TABULON_API std::vector<double> jackknifeStdDev(Sample x);

/// Leave-one-out values of `e`: the dedicated routines above for the four
/// built-in statistics; for a `Function`, n calls of the statistic on the
/// sample without element i, for i = 0, …, n − 1 in this order (none for an
/// empty sample; one element raises the `jackknife` message without calling
/// it).
TABULON_API std::vector<double> jackknife(const Estimator& e, Sample x);

/// @}
/// @name Sequential bootstrap
/// @{

/// For each estimator in list order, n resamples of its own drawn with
/// `resampleVector` from `g` (which is not reset between estimators), the
/// statistic taken on each before the next is drawn; then each estimator's
/// values sorted ascending (NaNs last), and last its value on the whole
/// sample. One record per estimator, in list order. n <= 0 draws nothing and
/// gives empty `resamples`. Runs on the caller's thread.
TABULON_API std::vector<Bootstrap<double>> resampleST(Gen& g, std::span<const Estimator> estimators,
                                                      std::int64_t n, Sample x);

/// @}
/// @name Parallel bootstrap
/// @{

/// For each estimator, in list order: (estimator, its `Bootstrap`). n
/// resamples of x are shared out over W workers, W the process's worker count
/// read once (TABULON_WORKERS from 1 to 2^20, else the CPUs this process
/// may run on; each worker on a thread of its own up to the machine's
/// threads, which more workers share): g is
/// split with `splitGen`(W, g), worker j draws the positions of its
/// contiguous range from its own generator, and every estimator is taken on
/// each resample. Then each estimator's values are sorted ascending (NaNs
/// last) and its `fullSample` is its value on x. The same state of g, x,
/// estimators, n and W give the same result and leave g in the same state,
/// however the workers are scheduled. Throws std::length_error for n < 0 with
/// estimators, before g is touched; a failing statistic stops the workers and
/// reaches the caller.
TABULON_API std::vector<std::pair<Estimator, Bootstrap<double>>> resample(
    Gen& g, std::span<const Estimator> estimators, std::int64_t n, Sample x);

namespace detail {

/// `resample` on exactly `workers` workers (tests and benchmarks). After the
/// length error of `resample`, a count below 1 throws `Error`
/// "Tabulon.Resampling.resample: number of workers must be positive, got w",
/// before g is touched.
TABULON_API std::vector<std::pair<Estimator, Bootstrap<double>>> resampleWith(
    std::int64_t workers, Gen& g, std::span<const Estimator> estimators, std::int64_t n, Sample x);

}  // namespace detail

/// @}

/// @}

}  // namespace tabulon::resampling
