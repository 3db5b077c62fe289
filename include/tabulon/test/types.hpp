#pragma once

// The vocabulary every hypothesis test shares: the outcome `Test` (p-value,
// statistic, null distribution), the verdict `TestResult` and the alternative
// `PositionTest`, with their JSON, binary and (written only) text forms.
//
// A `Test` may carry its distribution deferred: it is built on the first read
// of `testDistribution`, once, and shared by every copy and every thread; a
// failure while building it is raised at that read (and at every later one),
// never when the record is built or when its numbers are read.

#include <compare>      // std::weak_ordering
#include <concepts>     // std::equality_comparable, std::totally_ordered
#include <cstddef>      // std::size_t
#include <optional>     // std::optional
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <type_traits>  // std::type_identity, std::invoke_result_t, std::remove_cvref_t
#include <utility>      // std::move, std::in_place_t
#include <variant>      // std::variant, std::monostate, std::get_if

#include "tabulon/binary.hpp"
#include "tabulon/detail/invoke.hpp"
#include "tabulon/export.hpp"
#include "tabulon/forms.hpp"
#include "tabulon/json_failure.hpp"
#include "tabulon/text.hpp"
#include "tabulon/types.hpp"

namespace tabulon::test::types {

/// @addtogroup tests
/// @{

/// The distribution of a test that names none: text "()", JSON [], no bytes.
using Unit = std::monostate;

/// The verdict of a test decided at a caller's threshold. Ordered by
/// declaration: `Significant` < `NotSignificant`.
enum class TestResult {
  Significant,    ///< the null hypothesis is rejected at the level asked for
  NotSignificant  ///< it is not rejected
};

/// The alternative hypothesis of a two-sample test. Ordered by declaration.
enum class PositionTest {
  SamplesDiffer,  ///< two-sided: the samples differ
  AGreater,       ///< one-sided: the first sample is greater
  BGreater        ///< one-sided: the second sample is greater
};

namespace detail {

/// A computation that runs once for all the copies of the handle that share
/// it, and for all threads. The reference count, the once-flag and a kept
/// failure live in the library, so that this header needs neither <memory>
/// nor <mutex>.
class TABULON_API SharedTask {
 public:
  /// A computation that keeps its own result.
  class Task {
   public:
    virtual ~Task() = default;
    /// Computes and keeps the result; what it throws is raised again at
    /// every `SharedTask::get`.
    virtual void run() = 0;
  };

  /// Takes ownership of `task` (also when this throws).
  explicit SharedTask(Task* task);
  /// Another handle on the same task.
  SharedTask(const SharedTask& other) noexcept;
  /// Shares `other`'s task, letting go of this one's.
  SharedTask& operator=(const SharedTask& other) noexcept;
  /// Lets go of the task; the last handle deletes it.
  ~SharedTask();

  /// The task once it has run (it runs at the first call); raises its failure.
  Task& get() const;

 private:
  struct State;
  State* m_state;
};

/// A task whose result is a D.
template <class D>
class ValueTask : public SharedTask::Task {
 public:
  /// The result; only after a successful run.
  const D& value() const { return *m_value; }

 protected:
  /// Set by `run`.
  std::optional<D> m_value;
};

/// The task of calling `make` once.
template <class D, class F>
class CallTask final : public ValueTask<D> {
 public:
  /// The task of calling `make`.
  explicit CallTask(F make) : m_make(std::move(make)) {}

  /// Calls `make`, then drops what it held on to, whether it returned or threw.
  void run() override {
    struct Drop {
      std::optional<F>& make;
      ~Drop() { make.reset(); }
    } drop{m_make};
    this->m_value.emplace((*m_make)());
  }

 private:
  std::optional<F> m_make;
};

/// A value held in place, or one computed on first use and shared by copies.
template <class D>
class Deferred {
 public:
  /// The value itself.
  explicit Deferred(D value) : m_state(std::move(value)) {}

  /// The value `make()` will give at the first `get`.
  template <class F>
  explicit Deferred(std::in_place_t, F make)
      : m_state(std::in_place_type<SharedTask>, new CallTask<D, F>(std::move(make))) {}

  /// The value; the first call computes a deferred one, once for all copies
  /// and threads. A failure of the computation is raised again at every call.
  const D& get() const {
    if (const D* d = std::get_if<D>(&m_state)) return *d;
    return static_cast<const ValueTask<D>&>(std::get<SharedTask>(m_state).get()).value();
  }

 private:
  std::variant<D, SharedTask> m_state;
};

}  // namespace detail

/// The outcome of a hypothesis test that reports a p-value: the p-value, the
/// test statistic, and the statistic's distribution D under the null
/// hypothesis (`Unit` when the test names none). The record checks nothing;
/// its p-value is in [0, 1] because a `PValue` is.
template <class D>
class Test {
 public:
  /// The distribution type.
  using distribution_type = D;

