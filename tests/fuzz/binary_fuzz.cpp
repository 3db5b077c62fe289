#include <cstddef>  // std::size_t
#include <cstdint>  // std::uint8_t
#include <cstdlib>  // std::abort
#include <span>     // std::span

#include "fuzz_types.hpp"

namespace {

template <class... Ts>
void decode_all(tabulon::fuzz::Types<Ts...>, std::span<const std::uint8_t> bytes) {
  (
      [&] {
        const auto r = tabulon::binary::decode<Ts>(bytes);
        if (!r && r.error().consumed > bytes.size()) std::abort();
        // What reads also writes back to bytes that read again.
        if (r && !tabulon::binary::decode<Ts>(tabulon::binary::encode(*r))) std::abort();
      }(),
      ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decode_all(tabulon::fuzz::All{}, std::span<const std::uint8_t>(data, size));
  return 0;
}
