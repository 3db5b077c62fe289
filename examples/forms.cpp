// The three external forms of a record: text, JSON and binary, written and
// read back.
#include <cstdio>

#include "tabulon/binary.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"

int main() {
  namespace normal = tabulon::distribution::normal;
  using Normal = normal::NormalDistribution;
  const auto d = normal::normalDistr(-1.5, 0.5);

  const std::string text = tabulon::text::show(d);
  std::printf("text    %s\n", text.c_str());
  std::printf("read    %s\n", tabulon::text::read<Normal>(text) == d ? "same" : "differs");

  const auto j = tabulon::json::toJson(d);
  std::printf("json    %s\n", j.dump().c_str());
  std::printf("read    %s\n", tabulon::json::fromJson<Normal>(j) == d ? "same" : "differs");

  const auto bytes = tabulon::binary::encode(d);
  std::printf("binary  %zu bytes\n", bytes.size());
  std::printf("read    %s\n", tabulon::binary::decode<Normal>(bytes) == d ? "same" : "differs");

  // Readers answer bad input with a failure, never an exception.
  const auto bad = tabulon::json::fromJson<Normal>(tabulon::json::Json::parse(R"({"mean": 0})"));
  std::printf("bad     %s\n", bad ? "read" : bad.error().what().c_str());
}
