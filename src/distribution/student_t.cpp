#include "tabulon/distribution/student_t.hpp"

#include <algorithm>  // std::min
#include <cmath>      // std::exp, std::log, std::sqrt, std::fabs, std::isinf, std::isnan
#include <limits>     // std::numeric_limits

#include "detail/special.hpp"
#include "distribution/probability.hpp"
#include "tabulon/distribution/normal.hpp"
#include "tabulon/error.hpp"
#include "tabulon/text.hpp"

namespace tabulon::distribution::student_t {
namespace {

namespace sf = tabulon::detail::special;
using normal::standard;

constexpr const char* dof_message =
    "Tabulon.Distribution.StudentT.studentT: non-positive number of degrees of freedom";

constexpr double min_normal = std::numeric_limits<double>::min();

// Far out, ν/(ν + x²) falls below the normal doubles (x² may even be +∞):
// ln(ν/(ν + x²)) is then ln ν − 2 ln|x|, the ratio ν/x² being below 1e-308.
bool far_out(double ndf, double x) { return ndf / (ndf + x * x) < min_normal; }

double log_ratio_far_out(double ndf, double x) {
  return std::log(ndf) - 2.0 * std::log(std::fabs(x));
}

// I_{ν/(ν+x²)}(ν/2, 1/2); a NaN x reaches the incomplete beta function, which
// refuses it. Far out, the leading term t^a / (a B(a, 1/2)) of the lower
// tail is exact to double precision (the next is t times smaller), and its
// logarithm does not underflow.
double tail_twice(double ndf, double x) {
  const double a = ndf * 0.5;
  if (far_out(ndf, x)) {
    return std::exp(a * log_ratio_far_out(ndf, x) - std::log(a) - sf::logBeta(a, 0.5));
  }
  return sf::incompleteBeta(a, 0.5, ndf / (ndf + x * x));
}

// ln(ν/(ν + x²)) of the densities.
double log_ratio(double ndf, double x) {
  if (far_out(ndf, x)) return log_ratio_far_out(ndf, x);
  return std::log(ndf / (ndf + x * x));
}

// At ν = +∞ the t formulas meet ∞/∞; a NaN x still takes the t path so that
// it raises as at every other ν.
bool normal_limit(double ndf, double x) { return std::isinf(ndf) && !std::isnan(x); }

}  // namespace

std::optional<StudentT> studentTE(double ndf) {
  if (ndf > 0.0) return StudentT(ndf);
  return std::nullopt;
}

StudentT studentT(double ndf) {
  if (auto d = studentTE(ndf)) return *d;
  raise(dof_message);
}

std::expected<StudentT, std::string> detail::student_t_err(double ndf) {
  if (auto d = studentTE(ndf)) return *d;
  return std::unexpected(dof_message);
}

void errMsg(double /*ndf*/) { raise(dof_message); }

transform::LinearTransform<StudentT> studentTUnstandardized(double ndf, double mu, double sigma) {
  if (!(sigma > 0.0)) {
    raise("Tabulon.Distribution.StudentT.studentTUnstandardized: sigma must be > 0. Got: " +
          text::showDouble(sigma));
  }
  return transform::LinearTransform<StudentT>(mu, sigma, studentT(ndf));
}

double StudentT::cumulative(double x) const {
  if (normal_limit(m_studentTndf, x)) return standard().cumulative(x);
  const double i = tail_twice(m_studentTndf, x);
  return x > 0.0 ? 1.0 - i / 2.0 : i / 2.0;
}

double StudentT::complCumulative(double x) const {
  if (normal_limit(m_studentTndf, x)) return standard().complCumulative(x);
  const double i = tail_twice(m_studentTndf, x);
  return x > 0.0 ? i / 2.0 : 1.0 - i / 2.0;
}

double StudentT::logDensity(double x) const {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return standard().logDensity(x);
  const double c = log_ratio(ndf, x);
  return c * ((ndf + 1.0) * 0.5) - sf::logBeta(0.5, ndf * 0.5) - std::log(std::sqrt(ndf));
}

double StudentT::density(double x) const {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return standard().density(x);
  const double c = log_ratio(ndf, x);
  return std::exp(c * ((ndf + 1.0) * 0.5) - sf::logBeta(0.5, ndf * 0.5)) / std::sqrt(ndf);
}

double StudentT::quantile(double p) const {
  if (!distribution::detail::is_probability(p)) {
    distribution::detail::raise_probability("StudentT.quantile", "p", p);
  }
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return standard().quantile(p);
  const double a = ndf * 0.5;
  const double p2 = 2.0 * std::min(p, 1.0 - p);
  const double x = sf::invIncompleteBeta(a, 0.5, p2);
  double r = std::sqrt(ndf * (1.0 - x) / x);
  if (x < min_normal && p2 > 0.0) {
    // The root is below the normal doubles: invert the leading term
    // x^a / (a B(a, 1/2)) of the tail in logarithms, r = √(ν/x).
    r = std::exp(0.5 * std::log(ndf) -
                 (std::log(p2) + std::log(a) + sf::logBeta(a, 0.5)) / (a + a));
  }
  return p < 0.5 ? -r : r;
}

double StudentT::complQuantile(double p) const { return quantile(1.0 - p); }

std::optional<double> StudentT::maybeMean() const noexcept {
  if (m_studentTndf > 1.0) return 0.0;
  return std::nullopt;
}

std::optional<double> StudentT::maybeVariance() const noexcept {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return 1.0;
  if (ndf > 2.0) return ndf / (ndf - 2.0);
  return std::nullopt;
}

std::optional<double> StudentT::maybeStdDev() const noexcept {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return 1.0;
  if (ndf > 2.0) return std::sqrt(ndf / (ndf - 2.0));
  return std::nullopt;
}

double StudentT::entropy() const {
  const double ndf = m_studentTndf;
  if (std::isinf(ndf)) return standard().entropy();
  const double psi_half_up = sf::digamma((ndf + 1.0) / 2.0);
  const double psi_half = sf::digamma(ndf / 2.0);
  return ((ndf + 1.0) * 0.5 * (psi_half_up - psi_half) + std::log(std::sqrt(ndf))) +
         sf::logBeta(ndf / 2.0, 0.5);
}

}  // namespace tabulon::distribution::student_t
