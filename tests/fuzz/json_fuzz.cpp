/*
 * Feeds each libFuzzer input to check_json and aborts when a property breaks.
 */
#include <cstddef>  // std::size_t
#include <cstdint>  // std::uint8_t

#include "fuzz_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tabulon::fuzz::abort_if_broken(tabulon::fuzz::check_json({data, size}));
  return 0;
}
