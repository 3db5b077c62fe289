#include "tabulon/test/types.hpp"

#include <array>        // std::array
#include <cstdint>      // std::int64_t
#include <string_view>  // std::string_view

#include "tabulon/json.hpp"

namespace tabulon::test::types {
namespace {

constexpr std::array<std::string_view, 2> result_names = {"Significant", "NotSignificant"};
constexpr std::array<std::string_view, 3> position_names = {"SamplesDiffer", "AGreater",
                                                            "BGreater"};

std::string_view name_of(TestResult r) { return result_names[static_cast<std::size_t>(r)]; }
std::string_view name_of(PositionTest p) { return position_names[static_cast<std::size_t>(p)]; }

}  // namespace

void show_text(std::string& out, TestResult r, int) { out += name_of(r); }

json::Json to_json_value(TestResult r) { return json::Json(name_of(r)); }

json::Result<TestResult> from_json_value(const json::Json& j, std::type_identity<TestResult>) {
  auto i =
      json::variantName(j, "Tabulon.Test.Types.TestResult", {result_names[0], result_names[1]});
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<TestResult>(*i);
}

void write_binary(binary::Writer& w, TestResult r) { w.putBool(r == TestResult::Significant); }

binary::Result<TestResult> read_binary(binary::Reader& in, std::type_identity<TestResult>) {
  auto b = in.getBool();
  if (!b) return std::unexpected(std::move(b.error()));
  return significant(*b);
}

void show_text(std::string& out, PositionTest p, int) { out += name_of(p); }

json::Json to_json_value(PositionTest p) { return json::Json(name_of(p)); }

json::Result<PositionTest> from_json_value(const json::Json& j, std::type_identity<PositionTest>) {
  auto i = json::variantName(j, "Tabulon.Test.Types.PositionTest",
                             {position_names[0], position_names[1], position_names[2]});
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<PositionTest>(*i);
}

void write_binary(binary::Writer& w, PositionTest p) { w.putInt64(static_cast<std::int64_t>(p)); }

binary::Result<PositionTest> read_binary(binary::Reader& in, std::type_identity<PositionTest>) {
  auto code = in.getInt64();
  if (!code) return std::unexpected(std::move(code.error()));
  if (*code < 0 || *code > 2) return std::unexpected(std::string(errInvalidPositionTest));
  return static_cast<PositionTest>(*code);
}

}  // namespace tabulon::test::types
