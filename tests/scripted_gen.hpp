#pragma once

// Generators for tests: one that returns given words and counts the draws,
// and a small deterministic one for statistical checks.

#include <gtest/gtest.h>

#include <cstddef>           // std::size_t
#include <cstdint>           // std::uint32_t, std::uint64_t
#include <initializer_list>  // std::initializer_list
#include <vector>            // std::vector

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

/// SplitMix64: a fixed-seed source of well-mixed words for statistical tests.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : m_state(seed) {}

  std::uint64_t uniformWord64() {
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  std::uint32_t uniformWord32() { return static_cast<std::uint32_t>(uniformWord64() >> 32); }

 private:
  std::uint64_t m_state;
};

}  // namespace tabulon::testing
