#include "tabulon/test/wilcoxon_t.hpp"

#include <gmp.h>

#include <algorithm>  // std::min
#include <cmath>      // std::pow, std::sqrt, std::erfc, std::floor, std::nearbyint
#include <limits>     // std::numeric_limits
#include <stdexcept>  // std::length_error, std::out_of_range

#include "detail/constants.hpp"
#include "detail/gmp_round.hpp"
#include "tabulon/detail/convert.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/error.hpp"

namespace tabulon::test::wilcoxon_t {

namespace {

using tabulon::types::mkPValue;
using tabulon::types::PValue;
using types::PositionTest;
using types::TestResult;
__extension__ typedef unsigned __int128 u128;

constexpr std::int64_t last_exact = 99;

// (1 + x)(1 + x²)…(1 + x^r) in one flat array of fixed-width words. The
// coefficients read the same both ways, so only entries 0 … M/2 are held
// (M = r(r + 1)/2), entry k at words[k·width …]. The last running sum is 2^r,
// so r + 1 bits are enough for every coefficient and every running sum.
struct Table {
  std::size_t width = 0;
  std::size_t entries = 0;  // M + 1
  std::vector<mp_limb_t> words;

  const mp_limb_t* at(std::size_t k) const {
    const std::size_t last = entries - 1;
    return words.data() + (k <= last - k ? k : last - k) * width;
  }
};

Table build_table(std::int64_t r, const char* nonpositive) {
  if (r < 1) raise(nonpositive);
  const u128 entries = 1 + static_cast<u128>(r) * (static_cast<u128>(r) + 1) / 2;
  const u128 width = static_cast<u128>(r) / 64 + 1;
  const u128 words = ((entries - 1) / 2 + 1) * width;  // r < 2^63: no overflow in 128 bits
  if (words > std::vector<mp_limb_t>().max_size()) {
    throw std::length_error("Tabulon.Test.WilcoxonT.coefficients: table too large");
  }
  Table t;
  t.width = static_cast<std::size_t>(width);
  t.entries = static_cast<std::size_t>(entries);
  t.words.assign(static_cast<std::size_t>(words), 0);
  t.words[0] = 1;
  // Multiplying by (1 + x^j) in place: entry k gains entry k − j, walking k
  // down so that every entry below k still holds the previous table. An
  // entry past the held half of the previous table is read at its mirror
  // image (0 beyond its end). After step j every count is below 2^(j+1), so
  // only the low j/64 + 1 words can change.
  std::size_t top = 0;
  mp_limb_t* base = t.words.data();
  const auto slot = [&](std::size_t k) { return base + k * t.width; };
  for (std::size_t j = 1; j <= static_cast<std::size_t>(r); ++j) {
    const std::size_t old_top = top;
    top += j;
    const auto used = static_cast<mp_size_t>(j / 64 + 1);
    for (std::size_t k = top / 2; k >= j || k > old_top / 2; --k) {
      mp_limb_t* dst = slot(k);
      if (k < j) {
        // Unchanged, but newly inside the held half: fetch its mirror image.
        if (k <= old_top) mpn_copyi(dst, slot(old_top - k), used);
        continue;
      }
      const mp_limb_t* shifted = slot(k - j);
      if (k > old_top) {
        mpn_copyi(dst, shifted, used);
      } else if (k <= old_top - k) {
        mpn_add_n(dst, dst, shifted, used);
      } else {
        mpn_add_n(dst, slot(old_top - k), shifted, used);
      }
    }
  }
  return t;
}

}  // namespace

std::string Coefficient::toString() const {
  if (m_words.empty()) return "0";
  const auto n = static_cast<mp_size_t>(m_words.size());
  std::vector<mp_limb_t> scratch(m_words.begin(), m_words.end());
  std::string digits(mpn_sizeinbase(scratch.data(), n, 10) + 1, '\0');
  auto* out = reinterpret_cast<unsigned char*>(digits.data());
  const std::size_t len = mpn_get_str(out, 10, scratch.data(), n);
  digits.resize(len);
  for (char& c : digits) c = static_cast<char>('0' + c);
  return digits;
}

double Coefficient::toDouble() const noexcept {
  static_assert(sizeof(mp_limb_t) == sizeof(std::uint64_t));
  return tabulon::detail::to_nearest_double(reinterpret_cast<const mp_limb_t*>(m_words.data()),
                                            static_cast<mp_size_t>(m_words.size()));
}

SignedRank wilcoxonMatchedPairSignedRank(std::span<const std::pair<double, double>> pairs) {
  return detail::signed_rank<double>(pairs);
}

SignedRank wilcoxonMatchedPairSignedRank(
    std::span<const std::pair<std::int64_t, std::int64_t>> pairs) {
  return detail::signed_rank<std::int64_t>(pairs);
}

std::vector<Coefficient> coefficients(std::int64_t r) {
  const Table t = build_table(r, "Tabulon.Test.WilcoxonT.coefficients: nonpositive sample size");
  std::vector<Coefficient> out;
  out.reserve(t.entries);
  for (std::size_t k = 0; k < t.entries; ++k) {
    out.emplace_back(std::vector<std::uint64_t>(t.at(k), t.at(k) + t.width));
  }
  return out;
}

std::vector<double> summedCoefficients(std::int64_t n) {
  if (n >= 1024)
    raise("Tabulon.Test.WilcoxonT.summedCoefficients: sample is too large (see bug #18)");
  const Table t =
      build_table(n, "Tabulon.Test.WilcoxonT.summedCoefficients: nonpositive sample size");
  const auto width = static_cast<mp_size_t>(t.width);
  std::vector<mp_limb_t> sum(t.width, 0);
  std::vector<double> out(t.entries);
  for (std::size_t k = 0; k < t.entries; ++k) {
    mpn_add_n(sum.data(), sum.data(), t.at(k), width);
    out[k] = tabulon::detail::to_nearest_double(sum.data(), width);
  }
  return out;
}

namespace {

// n(n + 1)/2, the largest rank sum, exactly: it passes the int64 range from
// n = 2^32 on.
u128 largest_sum(std::int64_t n) { return static_cast<u128>(n) * (static_cast<u128>(n) + 1) / 2; }

// A critical value beyond the int64 range has no answer to give.
[[noreturn]] void critical_value_too_large() {
  throw std::length_error(
      "Tabulon.Test.WilcoxonT.wilcoxonMatchedPairCriticalValue: sample size too large");
}

struct Normal {
  double mu;
  double sigma;
};

Normal normal_of(std::int64_t n) {
  const auto x = static_cast<double>(n);
  return {x * (x + 1.0) / 4.0, std::sqrt(x * (x + 1.0) * (2.0 * x + 1.0) / 24.0)};
}

}  // namespace

PValue<double> wilcoxonMatchedPairSignificance(std::int64_t n, double t) {
  double p;
  if (n <= last_exact) {
    if (n <= 0) raise("Tabulon.Test.WilcoxonT.summedCoefficients: nonpositive sample size");
    // Checked on the double itself: ⌊t⌋ must index the running sums 0 … M.
    const double entries = static_cast<double>(largest_sum(n)) + 1.0;
    if (!(t >= 0.0 && t < entries)) {
      throw std::out_of_range(
          "Tabulon.Test.WilcoxonT.wilcoxonMatchedPairSignificance: statistic outside the "
          "range of the exact distribution");
    }
    const std::vector<double> s = summedCoefficients(n);
    p = s[static_cast<std::size_t>(std::floor(t))] / std::pow(2.0, static_cast<double>(n));
  } else {
    const Normal d = normal_of(n);
    p = std::erfc((d.mu - t) / (d.sigma * tabulon::detail::constants::sqrt_2)) / 2.0;
  }
  return mkPValue(p);
}

std::optional<std::int64_t> wilcoxonMatchedPairCriticalValue(std::int64_t n, PValue<double> p) {
  const double level = p.pValue();
  if (n <= last_exact) {
    const std::vector<double> s = summedCoefficients(n);
    const double m = std::pow(2.0, static_cast<double>(n)) * level;
    std::size_t k = 0;
    while (k < s.size() && !(s[k] > m)) ++k;
    // No running sum above m means p = 1: every value, the largest included,
    // has P(W ≤ c) ≤ 1.
    if (k == s.size()) return static_cast<std::int64_t>(largest_sum(n));
    if (k == 0) return std::nullopt;
    return static_cast<std::int64_t>(k - 1);
  }
  // The quantile at 1 is +∞, which has no integer; the largest sum is the
  // critical value there, as on the exact branch.
  if (level == 1.0) {
    const u128 all = largest_sum(n);
    if (all > static_cast<u128>(std::numeric_limits<std::int64_t>::max())) {
      critical_value_too_large();
    }
    return static_cast<std::int64_t>(all);
  }
  const Normal d = normal_of(n);
  const double q = distribution::normal::normalDistr(d.mu, d.sigma).quantile(level);
  if (q < 0.0) return std::nullopt;
  const double c = std::nearbyint(q);
  // 2^63 is the first double past the int64 range (from n ≈ 6.07e9 at 0.05).
  if (!(c < 9223372036854775808.0)) critical_value_too_large();
  return tabulon::detail::truncate_to_int64(c);
}

std::optional<TestResult> wilcoxonMatchedPairSignificant(PositionTest test, PValue<double> p,
                                                         const SignedRank& ranks) {
  const auto& [n, plus, minus] = ranks;
  double t = 0.0;
  PValue<double> level = p;
  switch (test) {
    case PositionTest::SamplesDiffer:
      t = std::min(std::fabs(plus), std::fabs(minus));
      level = mkPValue(p.pValue() / 2.0);
      break;
    case PositionTest::AGreater:
      t = std::fabs(minus);
      break;
    case PositionTest::BGreater:
      t = std::fabs(plus);
      break;
  }
  const auto c = wilcoxonMatchedPairCriticalValue(n, level);
  if (!c) return std::nullopt;
  return t <= static_cast<double>(*c) ? TestResult::Significant : TestResult::NotSignificant;
}

WilcoxonTest detail::test_of(PositionTest test, const SignedRank& ranks) {
  const auto& [n, plus, minus] = ranks;
  const double a = std::fabs(plus);
  const double b = std::fabs(minus);
  double t = 0.0;
  double p = 0.0;
  switch (test) {
    case PositionTest::SamplesDiffer:
      t = b <= a ? b : a;
      p = 2.0 * wilcoxonMatchedPairSignificance(n, t).pValue();
      if (p >= 1.0) p = 1.0;
      break;
    case PositionTest::AGreater:
      t = b;
      p = wilcoxonMatchedPairSignificance(n, t).pValue();
      break;
    case PositionTest::BGreater:
      t = a;
      p = wilcoxonMatchedPairSignificance(n, t).pValue();
      break;
  }
  return WilcoxonTest(mkPValue(p), t, types::Unit{});
}

WilcoxonTest wilcoxonMatchedPairTest(PositionTest test,
                                     std::span<const std::pair<double, double>> pairs) {
  return detail::test_of(test, detail::signed_rank<double>(pairs));
}

WilcoxonTest wilcoxonMatchedPairTest(PositionTest test,
                                     std::span<const std::pair<std::int64_t, std::int64_t>> pairs) {
  return detail::test_of(test, detail::signed_rank<std::int64_t>(pairs));
}

}  // namespace tabulon::test::wilcoxon_t
