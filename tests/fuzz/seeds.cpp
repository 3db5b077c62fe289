// The seed corpora of the fuzz targets, and the check that they seed every
// reader. A reader that rejects every input of a campaign never reaches its
// success path, nor the round trip that follows it; so every type the
// targets read needs, in each of its forms, a corpus input that its reader
// accepts.
//
//   fuzz.seeds write DIR   writes each seed value in each form of its type to
//                          DIR/<form>/<n> (scripts/fuzz --seeds names them by
//                          content and adds the new ones to the corpus)
//   fuzz.seeds check DIR   counts, for every type and form, the inputs in
//                          DIR/<form>/ that the type's reader accepts; fails
//                          naming each pair with none (the fuzz_list test)
//
// The targets give each input to every reader, with no selector in front, so
// a seed is the written form alone.

#include <cxxabi.h>  // abi::__cxa_demangle

#include <cstddef>      // std::size_t
#include <cstdint>      // std::int64_t, std::uint8_t
#include <cstdio>       // std::printf, std::fprintf, std::fflush
#include <cstdlib>      // std::free
#include <filesystem>   // std::filesystem
#include <fstream>      // std::ifstream, std::ofstream
#include <iterator>     // std::istreambuf_iterator
#include <limits>       // std::numeric_limits
#include <string>       // std::string
#include <string_view>  // std::string_view
#include <type_traits>  // std::type_identity
#include <typeinfo>     // typeid
#include <utility>      // std::move
#include <vector>       // std::vector

#include "fuzz_types.hpp"

