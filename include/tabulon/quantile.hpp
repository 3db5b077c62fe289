#pragma once

// Quantiles of a sample by the continuous sample method: the k-th q-quantile
// of n sorted values sits at the fractional 1-based position
// alpha + (k/q)·(n + 1 − alpha − beta), read by linear interpolation between
// the sorted values on either side. `ContParam` carries (alpha, beta); the
// named sets below are the usual choices.
//
// Every estimator rejects a NaN in the sample with a message. An empty sample
// fails with std::out_of_range when the first estimate reads index 0.
// `weightedAvg` is an older rule with its own position and no parameters.

#include <array>        // std::array
#include <compare>      // std::weak_ordering
#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t
#include <optional>     // std::optional
#include <span>         // std::span
#include <string>       // std::string
#include <type_traits>  // std::type_identity
#include <vector>       // std::vector

#include "tabulon/binary.hpp"
#include "tabulon/detail/sample.hpp"
#include "tabulon/export.hpp"
#include "tabulon/json_failure.hpp"
#include "tabulon/text.hpp"

namespace tabulon::quantile {

/// @addtogroup quantiles
/// @{

/// The (alpha, beta) parameters of the continuous sample method. Any two
/// doubles are accepted and stored unchanged. The default is `s` (1, 1).
class ContParam {
 public:
  constexpr ContParam() noexcept = default;
  /// The parameters (alpha, beta), stored unchanged.
  constexpr ContParam(double alpha, double beta) noexcept : m_alpha(alpha), m_beta(beta) {}

  /// alpha.
  constexpr double alpha() const noexcept { return m_alpha; }
  /// beta.
  constexpr double beta() const noexcept { return m_beta; }

  /// Field by field with double ==: NaN equals nothing, 0.0 equals −0.0.
  friend constexpr bool operator==(const ContParam&, const ContParam&) = default;

  /// Lexicographic, alpha first, by the double comparisons; with a NaN field
  /// neither record is less than the other.
  friend constexpr bool operator<(const ContParam& x, const ContParam& y) noexcept {
    return x.m_alpha < y.m_alpha || (x.m_alpha == y.m_alpha && x.m_beta < y.m_beta);
  }
  /// y < x.
  friend constexpr bool operator>(const ContParam& x, const ContParam& y) noexcept { return y < x; }
  /// Not y < x.
  friend constexpr bool operator<=(const ContParam& x, const ContParam& y) noexcept {
    return !(y < x);
  }
  /// Not x < y.
  friend constexpr bool operator>=(const ContParam& x, const ContParam& y) noexcept {
    return !(x < y);
  }

