#include "tabulon/quantile.hpp"

#include <algorithm>  // std::nth_element, std::min_element, std::sort, std::unique
#include <cmath>      // std::isnan, std::fabs
#include <string>     // std::string
#include <utility>    // std::swap

#include "tabulon/detail/convert.hpp"
#include "tabulon/error.hpp"
#include "tabulon/internal.hpp"
#include "tabulon/json.hpp"

namespace tabulon::quantile {

namespace {

// Every message of the module comes from here, so all carry this place.
[[noreturn]] void modErr(std::string_view name, std::string_view message) {
  std::string text = "Tabulon.Quantile.";
  text += name;
  text += ": ";
  text += message;
  raise(std::move(text));
}

constexpr std::string_view kTooFew = "At least 2 quantiles is needed";
constexpr std::string_view kWrongNumber = "Wrong quantile number";
constexpr std::string_view kNaNs = "Sample contains NaNs";

void reject_nan(Sample xs, std::string_view name) {
  for (double x : xs) {
    if (std::isnan(x)) modErr(name, kNaNs);
  }
}

// The ±1 steps on positions converted to integers wrap at the 64-bit limits
// (in unsigned arithmetic: signed overflow would be undefined).
std::int64_t wrapping_add(std::int64_t a, std::int64_t b) noexcept {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t clamp_index(std::int64_t i, std::int64_t n) noexcept {
  return std::max<std::int64_t>(0, std::min<std::int64_t>(n - 1, i));
}

// ((n + 1) − alpha) − beta, one double operation at a time.
double spread_factor(const ContParam& p, std::int64_t n) noexcept {
  return ((static_cast<double>(n) + 1.0) - p.alpha()) - p.beta();
}

// alpha + (k / q) · factor.
double position(const ContParam& p, std::int64_t k, std::int64_t q, double factor) noexcept {
  const double kq = static_cast<double>(k) / static_cast<double>(q);
  return p.alpha() + kq * factor;
}

// The two sorted places that the estimate at position pk reads, and its
// weight g on the second.
struct Reading {
  std::int64_t below;
  std::int64_t at;
  double g;
};

Reading reading(double pk, std::int64_t n) noexcept {
  const std::int64_t t = tabulon::detail::truncate_to_int64(pk);
  const double g = pk - static_cast<double>(t);
  return {clamp_index(wrapping_add(t, -1), n), clamp_index(t, n), g};
}

// Puts the sorted value at every index of `places` (ascending, distinct) in
// its place: the same values that a sort would leave there, found by
// selection. Only the places read are ordered, which is also what keeps a
// position below 1 or beyond n reading the true minimum or maximum. Every
// caller has refused NaN first, so the plain order is a strict weak order
// here and gives the same places as the NaN-aware one, faster.
void select_places(std::vector<double>& v, std::vector<std::size_t>& places) {
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  const auto first = v.begin();
  std::size_t lo = 0;
  for (std::size_t i : places) {
    if (i == lo) {
      // The next place after a selected one: the least of what remains.
      const auto m = std::min_element(first + static_cast<std::ptrdiff_t>(lo), v.end());
      std::iter_swap(first + static_cast<std::ptrdiff_t>(lo), m);
    } else {
      std::nth_element(first + static_cast<std::ptrdiff_t>(lo),
                       first + static_cast<std::ptrdiff_t>(i), v.end());
    }
    lo = i + 1;
  }
}

// (1 − g) · copy[below] + g · copy[at]; both terms always evaluated. An
// empty copy fails here with std::out_of_range (index 0, length 0).
double interpolate(const std::vector<double>& copy, const Reading& r) {
  const double lo = copy.at(static_cast<std::size_t>(r.below));
  const double hi = copy.at(static_cast<std::size_t>(r.at));
  return (1.0 - r.g) * lo + r.g * hi;
}

double continuous(const ContParam& p, std::int64_t k, std::int64_t q, Sample xs,
                  std::string_view name) {
  if (q < 2) modErr(name, kTooFew);
  if (k < 0 || k > q) modErr(name, kWrongNumber);
  reject_nan(xs, name);
  const auto n = static_cast<std::int64_t>(xs.size());
  const Reading r = reading(position(p, k, q, spread_factor(p, n)), n);
  std::vector<double> copy(xs.begin(), xs.end());
  if (n > 0) {
    std::vector<std::size_t> places = {static_cast<std::size_t>(r.below),
                                       static_cast<std::size_t>(r.at)};
    select_places(copy, places);
  }
  return interpolate(copy, r);
}

void several(const ContParam& p, std::span<const std::int64_t> ks, std::int64_t q, Sample xs,
             std::span<double> out, std::string_view name) {
  if (q < 2) modErr(name, kTooFew);
  for (std::int64_t k : ks) {
    if (k < 0 || k > q) modErr(name, kWrongNumber);
  }
  reject_nan(xs, name);
  if (ks.empty()) return;
  const auto n = static_cast<std::int64_t>(xs.size());
  const double factor = spread_factor(p, n);
  std::vector<Reading> readings;
  readings.reserve(ks.size());
  std::vector<std::size_t> places;
  places.reserve(2 * ks.size());
  for (std::int64_t k : ks) {
    readings.push_back(reading(position(p, k, q, factor), n));
    places.push_back(static_cast<std::size_t>(readings.back().below));
    places.push_back(static_cast<std::size_t>(readings.back().at));
  }
  std::vector<double> copy(xs.begin(), xs.end());
  if (n > 0) select_places(copy, places);
  for (std::size_t i = 0; i < readings.size(); ++i) out[i] = interpolate(copy, readings[i]);
}

}  // namespace

void show_text(std::string& out, const ContParam& p, int prec) {
  internal::defaultShow2(out, "ContParam", p.alpha(), p.beta(), prec);
}

std::vector<double> to_json_value(const ContParam& p) { return {p.alpha(), p.beta()}; }

template <class J>
json::Result<ContParam> from_json_value(const J& j, std::type_identity<ContParam>) {
  static constexpr std::string_view context = "Tabulon.Quantile.ContParam(ContParam)";
  if (!j.is_array()) return std::unexpected(json::typeMismatch(context, "Array", j));
  if (j.size() != 2) {
    return std::unexpected(json::Failure("parsing " + std::string(context) +
                                         " failed, expected an Array of length 2, but encountered "
                                         "an Array of length " +
                                         std::to_string(j.size())));
  }
  auto alpha = json::element<double>(j, 0);
  if (!alpha) return std::unexpected(std::move(alpha.error()));
  auto beta = json::element<double>(j, 1);
  if (!beta) return std::unexpected(std::move(beta.error()));
  return ContParam(*alpha, *beta);
}
// The visibility is given here too: an instantiation on a hidden type
// (nlohmann's) would otherwise stay hidden.
template TABULON_API json::Result<ContParam> from_json_value(const json::Json&,
                                                             std::type_identity<ContParam>);

void write_binary(binary::Writer& w, const ContParam& p) {
  w.putDouble(p.alpha());
  w.putDouble(p.beta());
}

binary::Result<ContParam> read_binary(binary::Reader& in, std::type_identity<ContParam>) {
  auto alpha = in.getDouble();
  if (!alpha) return std::unexpected(std::move(alpha.error()));
  auto beta = in.getDouble();
  if (!beta) return std::unexpected(std::move(beta.error()));
  return ContParam(*alpha, *beta);
}

double quantile(const ContParam& param, std::int64_t k, std::int64_t q, Sample xs) {
  return continuous(param, k, q, xs, "continuousBy");
}

double continuousBy(const ContParam& param, std::int64_t k, std::int64_t q, Sample xs) {
  return continuous(param, k, q, xs, "continuousBy");
}

double median(const ContParam& param, Sample xs) {
  return continuous(param, 1, 2, xs, "continuousBy");
}

std::vector<double> quantiles(const ContParam& param, std::span<const std::int64_t> ks,
                              std::int64_t q, Sample xs) {
  std::vector<double> out(ks.size());
  several(param, ks, q, xs, out, "quantiles");
  return out;
}

void detail::quantiles_into(const ContParam& param, std::span<const std::int64_t> ks,
                            std::int64_t q, Sample xs, std::span<double> out) {
  several(param, ks, q, xs, out, "quantiles");
}

std::vector<double> quantilesVec(const ContParam& param, std::span<const std::int64_t> ks,
                                 std::int64_t q, Sample xs) {
  std::vector<double> out(ks.size());
  several(param, ks, q, xs, out, "quantilesVec");
  return out;
}

double midspread(const ContParam& param, std::int64_t q, Sample xs) {
  reject_nan(xs, "midspread");
  if (q <= 0) modErr("midspread", "Nonpositive number of quantiles");
  // q − 1 cannot overflow: q > 0.
  const std::array<std::int64_t, 2> ks = {1, q - 1};
  std::array<double, 2> out{};
  several(param, ks, q, xs, out, "quantiles");
  return out[1] - out[0];
}

double mad(const ContParam& param, Sample xs) {
  const double m = median(param, xs);
  std::vector<double> deviations;
  deviations.reserve(xs.size());
  for (double x : xs) deviations.push_back(std::fabs(x - m));
  return median(param, deviations);
}

double weightedAvg(std::int64_t k, std::int64_t q, Sample xs) {
  constexpr std::string_view name = "weightedAvg";
  reject_nan(xs, name);
  if (xs.empty()) modErr(name, "Sample is empty");
  if (xs.size() == 1) return xs[0];
  if (q < 2) modErr(name, kTooFew);
  if (k == q) {
    double largest = xs[0];
    for (double x : xs.subspan(1)) {
      if (largest <= x) largest = x;
    }
    return largest;
  }
  if (k < 0 || k > q) modErr(name, kWrongNumber);
  const auto n = static_cast<std::int64_t>(xs.size());
  const double idx = (static_cast<double>(n - 1) * static_cast<double>(k)) / static_cast<double>(q);
  const std::int64_t j = tabulon::detail::floor_to_int64(idx);
  const double g = idx - static_cast<double>(j);
  // For k < q the position lies below n − 1, but k and q beyond 2^53 round
  // when converted and can put it at n − 1: the read is kept in the copy.
  const std::int64_t at = clamp_index(j, n);
  const std::int64_t next = clamp_index(j + 1, n);
  std::vector<double> copy(xs.begin(), xs.end());
  std::vector<std::size_t> places = {static_cast<std::size_t>(at), static_cast<std::size_t>(next)};
  select_places(copy, places);
  const double lo = copy[static_cast<std::size_t>(at)];
  return lo + g * (copy[static_cast<std::size_t>(next)] - lo);
}

}  // namespace tabulon::quantile