namespace {

namespace fs = std::filesystem;
namespace d = tabulon::distribution;
namespace t = tabulon::types;
namespace tt = tabulon::test::types;
using tabulon::fuzz::Types;
template <class T>
using Of = std::type_identity<T>;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The values written for each type: valid records, with the edge values a
// type's fields allow (non-finite, subnormal, extreme integers, empty lists)
// where they reach other branches of its reader.

std::vector<double> seeds(Of<double>) { return {1.5, -0.0, nan, -inf, 5e-324, 1e308}; }
std::vector<std::int64_t> seeds(Of<std::int64_t>) {
  return {-1, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
}
std::vector<bool> seeds(Of<bool>) { return {true, false}; }
std::vector<std::vector<double>> seeds(Of<std::vector<double>>) {
  return {{1.0, -0.05, 5e-324, inf, nan}, {}};
}
std::vector<tabulon::quantile::ContParam> seeds(Of<tabulon::quantile::ContParam>) {
  return {tabulon::quantile::hazen, tabulon::quantile::medianUnbiased};
}
std::vector<tt::TestResult> seeds(Of<tt::TestResult>) {
  return {tt::TestResult::Significant, tt::TestResult::NotSignificant};
}
std::vector<tt::PositionTest> seeds(Of<tt::PositionTest>) {
  return {tt::PositionTest::SamplesDiffer, tt::PositionTest::AGreater, tt::PositionTest::BGreater};
}
std::vector<tt::Unit> seeds(Of<tt::Unit>) { return {tt::Unit{}}; }
std::vector<d::chi_squared::ChiSquared> seeds(Of<d::chi_squared::ChiSquared>) {
  return {d::chi_squared::chiSquared(3)};
}
std::vector<d::student_t::StudentT> seeds(Of<d::student_t::StudentT>) {
  return {d::student_t::studentT(3.0)};
}
template <class D>
std::vector<tt::Test<D>> seeds(Of<tt::Test<D>>) {
  std::vector<tt::Test<D>> r;
  for (const D& dist : seeds(Of<D>{})) r.emplace_back(t::mkPValue(0.25), -2.5, dist);
  r.emplace_back(t::mkPValue(1.0), nan, seeds(Of<D>{}).front());
  return r;
}
std::vector<tabulon::sample::powers::Powers> seeds(Of<tabulon::sample::powers::Powers>) {
  return {tabulon::sample::powers::powers(3, std::vector<double>{1.0, 2.0, 4.5})};
}
std::vector<tabulon::sample::kernel_density::simple::Points> seeds(
    Of<tabulon::sample::kernel_density::simple::Points>) {
  using tabulon::sample::kernel_density::simple::Points;
  return {Points({2.0, -0.5, inf}), Points({})};
}
std::vector<d::normal::NormalDistribution> seeds(Of<d::normal::NormalDistribution>) {
  return {d::normal::normalDistr(-1.5, 0.5)};
}
std::vector<d::exponential::ExponentialDistribution> seeds(
    Of<d::exponential::ExponentialDistribution>) {
  return {d::exponential::exponential(2.0)};
}
std::vector<d::gamma::GammaDistribution> seeds(Of<d::gamma::GammaDistribution>) {
  return {d::gamma::gammaDistr(2.5, 1.5)};
}
std::vector<d::beta::BetaDistribution> seeds(Of<d::beta::BetaDistribution>) {
  return {d::beta::betaDistr(2.0, 3.0)};
}
std::vector<d::f_distribution::FDistribution> seeds(Of<d::f_distribution::FDistribution>) {
  return {d::f_distribution::fDistributionReal(3.0, 7.5)};
}
std::vector<d::uniform::UniformDistribution> seeds(Of<d::uniform::UniformDistribution>) {
  return {d::uniform::uniformDistr(-1.0, 2.0)};
}
std::vector<d::transform::LinearTransform<d::student_t::StudentT>> seeds(
    Of<d::transform::LinearTransform<d::student_t::StudentT>>) {
  return {d::student_t::studentTUnstandardized(3.0, 1.0, 2.0)};
}
std::vector<d::poisson::PoissonDistribution> seeds(Of<d::poisson::PoissonDistribution>) {
  return {d::poisson::poisson(4.0)};
}
std::vector<d::binomial::BinomialDistribution> seeds(Of<d::binomial::BinomialDistribution>) {
  return {d::binomial::binomial(10, 0.25)};
}
std::vector<d::geometric::GeometricDistribution> seeds(Of<d::geometric::GeometricDistribution>) {
  return {d::geometric::geometric(0.3)};
}
std::vector<d::geometric::GeometricDistribution0> seeds(Of<d::geometric::GeometricDistribution0>) {
  return {d::geometric::geometric0(0.3)};
}
std::vector<d::hypergeometric::HypergeometricDistribution> seeds(
    Of<d::hypergeometric::HypergeometricDistribution>) {
  return {d::hypergeometric::hypergeometric(5, 20, 8)};
}
std::vector<d::negative_binomial::NegativeBinomialDistribution> seeds(
    Of<d::negative_binomial::NegativeBinomialDistribution>) {
  return {d::negative_binomial::negativeBinomial(2.5, 0.4)};
}
std::vector<d::discrete_uniform::DiscreteUniform> seeds(Of<d::discrete_uniform::DiscreteUniform>) {
  return {d::discrete_uniform::discreteUniformAB(-2, 9)};
}
std::vector<d::cauchy_lorentz::CauchyDistribution> seeds(
    Of<d::cauchy_lorentz::CauchyDistribution>) {
  return {d::cauchy_lorentz::cauchyDistribution(0.25, 1.5)};
}
std::vector<d::laplace::LaplaceDistribution> seeds(Of<d::laplace::LaplaceDistribution>) {
  return {d::laplace::laplace(0.5, 2.0)};
}
std::vector<d::lognormal::LognormalDistribution> seeds(Of<d::lognormal::LognormalDistribution>) {
  return {d::lognormal::lognormalDistr(0.3, 0.8)};
}
std::vector<d::weibull::WeibullDistribution> seeds(Of<d::weibull::WeibullDistribution>) {
  return {d::weibull::weibullDistr(1.7, 2.5)};
}
std::vector<t::CL<double>> seeds(Of<t::CL<double>>) {
  return {t::cl95, t::mkCLFromSignificance(0.0)};
}
std::vector<t::PValue<double>> seeds(Of<t::PValue<double>>) {
  return {t::mkPValue(0.01), t::mkPValue(1.0)};
}
std::vector<t::NormalErr<double>> seeds(Of<t::NormalErr<double>>) { return {t::NormalErr(0.5)}; }
std::vector<t::ConfInt<double>> seeds(Of<t::ConfInt<double>>) {
  return {t::ConfInt(0.1, 0.2, t::cl90)};
}
std::vector<t::UpperLimit<double>> seeds(Of<t::UpperLimit<double>>) {
  return {t::UpperLimit(3.0, t::cl95)};
}
std::vector<t::LowerLimit<double>> seeds(Of<t::LowerLimit<double>>) {
  return {t::LowerLimit(-3.0, t::cl90)};
}
template <template <class> class E>
std::vector<t::Estimate<E>> seeds(Of<t::Estimate<E>>) {
  std::vector<t::Estimate<E>> r;
  for (const E<double>& e : seeds(Of<E<double>>{})) r.emplace_back(2.0, e);
  return r;
}
std::vector<tabulon::resampling::Resample> seeds(Of<tabulon::resampling::Resample>) {
  using tabulon::resampling::Resample;
  return {Resample({1.0, -2.0, nan}), Resample({})};
}
std::vector<tabulon::resampling::Bootstrap<>> seeds(Of<tabulon::resampling::Bootstrap<>>) {
  using tabulon::resampling::Bootstrap;
  return {Bootstrap(-1.5, std::vector<double>{1.0, 2.0}), Bootstrap(inf, std::vector<double>{})};
}
// A list holds every seed of its element type, and is written once: the
// empty list is the same input for every element type, and the seeds of
// `std::vector<double>` hold it.
template <class T>
std::vector<std::vector<T>> seeds(Of<std::vector<T>>) {
  return {seeds(Of<T>{})};
}

using Bytes = std::vector<std::uint8_t>;

void put(const fs::path& dir, int& n, std::string_view s) {
  std::ofstream(dir / std::to_string(n++), std::ios::binary)
      .write(s.data(), std::streamsize(s.size()));
}

template <class... Ts>
void write_binary(Types<Ts...>, const fs::path& dir, int& n) {
  (
      [&] {
        for (const Ts& v : seeds(Of<Ts>{})) {
          const Bytes b = tabulon::binary::encode(v);
          put(dir, n, {reinterpret_cast<const char*>(b.data()), b.size()});
        }
      }(),
      ...);
}

template <class... Ts>
void write_json(Types<Ts...>, const fs::path& dir, int& n) {
  (
      [&] {
        for (const Ts& v : seeds(Of<Ts>{})) put(dir, n, tabulon::json::toJson(v).dump());
      }(),
      ...);
}

template <class... Ts>
void write_text(Types<Ts...>, const fs::path& dir, int& n) {
  (
      [&] {
        for (const Ts& v : seeds(Of<Ts>{})) put(dir, n, tabulon::text::show(v));
      }(),
      ...);
}

int write_seeds(const fs::path& root) {
  int n = 0;
  for (const char* form : {"binary", "json", "text"}) fs::create_directories(root / form);
  write_binary(tabulon::fuzz::All{}, root / "binary", n);
  write_json(tabulon::fuzz::All{}, root / "json", n);
  write_text(tabulon::fuzz::Text{}, root / "text", n);
  std::printf("wrote %d seeds under %s\n", n, root.c_str());
  return 0;
}

std::vector<Bytes> inputs(const fs::path& dir) {
  std::vector<Bytes> r;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    r.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return r;
}

// Whether a read reached the reader's success path: a value, and for a
// list at least one element (the empty list never calls the element's
// reader).
template <class T>
bool holds_element(const T&) {
  return true;
}
template <class T>
bool holds_element(const std::vector<T>& v) {
  return !v.empty();
}
template <class R>
bool accepted(const R& r) {
  return r && holds_element(*r);
}

// How many of the inputs the reader of T accepts; the reader runs as the
// fuzz target runs it.
template <class T>
int accepted_binary(const std::vector<Bytes>& in) {
  int k = 0;
  for (const Bytes& b : in) k += accepted(tabulon::binary::decode<T>(b));
  return k;
}

template <class T>
int accepted_json(const std::vector<tabulon::json::Json>& in) {
  int k = 0;
  for (const auto& j : in) k += accepted(tabulon::json::fromJson<T>(j));
  return k;
}

template <class T>
int accepted_text(const std::vector<Bytes>& in) {
  int k = 0;
  for (const Bytes& b : in) {
    k += accepted(tabulon::text::read<T>({reinterpret_cast<const char*>(b.data()), b.size()}));
  }
  return k;
}

std::string name(const std::type_info& type) {
  int status = 0;
  char* s = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string r = s != nullptr ? s : type.name();
  std::free(s);
  // Without the allocator arguments, which say nothing here.
  for (std::size_t at; (at = r.find(", std::allocator<")) != std::string::npos;) {
    std::size_t end = at + 17;
    for (int depth = 1; depth > 0 && end < r.size(); ++end)
      depth += r[end] == '<' ? 1 : r[end] == '>' ? -1 : 0;
    if (end < r.size() && r[end] == ' ') ++end;
    r.erase(at, end - at);
  }
  return r;
}

// Prints each type with the count of inputs its reader accepts in the form;
// the number of types with none.
template <class... Ts, class Count>
int report(Types<Ts...>, const char* form, Count count) {
  int unseeded = 0;
  (
      [&] {
        const int k = count(Of<Ts>{});
        std::printf("%s %6d  %s\n", k == 0 ? "NONE" : "    ", k, name(typeid(Ts)).c_str());
        unseeded += k == 0;
      }(),
      ...);
  std::printf("%s: %d type(s) without a seed\n\n", form, unseeded);
  return unseeded;
}

int check_corpus(const fs::path& root) {
  const std::vector<Bytes> binary = inputs(root / "binary");
  std::vector<tabulon::json::Json> json;
  for (const Bytes& b : inputs(root / "json")) {
    auto j = tabulon::json::Json::parse(b.begin(), b.end(), nullptr, false);
    if (!j.is_discarded()) json.push_back(std::move(j));
  }
  const std::vector<Bytes> text = inputs(root / "text");
  int unseeded = 0;
  unseeded += report(tabulon::fuzz::All{}, "binary",
                     [&]<class T>(Of<T>) { return accepted_binary<T>(binary); });
  unseeded +=
      report(tabulon::fuzz::All{}, "json", [&]<class T>(Of<T>) { return accepted_json<T>(json); });
  unseeded +=
      report(tabulon::fuzz::Text{}, "text", [&]<class T>(Of<T>) { return accepted_text<T>(text); });
  if (unseeded > 0) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "%d reader(s) accept no input of the corpus in %s (NONE above): give the type "
                 "seeds in tests/fuzz/seeds.cpp and run scripts/fuzz --seeds\n",
                 unseeded, root.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 3 ? argv[1] : "";
  if (mode == "write") return write_seeds(argv[2]);
  if (mode == "check") return check_corpus(argv[2]);
  std::fprintf(stderr, "usage: fuzz.seeds {write|check} DIR\n");
  return 2;
}
