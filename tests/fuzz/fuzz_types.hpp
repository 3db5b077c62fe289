#pragma once

// The types whose readers the bad-input test and the fuzz targets feed: the
// primitives, lists and every record with forms. Add new records here.

#include <cstdint>  // std::int64_t
#include <vector>   // std::vector

#include "tabulon/tabulon.hpp"

namespace tabulon::fuzz {

template <class... Ts>
struct Types {};

namespace d = distribution;
namespace t = types;
namespace tt = test::types;

// Records with all three forms (text included).
#define TABULON_FUZZ_RECORDS                                                                       \
  sample::powers::Powers, std::vector<sample::powers::Powers>,                                     \
      sample::kernel_density::simple::Points, std::vector<sample::kernel_density::simple::Points>, \
      d::normal::NormalDistribution, std::vector<d::normal::NormalDistribution>,                   \
      d::exponential::ExponentialDistribution, d::gamma::GammaDistribution,                        \
      d::chi_squared::ChiSquared, d::beta::BetaDistribution, d::f_distribution::FDistribution,     \
      d::student_t::StudentT, d::uniform::UniformDistribution,                                     \
      d::transform::LinearTransform<d::student_t::StudentT>, d::poisson::PoissonDistribution,      \
      d::binomial::BinomialDistribution, d::geometric::GeometricDistribution,                      \
      d::geometric::GeometricDistribution0, d::hypergeometric::HypergeometricDistribution,         \
      d::negative_binomial::NegativeBinomialDistribution, d::discrete_uniform::DiscreteUniform,    \
      d::cauchy_lorentz::CauchyDistribution, d::laplace::LaplaceDistribution,                      \
      d::lognormal::LognormalDistribution, d::weibull::WeibullDistribution, t::CL<double>,         \
      t::PValue<double>, t::NormalErr<double>, t::ConfInt<double>, t::UpperLimit<double>,          \
      t::LowerLimit<double>, t::Estimate<t::NormalErr>, t::Estimate<t::ConfInt>,                   \
      std::vector<t::Estimate<t::UpperLimit>>, t::Estimate<t::LowerLimit>, resampling::Resample,   \
      std::vector<resampling::Resample>, resampling::Bootstrap<>,                                  \
      std::vector<resampling::Bootstrap<>>

// Every type with JSON and binary readers (the test outcomes have no text
// reader).
using All = Types<double, std::int64_t, bool, std::vector<double>, std::vector<std::int64_t>,
                  std::vector<std::vector<double>>, quantile::ContParam,
                  std::vector<quantile::ContParam>, tt::TestResult, tt::PositionTest,
                  std::vector<tt::TestResult>, std::vector<tt::PositionTest>, tt::Test<tt::Unit>,
                  std::vector<tt::Test<tt::Unit>>, tt::Test<d::chi_squared::ChiSquared>,
                  tt::Test<d::student_t::StudentT>, TABULON_FUZZ_RECORDS>;

// Those with a text reader as well.
using Text = Types<double, std::int64_t, bool, std::vector<double>,
                   std::vector<std::vector<double>>, TABULON_FUZZ_RECORDS>;

#undef TABULON_FUZZ_RECORDS

}  // namespace tabulon::fuzz
