#pragma once

// Generators for tests: one that returns given words and counts the draws,
// and a small deterministic one for statistical checks.

#include <gtest/gtest.h>

#include <cstddef>           // std::size_t
#include <cstdint>           // std::uint32_t, std::uint64_t
#include <initializer_list>  // std::initializer_list
#include <vector>            // std::vector

#include "split_mix.hpp"  // testing::SplitMix64

namespace tabulon::testing {

/// Returns the scripted words in order, one per draw of either width, and
/// counts the draws. A 32-bit draw must meet a word below 2^32. Running out
/// of words fails the test (and yields 0).
class ScriptedGen {
 public:
  ScriptedGen(std::initializer_list<std::uint64_t> words) : m_words(words) {}
  explicit ScriptedGen(std::vector<std::uint64_t> words) : m_words(std::move(words)) {}

  std::uint32_t uniformWord32() {
    ++m_draws32;
    const std::uint64_t w = next();
    if (w > UINT32_MAX) ADD_FAILURE() << "32-bit draw met the 64-bit word " << w;
    return static_cast<std::uint32_t>(w);
  }

  std::uint64_t uniformWord64() {
    ++m_draws64;
    return next();
  }

  std::size_t draws32() const { return m_draws32; }
  std::size_t draws64() const { return m_draws64; }
  std::size_t remaining() const { return m_words.size() - m_pos; }

 private:
  std::uint64_t next() {
    if (m_pos == m_words.size()) {
      ADD_FAILURE() << "scripted generator ran out of words";
      return 0;
    }
    return m_words[m_pos++];
  }

  std::vector<std::uint64_t> m_words;
  std::size_t m_pos = 0;
  std::size_t m_draws32 = 0;
  std::size_t m_draws64 = 0;
};

}  // namespace tabulon::testing
