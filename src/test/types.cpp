/*
 * Converts the two test enums to and from text, JSON and binary, and implements a counted handle
 * to a task that runs on first use. Text and JSON share the name tables below, while binary has
 * its own codes, and a failed read is passed on as an error. Copies of a SharedTask point at one
 * State, which holds the count, the task and any exception it threw.
 */
#include "tabulon/test/types.hpp"

#include <array>        // std::array
#include <atomic>       // std::atomic
#include <cstdint>      // std::int64_t
#include <exception>    // std::exception_ptr, std::current_exception, std::rethrow_exception
#include <memory>       // std::unique_ptr
#include <mutex>        // std::once_flag, std::call_once
#include <string_view>  // std::string_view
#include <utility>      // std::exchange

#include "tabulon/json.hpp"

namespace tabulon::test::types {
namespace {

// Order matters: name_of indexes by enumerator value, and the JSON readers cast an index straight
// back to the enum.
constexpr std::array<std::string_view, 2> result_names = {"Significant", "NotSignificant"};
constexpr std::array<std::string_view, 3> position_names = {"SamplesDiffer", "AGreater",
                                                            "BGreater"};

std::string_view name_of(TestResult r) { return result_names[static_cast<std::size_t>(r)]; }
std::string_view name_of(PositionTest p) { return position_names[static_cast<std::size_t>(p)]; }

}  // namespace

void show_text(std::string& out, TestResult r, int) { out += name_of(r); }

std::string_view to_json_value(TestResult r) { return name_of(r); }

template <class J>
json::Result<TestResult> from_json_value(const J& j, std::type_identity<TestResult>) {
  auto i =
      json::variantName(j, "Tabulon.Test.Types.TestResult", {result_names[0], result_names[1]});
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<TestResult>(*i);
}
// The visibility is given here too: an instantiation on a hidden type
// (nlohmann's) would otherwise stay hidden.
template TABULON_API json::Result<TestResult> from_json_value(const json::Json&,
                                                              std::type_identity<TestResult>);

// Significant comes first in result_names yet is written as true, so this bool is not the
// enumerator's number and must not be cast back to one.
void write_binary(binary::Writer& w, TestResult r) { w.putBool(r == TestResult::Significant); }

binary::Result<TestResult> read_binary(binary::Reader& in, std::type_identity<TestResult>) {
  auto b = in.getBool();
  if (!b) return std::unexpected(std::move(b.error()));
  return significant(*b);
}

void show_text(std::string& out, PositionTest p, int) { out += name_of(p); }

std::string_view to_json_value(PositionTest p) { return name_of(p); }

template <class J>
json::Result<PositionTest> from_json_value(const J& j, std::type_identity<PositionTest>) {
  auto i = json::variantName(j, "Tabulon.Test.Types.PositionTest",
                             {position_names[0], position_names[1], position_names[2]});
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<PositionTest>(*i);
}
template TABULON_API json::Result<PositionTest> from_json_value(const json::Json&,
                                                                std::type_identity<PositionTest>);

void write_binary(binary::Writer& w, PositionTest p) { w.putInt64(static_cast<std::int64_t>(p)); }

binary::Result<PositionTest> read_binary(binary::Reader& in, std::type_identity<PositionTest>) {
  auto code = in.getInt64();
  if (!code) return std::unexpected(std::move(code.error()));
  // Checked before the cast: a code such as 3 would make an enum value that sends name_of past the
  // end of position_names.
  if (*code < 0 || *code > 2) return std::unexpected(std::string(errInvalidPositionTest));
  return static_cast<PositionTest>(*code);
}

namespace detail {

struct SharedTask::State {
  explicit State(std::unique_ptr<Task> t) : task(std::move(t)) {}
  // Starts at 1 for the handle that creates the State; whoever takes it to 0 deletes.
  std::atomic<std::size_t> handles{1};
  std::once_flag once;
  std::unique_ptr<Task> task;
  std::exception_ptr failure;
};

SharedTask::SharedTask(Task* task) {
  // Owned before the allocation, so the task is freed if new State throws.
  std::unique_ptr<Task> owned(task);
  m_state = new State(std::move(owned));
}

SharedTask::SharedTask(const SharedTask& other) noexcept : m_state(other.m_state) {
  // Relaxed is enough: the source handle already keeps the count above zero.
  m_state->handles.fetch_add(1, std::memory_order_relaxed);
}

SharedTask& SharedTask::operator=(const SharedTask& other) noexcept {
  // The new State is taken before the old one is dropped, so self-assignment goes 1, 2, 1 and
  // deletes nothing.
  other.m_state->handles.fetch_add(1, std::memory_order_relaxed);
  State* old = std::exchange(m_state, other.m_state);
  if (old->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) delete old;
  return *this;
}

SharedTask::~SharedTask() {
  if (m_state->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_state;
}

SharedTask::Task& SharedTask::get() const {
  State& s = *m_state;
  std::call_once(s.once, [&s] {
    // An exception leaving call_once would keep the flag unset, and the next get would run the
    // task again. Caught and stored, it is rethrown to every caller instead.
    try {
      s.task->run();
    } catch (...) {
      s.failure = std::current_exception();
    }
  });
  if (s.failure) std::rethrow_exception(s.failure);
  return *s.task;
}

}  // namespace detail

}  // namespace tabulon::test::types