 private:
  double m_alpha = 1.0;
  double m_beta = 1.0;
};

/// Three-way compare: less, equal, or greater in every other case (so a pair
/// of fields involving NaN answers greater, both ways).
constexpr std::weak_ordering compare(const ContParam& x, const ContParam& y) noexcept {
  auto field = [](double a, double b) {
    if (a < b) return std::weak_ordering::less;
    if (a == b) return std::weak_ordering::equivalent;
    return std::weak_ordering::greater;
  };
  const auto first = field(x.alpha(), y.alpha());
  return first == std::weak_ordering::equivalent ? field(x.beta(), y.beta()) : first;
}

/// x when y < x, else y.
constexpr ContParam max(const ContParam& x, const ContParam& y) noexcept { return y < x ? x : y; }
/// y when y < x, else x.
constexpr ContParam min(const ContParam& x, const ContParam& y) noexcept { return y < x ? y : x; }

/// α = 0, β = 1: the empirical distribution function, linearly interpolated.
inline constexpr ContParam cadpw{0.0, 1.0};
/// α = β = ½: piecewise linear through the midpoints of the steps (Hazen).
inline constexpr ContParam hazen{0.5, 0.5};
/// α = β = 0: the position (k/q)·(n + 1) (the rule of SPSS).
inline constexpr ContParam spss{0.0, 0.0};
/// The default.
inline constexpr ContParam s{1.0, 1.0};
/// The double nearest to 1/3 in both fields; the set medians are taken with.
inline constexpr ContParam medianUnbiased{1.0 / 3.0, 1.0 / 3.0};
/// α = β = 3/8: nearly unbiased for normal data (Blom).
inline constexpr ContParam normalUnbiased{0.375, 0.375};

/// @name Forms of ContParam
/// Text "ContParam 0.5 0.5" (written only), JSON [alpha, beta], binary alpha
/// then beta.
/// @{

/// "ContParam α β", in parentheses at precedence 11 or more.
TABULON_API void show_text(std::string& out, const ContParam& p, int prec);
/// [α, β], which `json::toJson` writes as a JSON array.
TABULON_API std::vector<double> to_json_value(const ContParam& p);
/// An array of exactly two doubles. `J` is `json::Json`, the one type the
/// library instantiates it for.
template <class J>
TABULON_API json::Result<ContParam> from_json_value(const J& j, std::type_identity<ContParam>);
/// α, then β.
TABULON_API void write_binary(binary::Writer& w, const ContParam& p);
/// Two doubles.
TABULON_API binary::Result<ContParam> read_binary(binary::Reader& in,
                                                  std::type_identity<ContParam>);
/// Two doubles of at least 13 bytes each.
constexpr std::size_t binary_min_size(std::type_identity<ContParam>) { return 26; }
/// @}

/// The k-th q-quantile. Raises "Tabulon.Quantile.continuousBy: ..." for
/// q < 2, k outside 0 … q, or a NaN in the sample, in that order; past those
/// checks an empty sample throws std::out_of_range (with the standard
/// library's message) as index 0 of no values is read.
TABULON_API double quantile(const ContParam& param, std::int64_t k, std::int64_t q, Sample xs);
/// `quantile` under its second name: same results and messages.
TABULON_API double continuousBy(const ContParam& param, std::int64_t k, std::int64_t q, Sample xs);
/// quantile(param, 1, 2, xs), with its errors: "Tabulon.Quantile.continuousBy:
/// Sample contains NaNs", and std::out_of_range for an empty sample.
TABULON_API double median(const ContParam& param, Sample xs);
/// The k-th q-quantile for each k, in order, from one copy and one partial
/// sort; messages name "quantiles". An empty sample throws std::out_of_range
/// as `quantile` does, unless ks is empty too (no quantiles, no read).
TABULON_API std::vector<double> quantiles(const ContParam& param, std::span<const std::int64_t> ks,
                                          std::int64_t q, Sample xs);
/// As `quantiles`, for a fixed number of k values; the result has the same shape.
template <std::size_t N>
std::array<double, N> quantiles(const ContParam& param, const std::array<std::int64_t, N>& ks,
                                std::int64_t q, Sample xs);
/// As `quantiles`; messages name "quantilesVec".
TABULON_API std::vector<double> quantilesVec(const ContParam& param,
                                             std::span<const std::int64_t> ks, std::int64_t q,
                                             Sample xs);
/// The (q − 1)-th q-quantile minus the 1st (q = 4: the interquartile range).
/// Raises "Tabulon.Quantile.midspread: ..." for a NaN, then for q <= 0, then
/// the errors of `quantiles` (q = 1 raises "Tabulon.Quantile.quantiles: At
/// least 2 quantiles is needed"); an empty sample throws std::out_of_range.
TABULON_API double midspread(const ContParam& param, std::int64_t q, Sample xs);
/// The median of the absolute deviations from the median, unscaled, with the
/// errors of `median`.
TABULON_API double mad(const ContParam& param, Sample xs);
/// The k-th q-quantile by the weighted-average rule: position (n − 1)·k/q
/// (0-based) between the two sorted values around it. Raises
/// "Tabulon.Quantile.weightedAvg: ..." for a NaN, then an empty sample; one
/// value is the answer whatever k and q are; then for q < 2, and for k
/// outside 0 … q.
TABULON_API double weightedAvg(std::int64_t k, std::int64_t q, Sample xs);

namespace detail {
TABULON_API void quantiles_into(const ContParam& param, std::span<const std::int64_t> ks,
                                std::int64_t q, Sample xs, std::span<double> out);
}  // namespace detail

template <std::size_t N>
std::array<double, N> quantiles(const ContParam& param, const std::array<std::int64_t, N>& ks,
                                std::int64_t q, Sample xs) {
  std::array<double, N> out{};
  detail::quantiles_into(param, ks, q, xs, out);
  return out;
}

/// @name Other storage
/// The same operations over any random-access range of numbers.
/// @{

/// `quantile` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double quantile(const ContParam& param, std::int64_t k, std::int64_t q, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return quantile(param, k, q, v); });
}
/// `continuousBy` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double continuousBy(const ContParam& param, std::int64_t k, std::int64_t q, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return continuousBy(param, k, q, v); });
}
/// `median` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double median(const ContParam& param, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return median(param, v); });
}
/// `quantiles` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::vector<double> quantiles(const ContParam& param, std::span<const std::int64_t> ks,
                              std::int64_t q, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return quantiles(param, ks, q, v); });
}
/// `quantiles` of any other storage kind (a `SampleRange`).
template <std::size_t N, SampleRange R>
std::array<double, N> quantiles(const ContParam& param, const std::array<std::int64_t, N>& ks,
                                std::int64_t q, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return quantiles(param, ks, q, v); });
}
/// `quantilesVec` of any other storage kind (a `SampleRange`).
template <SampleRange R>
std::vector<double> quantilesVec(const ContParam& param, std::span<const std::int64_t> ks,
                                 std::int64_t q, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return quantilesVec(param, ks, q, v); });
}
/// `midspread` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double midspread(const ContParam& param, std::int64_t q, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return midspread(param, q, v); });
}
/// `mad` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double mad(const ContParam& param, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return mad(param, v); });
}
/// `weightedAvg` of any other storage kind (a `SampleRange`).
template <SampleRange R>
double weightedAvg(std::int64_t k, std::int64_t q, R&& xs) {
  return tabulon::detail::with_sample(xs, [&](Sample v) { return weightedAvg(k, q, v); });
}
/// @}

/// @}

}  // namespace tabulon::quantile
