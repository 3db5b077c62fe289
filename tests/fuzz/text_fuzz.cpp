/*
 * Reads the fuzzer's bytes as text with the reader of each listed type, and aborts when a value
 * that was read does not read back from its own shown form.
 */
#include <cstddef>      // std::size_t
#include <cstdint>      // std::uint8_t
#include <cstdlib>      // std::abort
#include <string_view>  // std::string_view

#include "fuzz_types.hpp"

namespace {

template <class... Ts>
void read_all(tabulon::fuzz::Types<Ts...>, std::string_view text) {
  (
      [&] {
        const auto r = tabulon::text::read<Ts>(text);
        if (r && !tabulon::text::read<Ts>(tabulon::text::show(*r, 11))) std::abort();
        // The results are dropped; only a crash counts here.
        for (int prec : {0, 11}) (void)tabulon::text::readPrefix<Ts>(text, prec);
      }(),
      ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_all(tabulon::fuzz::Text{},
           std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