  /// The record of the three fields.
  Test(tabulon::types::PValue<double> testSignificance, double testStatistics, D testDistribution)
      : m_testSignificance(testSignificance),
        m_testStatistics(testStatistics),
        m_testDistribution(std::move(testDistribution)) {}

  /// The record whose distribution `make()` computes on its first read; a
  /// failure of `make` is raised at that read, not here.
  template <class F>
    requires std::is_invocable_r_v<D, F&>
  static Test deferred(tabulon::types::PValue<double> testSignificance, double testStatistics,
                       F make) {
    return Test(testSignificance, testStatistics,
                detail::Deferred<D>(std::in_place, std::move(make)));
  }

  /// The p-value.
  const tabulon::types::PValue<double>& testSignificance() const noexcept {
    return m_testSignificance;
  }
  /// The statistic (never checked: may be NaN or infinite).
  double testStatistics() const noexcept { return m_testStatistics; }
  /// The null distribution; computes a deferred one, or raises its failure.
  const D& testDistribution() const { return m_testDistribution.get(); }

  /// Field by field with IEEE comparison of the numbers (a NaN statistic is
  /// not equal to itself); the distributions are read only when both numbers
  /// are equal.
  friend bool operator==(const Test& x, const Test& y)
    requires std::equality_comparable<D>
  {
    if (x.m_testSignificance.pValue() != y.m_testSignificance.pValue()) return false;
    if (x.m_testStatistics != y.m_testStatistics) return false;
    return x.testDistribution() == y.testDistribution();
  }

  /// Lexicographic in field order. At a number, less is less, equal goes on,
  /// anything else (greater, or NaN on either side) is false.
  friend bool operator<(const Test& x, const Test& y)
    requires std::totally_ordered<D>
  {
    const double px = x.m_testSignificance.pValue();
    const double py = y.m_testSignificance.pValue();
    if (px < py) return true;
    if (!(px == py)) return false;
    if (x.m_testStatistics < y.m_testStatistics) return true;
    if (!(x.m_testStatistics == y.m_testStatistics)) return false;
    return x.testDistribution() < y.testDistribution();
  }
  /// y < x.
  friend bool operator>(const Test& x, const Test& y)
    requires std::totally_ordered<D>
  {
    return y < x;
  }
  /// Not y < x.
  friend bool operator<=(const Test& x, const Test& y)
    requires std::totally_ordered<D>
  {
    return !(y < x);
  }
  /// Not x < y.
  friend bool operator>=(const Test& x, const Test& y)
    requires std::totally_ordered<D>
  {
    return !(x < y);
  }

  /// The three-way compare: at each field in order, less is less, equal goes
  /// on, and anything else is greater (so a record with a NaN statistic
  /// compares greater than itself).
  // Constrained exactly as the operators above: a stronger constraint here
  // would make the rewritten forms win over them.
  friend std::weak_ordering operator<=>(const Test& x, const Test& y)
    requires std::totally_ordered<D>
  {
    const auto step = [](const auto& a, const auto& b) {
      if (a < b) return std::weak_ordering::less;
      if (a == b) return std::weak_ordering::equivalent;
      return std::weak_ordering::greater;
    };
    const auto p = step(x.m_testSignificance.pValue(), y.m_testSignificance.pValue());
    if (p != 0) return p;
    const auto s = step(x.m_testStatistics, y.m_testStatistics);
    if (s != 0) return s;
    return step(x.testDistribution(), y.testDistribution());
  }

 private:
  Test(tabulon::types::PValue<double> p, double s, detail::Deferred<D> d)
      : m_testSignificance(p), m_testStatistics(s), m_testDistribution(std::move(d)) {}

