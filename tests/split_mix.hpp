#pragma once

// A small deterministic generator for statistical checks and probes.

#include <cstdint>  // std::uint32_t, std::uint64_t

namespace tabulon::testing {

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
