#include "tabulon/sample/histogram.hpp"

#include <charconv>   // std::to_chars
#include <cmath>      // std::fabs, std::isnan
#include <stdexcept>  // std::out_of_range
#include <string>     // std::string, std::to_string

#include "detail/constants.hpp"
#include "tabulon/error.hpp"     // tabulon::raise
#include "tabulon/function.hpp"  // function::minMax

namespace tabulon {

namespace detail {

namespace {

[[noreturn]] void throw_out_of_range(const std::string& index, std::size_t length) {
  throw std::out_of_range("index " + index + " out of range for length " + std::to_string(length));
}

}  // namespace

void throw_histogram_index(std::int64_t index, std::size_t length) {
  throw_out_of_range(std::to_string(index), length);
}

void throw_histogram_quotient(double quotient, std::size_t length) {
  // The sign of a NaN says nothing here; print every NaN alike.
  if (std::isnan(quotient)) throw_out_of_range("nan", length);
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, quotient).ptr;
  throw_out_of_range(std::string(buf, end), length);
}

std::vector<double> histogram_bounds(std::int64_t numBins, double lo, double hi) {
  const double w = (hi - lo) / static_cast<double>(numBins);
  std::vector<double> bounds;
  bounds.reserve(numBins > 0 ? static_cast<std::size_t>(numBins) : 0);
  // Each bound directly, not by repeated addition.
  for (std::int64_t i = 0; i < numBins; ++i) bounds.push_back(lo + w * static_cast<double>(i));
  return bounds;
}

}  // namespace detail

namespace sample::histogram {

std::pair<double, double> range(std::int64_t numBins, Sample xs) {
  if (numBins < 1) {
    static const std::string message = "Tabulon.Histogram.range: invalid bin count";
    raise(message);
  }
  if (xs.empty()) {
    static const std::string message = "Tabulon.Histogram.range: empty sample";
    raise(message);
  }
  const auto [mn, mx] = function::minMax(xs);
  if (mn == mx) {
    const double a = std::fabs(mn) / 10.0;
    if (a < tabulon::detail::constants::smallest_normal) return {-1.0, 1.0};
    return {mn - a, mx + a};
  }
  // (numBins − 1)·2 in doubles: the same value as in integers, without overflow.
  const double d = numBins == 1 ? 0.0 : (mx - mn) / (static_cast<double>(numBins - 1) * 2.0);
  return {mn - d, mx + d};
}

}  // namespace sample::histogram

}  // namespace tabulon