  tabulon::types::PValue<double> m_testSignificance;
  double m_testStatistics;
  detail::Deferred<D> m_testDistribution;
};

/// x when y < x, otherwise y.
template <class D>
  requires std::totally_ordered<D>
Test<D> max(const Test<D>& x, const Test<D>& y) {
  return y < x ? x : y;
}

/// y when y < x, otherwise x.
template <class D>
  requires std::totally_ordered<D>
Test<D> min(const Test<D>& x, const Test<D>& y) {
  return y < x ? y : x;
}

/// `Significant` for true, `NotSignificant` for false.
constexpr TestResult significant(bool b) noexcept {
  return b ? TestResult::Significant : TestResult::NotSignificant;
}

/// `Significant` when the threshold is at least the test's p-value (equal
/// values are significant); a NaN on either side is `NotSignificant`. Reads
/// neither the statistic nor the distribution.
template <class D>
TestResult isSignificant(const tabulon::types::PValue<double>& threshold, const Test<D>& t) {
  return significant(threshold.pValue() >= t.testSignificance().pValue());
}

/// The same numbers with the distribution f(testDistribution(t)), computed
/// on its first read (a failure of f, or of t's own distribution, is raised
/// there).
template <class D, class F>
auto fmap(F f, const Test<D>& t) -> Test<std::remove_cvref_t<std::invoke_result_t<F&, const D&>>> {
  using E = std::remove_cvref_t<std::invoke_result_t<F&, const D&>>;
  return Test<E>::deferred(t.testSignificance(), t.testStatistics(),
                           [f = std::move(f), t]() mutable -> E {
                             return tabulon::detail::invoke(f, t.testDistribution());
                           });
}

/// The same numbers with the distribution d; t's distribution is not read,
/// so a record whose distribution would fail to build can take a new one.
template <class E, class D>
Test<E> replaceDistribution(E d, const Test<D>& t) {
  return Test<E>(t.testSignificance(), t.testStatistics(), std::move(d));
}

// ---------------------------------------------------------------------------
// External forms. `Test` is a record: JSON {"testSignificance", "testStatistics",
// "testDistribution"}, binary the three fields in order (the p-value checked
// as soon as it is read), text "Test {testSignificance = mkPValue 5.0e-2,
// ...}" with no reader. `TestResult` and `PositionTest` are their variant
// names in JSON and text; in binary a boolean (true: Significant) and a
// 64-bit code 0, 1, 2.

/// "Invalid PositionTest": a binary code other than 0, 1, 2.
inline constexpr std::string_view errInvalidPositionTest = "Invalid PositionTest";

/// @name Forms of TestResult
/// @{

/// The variant's name, at every precedence.
TABULON_API void show_text(std::string& out, TestResult r, int prec);
/// The variant's name, which `json::toJson` writes as a JSON string.
TABULON_API std::string_view to_json_value(TestResult r);
/// The string "Significant" or "NotSignificant", byte for byte. `J` is
/// `json::Json`, the one type the library instantiates it for.
template <class J>
TABULON_API json::Result<TestResult> from_json_value(const J& j, std::type_identity<TestResult>);
/// One boolean: true for `Significant`.
TABULON_API void write_binary(binary::Writer& w, TestResult r);
/// One boolean.
TABULON_API binary::Result<TestResult> read_binary(binary::Reader& in,
                                                   std::type_identity<TestResult>);
/// One byte.
constexpr std::size_t binary_min_size(std::type_identity<TestResult>) { return 1; }
/// @}

/// @name Forms of PositionTest
/// @{

/// The variant's name, at every precedence.
TABULON_API void show_text(std::string& out, PositionTest p, int prec);
/// The variant's name, which `json::toJson` writes as a JSON string.
TABULON_API std::string_view to_json_value(PositionTest p);
/// "SamplesDiffer", "AGreater" or "BGreater", byte for byte. `J` is
/// `json::Json`, the one type the library instantiates it for.
template <class J>
TABULON_API json::Result<PositionTest> from_json_value(const J& j,
                                                       std::type_identity<PositionTest>);
/// The code 0, 1 or 2 as a 64-bit integer.
TABULON_API void write_binary(binary::Writer& w, PositionTest p);
/// A 64-bit code; other than 0, 1, 2 fails with `errInvalidPositionTest`.
TABULON_API binary::Result<PositionTest> read_binary(binary::Reader& in,
                                                     std::type_identity<PositionTest>);
/// Eight bytes.
constexpr std::size_t binary_min_size(std::type_identity<PositionTest>) { return 8; }
/// @}

namespace detail {

template <class D>
constexpr auto test_forms() {
  using T = Test<D>;
  return forms::record<T>(
      "Tabulon.Test.Types", "Test",
      [](tabulon::types::PValue<double> p, double s, D d) { return T(p, s, std::move(d)); },
      forms::field("testSignificance", &T::testSignificance),
      forms::field("testStatistics", &T::testStatistics),
      forms::field("testDistribution", &T::testDistribution));
}

}  // namespace detail

/// @name Forms of Test
/// @{

/// "Test {testSignificance = ..., testStatistics = ..., testDistribution =
/// ...}", in parentheses at precedence 11 or more.
template <class D>
void show_text(std::string& out, const Test<D>& t, int prec) {
  detail::test_forms<D>().show_text(out, t, prec);
}
/// JSON: an object of the three fields, read by the generic record reader
/// (keys in any order, others ignored; the p-value range-checked), from the
/// record's forms description through tabulon/json.hpp.
template <class D>
constexpr auto tabulon_forms(std::type_identity<Test<D>>) {
  return detail::test_forms<D>();
}
/// p-value, statistic, distribution.
template <class D>
void write_binary(binary::Writer& w, const Test<D>& t) {
  detail::test_forms<D>().write_binary(w, t);
}
/// Fails with the p-value message right after reading a p-value outside
/// [0, 1], reading nothing more.
template <class D>
binary::Result<Test<D>> read_binary(binary::Reader& in, std::type_identity<Test<D>>) {
  return detail::test_forms<D>().read_binary(in);
}
/// Two doubles and the distribution's least size.
template <class D>
constexpr std::size_t binary_min_size(std::type_identity<Test<D>>) {
  return detail::test_forms<D>().binary_min_size();
}
/// @}

/// @}

}  // namespace tabulon::test::types
