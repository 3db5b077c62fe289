#include <cstddef>  // std::size_t
#include <cstdint>  // std::uint8_t
#include <cstdlib>  // std::abort

#include "fuzz_types.hpp"

namespace {

template <class... Ts>
void read_all(tabulon::fuzz::Types<Ts...>, const nlohmann::json& j) {
  (
      [&] {
        const auto r = tabulon::json::fromJson<Ts>(j);
        if (r && !tabulon::json::fromJson<Ts>(tabulon::json::toJson(*r))) std::abort();
      }(),
      ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Parsing is nlohmann's; without exceptions a bad document is "discarded".
  const auto j = nlohmann::json::parse(data, data + size, nullptr, false);
  if (!j.is_discarded()) read_all(tabulon::fuzz::All{}, j);
  return 0;
}
