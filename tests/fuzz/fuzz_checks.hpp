#pragma once

// What every reader must do with any input, one check per form: answer with
// a value or a failure (never throw, never claim more input than it was
// given), and what it reads writes back to a form that reads again. The fuzz
// targets abort when a check fails; the bad-input test replays the corpus
// through the same checks.

#include <cstddef>      // std::size_t
#include <cstdint>      // std::uint8_t
#include <cstdio>       // std::fprintf
#include <cstdlib>      // std::abort
#include <exception>    // std::exception
#include <span>         // std::span
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <typeinfo>     // typeid

#include "fuzz_types.hpp"

namespace tabulon::fuzz {

namespace check_detail {

// Runs one reader; a failed property or an escaped exception becomes the
// returned text, prefixed by the type read.
template <class T, class F>
void one(std::string& broken, F f) {
  if (!broken.empty()) return;
  try {
    broken = f();
  } catch (const std::exception& e) {
    broken = std::string("threw: ") + e.what();
  } catch (...) {
    broken = "threw a non-standard exception";
  }
  if (!broken.empty()) broken = std::string(typeid(T).name()) + ": " + broken;
}

template <class... Ts>
std::string binary_all(Types<Ts...>, std::span<const std::uint8_t> bytes) {
  std::string broken;
  (one<Ts>(broken,
           [&]() -> std::string {
             const auto r = binary::decode<Ts>(bytes);
             if (!r && r.error().consumed > bytes.size()) return "failure consumed past the end";
             if (r && !binary::decode<Ts>(binary::encode(*r))) return "encoding does not decode";
             return {};
           }),
   ...);
  return broken;
}

template <class... Ts>
std::string json_all(Types<Ts...>, const nlohmann::json& j) {
  std::string broken;
  (one<Ts>(broken,
           [&]() -> std::string {
             const auto r = json::fromJson<Ts>(j);
             if (r && !json::fromJson<Ts>(json::toJson(*r))) return "JSON written does not read";
             return {};
           }),
   ...);
  return broken;
}

template <class... Ts>
std::string text_all(Types<Ts...>, std::string_view t) {
  std::string broken;
  (one<Ts>(broken,
           [&]() -> std::string {
             const auto r = text::read<Ts>(t);
             if (r && !text::read<Ts>(text::show(*r, 11))) return "text shown does not read";
             for (int prec : {0, 11}) {
               const auto p = text::readPrefix<Ts>(t, prec);
               // What is left is a tail of the input.
               if (p && (p->second.size() > t.size() ||
                         p->second.data() != t.data() + (t.size() - p->second.size()))) {
                 return "prefix reader left a rest outside the input";
               }
             }
             return {};
           }),
   ...);
  return broken;
}

}  // namespace check_detail

/// Feeds bytes to every binary reader; empty when all answered soundly,
/// otherwise what went wrong.
inline std::string check_binary(std::span<const std::uint8_t> bytes) {
  return check_detail::binary_all(All{}, bytes);
}

/// Parses bytes as a JSON document and feeds it to every JSON reader (a
/// document that does not parse is nlohmann's to reject, and passes).
inline std::string check_json(std::span<const std::uint8_t> bytes) {
  // Without exceptions a bad document comes back "discarded".
  const auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) return {};
  return check_detail::json_all(All{}, j);
}

/// Feeds bytes as text to every text reader, whole and as a prefix.
inline std::string check_text(std::span<const std::uint8_t> bytes) {
  return check_detail::text_all(
      Text{}, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

/// Ends a fuzz target's run with the broken property, so that libFuzzer
/// keeps the input as a crash.
inline void abort_if_broken(const std::string& broken) {
  if (broken.empty()) return;
  std::fprintf(stderr, "%s\n", broken.c_str());
  std::abort();
}

}  // namespace tabulon::fuzz
