/*
 * Exercises the resampling library from single draws up to the parallel bootstrap, then the
 * records that hold the results. The random tests start from the fixed state of mixed_gen, so a
 * second generator can replay the same stream; comparing the two at the end shows how many words
 * were consumed as well as which values came out. The later checks build on the earlier ones:
 * splitGen and resampleVector are pinned first, then serve to recompute what resampleST and
 * resampleWith must return. Most floating-point comparisons are exact, so a change in summation
 * order or draw order can fail a test even when the statistics stay plausible.
 */
#include "tabulon/resampling.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <expected>
#include <iterator>
#include <limits>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "scripted_gen.hpp"
#include "tabulon/binary.hpp"
#include "tabulon/error.hpp"
#include "tabulon/json.hpp"
#include "tabulon/text.hpp"
#include "test_util.hpp"

namespace {

namespace rs = tabulon::resampling;
using rs::Bootstrap;
using rs::Estimator;
using rs::Gen;
using rs::Resample;
using tabulon::Sample;
using tabulon::testing::ScriptedGen;
using Bytes = std::vector<std::uint8_t>;

// NaN compares unequal to itself, so tests that expect it use std::isnan or split it off before
// comparing vectors.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// i·2654435761 + 12345 mod 2^32, the seed that the Python references of the
// generator start from.
Gen mixed_gen() {
  // The arithmetic is unsigned, so it wraps instead of overflowing: s[0] = 12345, s[1] =
  // 2654448106, and s[2] = 5308883867 − 2^32 = 1013916571.
  std::array<std::uint32_t, 256> s{};
  for (std::uint32_t i = 0; i < 256; ++i) s[i] = i * 2654435761u + 12345u;
  return tabulon::random::initialize(s);
}

// Takes the generator by value, so the caller's own copy stays where it was. A step is one 32-bit
// word; a 64-bit draw counts as two, which is why the expected step counts below are twice the
// number of indices drawn.
Gen advanced(Gen g, int steps) {
  for (int i = 0; i < steps; ++i) g.uniformWord32();
  return g;
}

// ---------------------------------------------------------------- splitGen

TEST(split_gen, counts_below_one_give_nothing_and_draw_nothing) {
  // INT64_MIN is included because computing k − 1 from it would overflow; the count has to be
  // tested before any arithmetic on it.
  for (std::int64_t k : {std::int64_t{0}, std::int64_t{-3}, INT64_MIN}) {
    SCOPED_TRACE(k);
    Gen g = mixed_gen();
    const rs::SplitGens gs = rs::splitGen(k, g);
    EXPECT_TRUE(gs.empty());
    EXPECT_EQ(gs.size(), 0u);
    EXPECT_EQ(g, mixed_gen());
  }
}

// With one generator nothing is seeded, so nothing is drawn. Element 0 refers to the caller's
// object rather than a copy, as the address check shows, so g must outlive the SplitGens.
TEST(split_gen, one_is_the_callers_generator_itself) {
  Gen g = mixed_gen();
  rs::SplitGens gs = rs::splitGen(1, g);
  ASSERT_EQ(gs.size(), 1u);
  EXPECT_EQ(&gs[0], &g);
  EXPECT_EQ(g, mixed_gen());
  // Draws through element 0 advance the caller's generator.
  gs[0].uniformWord32();
  EXPECT_EQ(g, advanced(mixed_gen(), 1));
  EXPECT_THROW(gs[1], std::out_of_range);
}

// Element 0 costs nothing and each further generator takes a seed of 256 words, so k = 3 advances
// the caller by 2·256 = 512 steps.
TEST(split_gen, three_seeds_two_generators_from_512_steps) {
  Gen g = mixed_gen();
  rs::SplitGens gs = rs::splitGen(3, g);
  ASSERT_EQ(gs.size(), 3u);
  EXPECT_EQ(&gs[0], &g);
  EXPECT_EQ(g, advanced(mixed_gen(), 512));
  // Replays the caller's stream from the start: words 0 to 255 seed generator 1 and words 256 to
  // 511 seed generator 2. Seeding them in another order, or interleaving the words, would change
  // every parallel result.
  Gen source = mixed_gen();
  for (std::size_t j = 1; j < 3; ++j) {
    std::array<std::uint32_t, 256> seed{};
    for (std::uint32_t& w : seed) w = source.uniformWord32();
    EXPECT_EQ(gs[j], tabulon::random::initialize(seed));
    // The list from others() leaves out the caller's generator, so generator j sits there at j −
    // 1.
    EXPECT_EQ(&gs[j], &gs.others()[j - 1]);
  }
  // Independent states: drawing from one leaves the others as they were.
  const Gen g2 = gs[2];
  // Both neighbours are advanced, the split one and the caller's, while generator 2 must still
  // equal the copy taken just before.
  gs[1].uniformWord64();
  g.uniformWord64();
  EXPECT_EQ(gs[2], g2);
}

// ---------------------------------------------------------- resampleVector

TEST(resample_vector, empty_input_leaves_the_generator_untouched) {
  Gen g = mixed_gen();
  EXPECT_TRUE(rs::resampleVector(g, std::vector<double>{}).empty());
  EXPECT_EQ(g, mixed_gen());
}

// The only possible index is 0, yet a 64-bit word is consumed, seen as two 32-bit steps. Skipping
// the draw as a shortcut would shift whatever is drawn next from the same generator.
TEST(resample_vector, one_element_still_takes_one_word) {
  Gen g = mixed_gen();
  EXPECT_EQ(rs::resampleVector(g, std::vector<double>{7.5}), std::vector<double>{7.5});
  EXPECT_EQ(g, advanced(mixed_gen(), 2));
}

TEST(resample_vector, elements_at_the_drawn_indices_in_order) {
  // Python reference of the generator: the indices 1, 1, 0, 2, 2.
  Gen g = mixed_gen();
  EXPECT_EQ(rs::resampleVector(g, std::vector<double>{10, 20, 30, 40, 50}),
            (std::vector<double>{20, 20, 10, 30, 30}));
  // n = 4: the word 2^62 − 1 gives index 1, and the top words are redrawn.
  ScriptedGen s{(1ULL << 62) - 1, UINT64_MAX, 0, UINT64_MAX - 4, 3ULL << 62};
  // Five words serve four elements: 2^62 − 1 gives index 1, UINT64_MAX is rejected, 0 gives index
  // 0, and both UINT64_MAX − 4 and 3·2^62 give index 3. The expected values are therefore 2, 1, 4,
  // 4.
  EXPECT_EQ(rs::resampleVector(s, std::vector<double>{1, 2, 3, 4}),
            (std::vector<double>{2, 1, 4, 4}));
  EXPECT_EQ(s.draws64(), 5u);
}

TEST(resample_vector, every_storage_draws_the_same_elements) {
  Gen a = mixed_gen();
  // The three generators start equal and must end equal, so the number of words drawn depends on
  // the length of the input and not on its container or element type.
  Gen b = a;
  Gen c = a;
  const std::vector<double> v{10, 20, 30, 40, 50};
  const std::deque<int> d{10, 20, 30, 40, 50};
  const std::array<double, 5> arr{10, 20, 30, 40, 50};
  const auto x = rs::resampleVector(a, v);
  const auto y = rs::resampleVector(b, d);
  const auto z = rs::resampleVector(c, arr);
  EXPECT_EQ(std::vector<double>(y.begin(), y.end()), x);
  EXPECT_EQ(z, x);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
}

// ------------------------------------------------- estimators, jackknife

TEST(estimate, each_statistic_on_small_samples) {
  // A single value has no spread, and the unbiased forms would divide 0 by n − 1 = 0. They must
  // return 0 here rather than NaN, while the mean of an empty sample does give NaN.
  const std::vector<double> one{3.0};
  const std::vector<double> xs{1, 2, 4, 8};
  EXPECT_TRUE(std::isnan(rs::estimate(rs::Mean{}, Sample{})));
  for (const Estimator& e :
       {Estimator(rs::Variance{}), Estimator(rs::VarianceUnbiased{}), Estimator(rs::StdDev{})}) {
    EXPECT_EQ(rs::estimate(e, one), 0.0);
  }
  // Exact: mean 15/4, squared deviations sum to 115/4.
  EXPECT_EQ(rs::estimate(rs::Mean{}, xs), 3.75);
  // The squared deviations 7.5625, 3.0625, 0.0625 and 18.0625 sum to 28.75. The population
  // variance divides by n = 4, giving 7.1875, and the unbiased one by n − 1 = 3.
  EXPECT_EQ(rs::estimate(rs::Variance{}, xs), 115.0 / 16.0);
  EXPECT_EQ(rs::estimate(rs::VarianceUnbiased{}, xs), 115.0 / 12.0);
  EXPECT_EQ(rs::estimate(rs::StdDev{}, xs), std::sqrt(115.0 / 12.0));
  EXPECT_EQ(rs::estimate(rs::Function{[](Sample s) { return s.back(); }}, xs), 8.0);
}

TEST(jackknife, dedicated_routines_on_small_samples) {
  using V = std::vector<double>;
  const V x{1, 2, 3};
  const V ab{2.5, -4.0};
  // Entry i is the statistic without element i: leaving out 1 averages 2 and 3 to 2.5, leaving out
  // 2 gives 2, leaving out 3 gives 1.5. With two elements each entry is simply the other element,
  // so the pair comes back swapped.
  EXPECT_EQ(rs::jackknifeMean(x), (V{2.5, 2, 1.5}));
  EXPECT_EQ(rs::jackknifeMean(ab), (V{-4.0, 2.5}));
  // Without 1 the rest is (2, 3) with population variance 0.25, and without 2 it is (1, 3) with
  // variance 1. The unbiased results are double these because two remaining values divide by 1
  // instead of 2. From a pair only one value remains, so the population variance is 0.
  EXPECT_EQ(rs::jackknifeVariance(x), (V{0.25, 1, 0.25}));
  EXPECT_EQ(rs::jackknifeVariance(ab), (V{0, 0}));
  EXPECT_EQ(rs::jackknifeVarianceUnb(x), (V{0.5, 2, 0.5}));
  EXPECT_EQ(rs::jackknifeStdDev(x), (V{std::sqrt(0.5), std::sqrt(2.0), std::sqrt(0.5)}));
  // The four built-ins dispatch to them.
  EXPECT_EQ(rs::jackknife(rs::Mean{}, x), rs::jackknifeMean(x));
  EXPECT_EQ(rs::jackknife(rs::Variance{}, ab), (V{0, 0}));
  EXPECT_EQ(rs::jackknife(rs::VarianceUnbiased{}, x), (V{0.5, 2, 0.5}));
  EXPECT_EQ(rs::jackknife(rs::StdDev{}, x), rs::jackknifeStdDev(x));
  // (n − 1) − c = 0: each numerator is exactly 0, divided by 0.
  const V nan2 = rs::jackknifeVariance_(1.0, ab);
  ASSERT_EQ(nan2.size(), 2u);
  EXPECT_TRUE(std::isnan(nan2[0]) && std::isnan(nan2[1]));
  // Empty samples give empty results for every routine.
  EXPECT_TRUE(rs::jackknifeMean(Sample{}).empty());
  EXPECT_TRUE(rs::jackknifeVariance_(0.5, Sample{}).empty());
  EXPECT_TRUE(rs::jackknifeStdDev(Sample{}).empty());
}

TEST(jackknife, leave_one_out_agrees_with_the_statistic_on_the_rest) {
  // Sums compensated from both ends give the plain statistic of the rest to
  // within a few ulps, even with large offsets.
  const std::vector<double> x{1e8 + 0.1, 1e8 - 0.3, 1e8 + 0.7, 1e8 + 0.2, 1e8 - 0.9, 1e8};
  // Values near 1e8 lie 2^−26, about 1.5e-8, apart as doubles, while their deviations from the
  // mean are below 1. The variance therefore loses many more digits than the mean and is compared
  // with 1e-7 instead of 1e-15.
  const auto vars = rs::jackknifeVarianceUnb(x);
  const auto means = rs::jackknifeMean(x);
  for (std::size_t i = 0; i < x.size(); ++i) {
    std::vector<double> rest(x);
    // Erases from a fresh copy in each round, so exactly element i is missing and the order of the
    // others is kept.
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_REL(rs::estimate(rs::Mean{}, rest), means[i], 1e-15);
    EXPECT_REL(rs::estimate(rs::VarianceUnbiased{}, rest), vars[i], 1e-7);
  }
}

TEST(jackknife, too_small_samples_raise_the_named_message) {
  // An empty sample returns an empty result, but one element is an error, since leaving it out
  // leaves nothing to measure. The unbiased forms also refuse two elements, because the one that
  // remains would be divided by 1 − 1 = 0.
  const std::vector<double> one{1.0};
  const std::vector<double> two{1.0, 2.0};
  const char* mean_msg = "Tabulon.Resampling.jackknifeMean: not enough elements in sample";
  // The whole variance family, standard deviation included, reports under the name
  // jackknifeVariance. The dispatching jackknife passes on the dedicated routine's message and
  // uses its own name only for a user function.
  const char* var_msg = "Tabulon.Resampling.jackknifeVariance: not enough elements in sample";
  const char* fn_msg = "Tabulon.Resampling.jackknife: not enough elements in sample";
  const rs::Function f{[](Sample) { return 0.0; }};
  EXPECT_THROW_MSG(rs::jackknifeMean(one), tabulon::Error, mean_msg);
  EXPECT_THROW_MSG(rs::jackknife(rs::Mean{}, one), tabulon::Error, mean_msg);
  EXPECT_THROW_MSG(rs::jackknifeVariance_(0.0, one), tabulon::Error, var_msg);
  EXPECT_THROW_MSG(rs::jackknifeVariance(one), tabulon::Error, var_msg);
  EXPECT_THROW_MSG(rs::jackknifeVarianceUnb(one), tabulon::Error, var_msg);
  EXPECT_THROW_MSG(rs::jackknifeVarianceUnb(two), tabulon::Error, var_msg);
  EXPECT_THROW_MSG(rs::jackknifeStdDev(one), tabulon::Error, var_msg);
  EXPECT_THROW_MSG(rs::jackknifeStdDev(two), tabulon::Error, var_msg);
  EXPECT_THROW_MSG(rs::jackknife(rs::VarianceUnbiased{}, two), tabulon::Error, var_msg);
  EXPECT_THROW_MSG(rs::jackknife(rs::StdDev{}, two), tabulon::Error, var_msg);
  EXPECT_THROW_MSG(rs::jackknife(f, one), tabulon::Error, fn_msg);
  for (const char* name : {"jackknifeMean", "jackknifeVariance", "jackknife"}) {
    // The helper throws by itself instead of returning an error for the caller to throw.
    EXPECT_THROW_MSG(rs::notEnoughElementsError(name), tabulon::Error,
                     std::string("Tabulon.Resampling.") + name + ": not enough elements in sample");
  }
}

TEST(jackknife, function_sees_each_leave_one_out_sample_in_order) {
  std::vector<std::vector<double>> seen;
  // Weighting the first element by 10 makes the result depend on the order inside each sample: (2,
  // 3) gives 23, (1, 3) gives 13 and (1, 2) gives 12. The samples are copied into seen, so the
  // later comparison does not rely on storage lent for one call.
  const rs::Function f{[&](Sample s) {
    seen.emplace_back(s.begin(), s.end());
    return s[0] * 10 + s[1];
  }};
  EXPECT_EQ(rs::jackknife(f, std::vector<double>{1, 2, 3}), (std::vector<double>{23, 13, 12}));
  EXPECT_EQ(seen, (std::vector<std::vector<double>>{{2, 3}, {1, 3}, {1, 2}}));
  // Neither the empty sample nor the refused single element may reach the statistic; the size is
  // checked before the first call.
  seen.clear();
  EXPECT_TRUE(rs::jackknife(f, Sample{}).empty());
  EXPECT_THROW(rs::jackknife(f, std::vector<double>{1}), tabulon::Error);
  EXPECT_TRUE(seen.empty());
  // A failing statistic's error passes through.
  const rs::Function bad{[](Sample) -> double { throw std::runtime_error("bad statistic"); }};
  EXPECT_THROW_MSG(rs::jackknife(bad, std::vector<double>{1, 2}), std::runtime_error,
                   "bad statistic");
}

// ------------------------------------------------------------- resampleST

TEST(resample_st, estimators_in_list_order_each_with_its_own_resamples) {
  // Python reference: from the mixed seed, four resamples of (1, 2, 4, 8) for
  // the mean, then four more for the population variance.
  Gen g = mixed_gen();
  // The order of this list decides which part of the stream each estimator gets. Swapping the two
  // entries would change both sets of resampled values, though not the full-sample values or the
  // final generator state.
  const std::vector<Estimator> es{rs::Mean{}, rs::Variance{}};
  const std::vector<double> x{1, 2, 4, 8};
  const auto out = rs::resampleST(g, es, 4, x);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], Bootstrap(3.75, std::vector<double>{1.5, 2.25, 3.75, 4.25}));
  EXPECT_EQ(out[1], Bootstrap(7.1875, std::vector<double>{1.6875, 1.6875, 7.6875, 8.6875}));
  // These two state words come from the reference run as well, so a stray extra draw is caught
  // even if the values above happen to match.
  EXPECT_EQ(g.words()[256], 63u);
  EXPECT_EQ(g.words()[257], 1441957482u);
  // K estimators advance the generator as K·N resampleVector calls.
  Gen h = mixed_gen();
  // Two estimators with four resamples each make eight calls. The statistics themselves must take
  // nothing from the generator.
  for (int i = 0; i < 8; ++i) rs::resampleVector(h, x);
  EXPECT_EQ(g, h);
}

TEST(resample_st, no_resamples_or_no_estimators_draw_nothing) {
  const std::vector<double> x{1, 2, 4, 8};
  const std::vector<Estimator> es{rs::Mean{}, rs::StdDev{}};
  // A negative count is treated like 0 here. The full-sample statistic is still computed for each
  // estimator, so the output keeps one entry per estimator.
  for (std::int64_t n : {0, -5}) {
    Gen g = mixed_gen();
    const auto out = rs::resampleST(g, es, n, x);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], Bootstrap(3.75, std::vector<double>{}));
    EXPECT_TRUE(out[1].resamples().empty());
    EXPECT_EQ(g, mixed_gen());
  }
  // Without estimators the 100 resamples are not drawn at all, unlike in resampleWith, which draws
  // them even when nothing is evaluated on them.
  Gen g = mixed_gen();
  EXPECT_TRUE(rs::resampleST(g, {}, 100, x).empty());
  EXPECT_EQ(g, mixed_gen());
}

TEST(resample_st, edge_samples_and_repeated_estimators) {
  const std::vector<Estimator> mean2{rs::Mean{}, rs::Mean{}};
  // One element: every resample is the sample; one word per resample.
  Gen g = mixed_gen();
  const auto one = rs::resampleST(g, mean2, 3, std::vector<double>{2.5});
  EXPECT_EQ(one[0], Bootstrap(2.5, std::vector<double>{2.5, 2.5, 2.5}));
  // 2 estimators · 3 resamples · 1 element make 6 indices, at two 32-bit steps each 12 steps.
  EXPECT_EQ(g, advanced(mixed_gen(), 12));
  // Empty sample: nothing drawn, N copies of the statistic of nothing.
  Gen e = mixed_gen();
  // Counts the evaluations: one for the full sample and three for the resamples make 4. The
  // statistic is run anew for each resample, even though all of them are empty.
  int calls = 0;
  const std::vector<Estimator> count{rs::Function{[&](Sample s) {
    ++calls;
    return static_cast<double>(s.size());
  }}};
  const auto none = rs::resampleST(e, count, 3, Sample{});
  EXPECT_EQ(none[0], Bootstrap(0.0, std::vector<double>{0, 0, 0}));
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(e, mixed_gen());
  // The same estimator twice: equal fullSample, resamples of its own.
  Gen h = mixed_gen();
  const std::vector<double> x{1, 2, 4, 8, 16, 32};
  const auto twice = rs::resampleST(h, mean2, 20, x);
  EXPECT_EQ(twice[0].fullSample(), twice[1].fullSample());
  // The second entry draws from where the first one stopped, so results are not cached or shared
  // between equal estimators.
  EXPECT_NE(twice[0].resamples(), twice[1].resamples());
  EXPECT_TRUE(std::ranges::is_sorted(twice[0].resamples()));
}

TEST(resample_st, values_sorted_nan_last_and_statistics_before_each_next_draw) {
  // A statistic that is NaN on some resamples; the values are those of the
  // resamples in draw order, sorted ascending with the NaNs at the end.
  Gen g = mixed_gen();
  const std::vector<double> x{1, 2, 3, 4, 5};
  // The statistic returns NaN when the first drawn element is 3, one of five equally likely
  // values, so 50 resamples can be expected to contain both kinds of result.
  const rs::Function f{[](Sample s) { return s[0] == 3 ? kNaN : s[0]; }};
  const auto out = rs::resampleST(g, std::vector<Estimator>{f}, 50, x);
  Gen h = mixed_gen();
  std::vector<double> expected;
  // Replays the draws one by one with the statistic taken after each, which gives the same values
  // before any sorting.
  for (int i = 0; i < 50; ++i) expected.push_back(f.statistic(rs::resampleVector(h, x)));
  const auto& got = out[0].resamples();
  ASSERT_EQ(got.size(), 50u);
  const auto nans = std::ranges::count_if(expected, [](double v) { return std::isnan(v); });
  // Guards the test itself: without at least one NaN the checks on the tail would pass without
  // testing anything.
  ASSERT_GT(nans, 0);
  // The NaNs must go before the sort, because they break the strict weak ordering that sorting
  // with < requires. The prefix is then compared by value and the tail by std::isnan, since a
  // vector holding NaN equals nothing.
  std::erase_if(expected, [](double v) { return std::isnan(v); });
  std::ranges::sort(expected);
  EXPECT_EQ(
      std::vector<double>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(expected.size())),
      expected);
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(expected.size()), got.end(),
                          [](double v) { return std::isnan(v); }));
  EXPECT_EQ(g, h);
}

// ----------------------------------------------------------------- records

TEST(records, equality_is_ieee_with_lengths_first) {
  // Comparison follows the element type's own ==, so a record holding NaN is unequal even to an
  // identical one, and 0.0 equals −0.0. Such records cannot serve as lookup keys or be checked by
  // equality after a round trip.
  EXPECT_NE(Resample({kNaN}), Resample({kNaN}));
  EXPECT_EQ(Resample({0.0}), Resample({-0.0}));
  EXPECT_NE(Resample({1.0}), Resample({1.0, 2.0}));
  EXPECT_EQ(Resample({}), Resample({}));
  EXPECT_NE(Bootstrap(1.0, std::vector<double>{2.0}), Bootstrap(1.5, std::vector<double>{2.0}));
  EXPECT_NE(Bootstrap(kNaN, std::vector<double>{}), Bootstrap(kNaN, std::vector<double>{}));
  EXPECT_EQ(Bootstrap(-0.0, std::vector<double>{0.0}), Bootstrap(0.0, std::vector<double>{-0.0}));
  // Wrapping and unwrapping move the vector.
  std::vector<double> v{1, 2, 3};
  // The buffer address is taken before the move. Finding it again after wrapping, and once more
  // after unwrapping from an rvalue, proves that the elements were never copied; on an lvalue,
  // fromResample must leave the record intact.
  const double* data = v.data();
  Resample r(std::move(v));
  EXPECT_EQ(r.fromResample().data(), data);
  const std::vector<double> back = std::move(r).fromResample();
  EXPECT_EQ(back.data(), data);
}

TEST(records, text_writer) {
  namespace text = tabulon::text;
  const Bootstrap b(-1.5, std::vector<double>{1.0, 2.0});
  EXPECT_EQ(text::show(b), "Bootstrap {fullSample = -1.5, resamples = [1.0,2.0]}");
  // Precedence 10 still writes the record bare and 11 is the first level with parentheses.
  // Negative fields stay bare in both cases because the braces already delimit them.
  EXPECT_EQ(text::show(b, 10), "Bootstrap {fullSample = -1.5, resamples = [1.0,2.0]}");
  EXPECT_EQ(text::show(b, 11), "(Bootstrap {fullSample = -1.5, resamples = [1.0,2.0]})");
  EXPECT_EQ(text::show(Bootstrap(2.0, std::vector<double>{})),
            "Bootstrap {fullSample = 2.0, resamples = []}");
  EXPECT_EQ(text::show(Resample({})), "Resample {fromResample = []}");
  EXPECT_EQ(text::show(Resample({-3.0, 1e-5}), 11), "(Resample {fromResample = [-3.0,1.0e-5]})");
  EXPECT_EQ(text::show(std::vector<Resample>{Resample({1.0}), Resample({})}),
            "[Resample {fromResample = [1.0]},Resample {fromResample = []}]");
  EXPECT_EQ(text::show(std::vector{b, b}),
            "[Bootstrap {fullSample = -1.5, resamples = [1.0,2.0]},"
            "Bootstrap {fullSample = -1.5, resamples = [1.0,2.0]}]");
  // Another element type: its own writer at precedence 0.
  EXPECT_EQ(text::show(Bootstrap<std::int64_t>(-2, {3, -4}), 11),
            "(Bootstrap {fullSample = -2, resamples = [3,-4]})");
}

TEST(records, text_reader) {
  namespace text = tabulon::text;
  const Bootstrap b(-2.5, std::vector<double>{-3.0, 1.0});
  struct Row {
    const char* text;
    bool accepted;
  };
  // Spacing and redundant parentheses are free, but the fields must appear in declared order, each
  // present, with no extra ones and a closing brace. An accepted row must also yield the same
  // value as b.
  const Row rows[] = {
      {"Bootstrap {fullSample = -2.5, resamples = [-3.0,1.0]}", true},
      {"  ( (Bootstrap{fullSample= -2.5,resamples=[ -3.0 , 1.0 ]}) ) ", true},
      // "=-" is one symbol to the lexer, as any run of symbol characters.
      {"Bootstrap {fullSample =-2.5, resamples = [-3.0,1.0]}", false},
      {"Bootstrap {fullSample = (-2.5), resamples = [(-3.0),1.0]}", true},
      {"Bootstrap {resamples = [-3.0,1.0], fullSample = -2.5}", false},
      {"Bootstrap {fullSample = -2.5}", false},
      {"Bootstrap {resamples = [-3.0,1.0]}", false},
      {"Bootstrap {fullSample = -2.5, resamples = [-3.0,1.0], extra = 1.0}", false},
      {"Bootstrap {fullSample = -2.5, resamples = [-3.0,1.0]", false},
      {"Resample {fromResample = [-3.0,1.0]}", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto r = text::read<Bootstrap<>>(row.text);
    EXPECT_EQ(r.has_value(), row.accepted);
    if (r) {
      EXPECT_EQ(*r, b);
    }
  }
  // Bare up to precedence 11, only in parentheses above.
  const char* bare = "Resample {fromResample = [1.0]}";
  // The reader is one level more lenient than the writer, which already adds parentheses at 11.
  // Text from show is thus readable at that level with or without them.
  EXPECT_TRUE(text::readPrefix<Resample>(bare, 11));
  EXPECT_FALSE(text::readPrefix<Resample>(bare, 12));
  EXPECT_TRUE(text::readPrefix<Resample>("((Resample {fromResample = [1.0]}))", 12));
  EXPECT_EQ(text::read<std::vector<Resample>>(
                " [ Resample {fromResample = [1.0]} , Resample {fromResample = []} ] "),
            (std::vector<Resample>{Resample({1.0}), Resample({})}));
  EXPECT_FALSE(text::read<Resample>("Resample {fromResample = [1.0,]}"));
  EXPECT_FALSE(text::read<Resample>("Resample {fromresample = [1.0]}"));
}

TEST(records, json_forms) {
  namespace json = tabulon::json;
  using json::Json;
  const Bootstrap b(-1.5, std::vector<double>{1.0, 2.0});
  EXPECT_EQ(json::toJson(b).dump(), R"({"fullSample":-1.5,"resamples":[1.0,2.0]})");
  EXPECT_EQ(json::toJson(Resample({})), Json::parse(R"({"fromResample":[]})"));
  EXPECT_EQ(json::toJson(std::vector<Resample>{Resample({1.0})}).dump(),
            R"([{"fromResample":[1.0]}])");
  EXPECT_EQ(json::toJson(std::vector<Resample>{}).dump(), "[]");
  // Extra keys are ignored.
  EXPECT_EQ(json::fromJson<Resample>(Json::parse(R"({"x":1,"fromResample":[1,2.5]})")),
            Resample({1.0, 2.5}));
  // JSON fields are found by key, so here resamples may come first, whereas the text reader
  // insists on the order.
  EXPECT_EQ(json::fromJson<Bootstrap<>>(
                Json::parse(R"({"resamples":[1,2],"fullSample":-1.5,"other":null})")),
            b);

  struct Row {
    const char* what;
    const char* input;
    std::string message;
    std::string where;
  };
  // The path tells which parser failed. A wrong outer type or a missing key is reported by the
  // record at its own position, $, while a value of the wrong type is reported by the vector's
  // parser at the key that holds it.
  const Row resample_rows[] = {
      {"array", "[]",
       "parsing Tabulon.Resampling.Resample(Resample) failed, expected Object, but encountered "
       "Array",
       "$"},
      {"missing key", R"({"from":[]})",
       R"(parsing Tabulon.Resampling.Resample(Resample) failed, key "fromResample" not found)",
       "$"},
      {"not an array", R"({"fromResample":1})",
       "parsing [] failed, expected Array, but encountered Number", "$.fromResample"},
  };
  for (const Row& row : resample_rows) {
    SCOPED_TRACE(row.what);
    const auto r = json::fromJson<Resample>(Json::parse(row.input));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), row.message);
    EXPECT_EQ(r.error().where(), row.where);
  }
  // Positions in the path count from 0: the 1 is accepted and the true at index 1 is the culprit.
  const auto bad_element = json::fromJson<Resample>(Json::parse(R"({"fromResample":[1,true]})"));
  ASSERT_FALSE(bad_element);
  EXPECT_EQ(bad_element.error().where(), "$.fromResample[1]");

  const Row bootstrap_rows[] = {
      {"string", R"("x")",
       "parsing Tabulon.Resampling.Bootstrap(Bootstrap) failed, expected Object, but encountered "
       "String",
       "$"},
      {"no fullSample", R"({"resamples":[]})",
       R"(parsing Tabulon.Resampling.Bootstrap(Bootstrap) failed, key "fullSample" not found)",
       "$"},
      {"no resamples", R"({"fullSample":1})",
       R"(parsing Tabulon.Resampling.Bootstrap(Bootstrap) failed, key "resamples" not found)", "$"},
  };
  for (const Row& row : bootstrap_rows) {
    SCOPED_TRACE(row.what);
    const auto r = json::fromJson<Bootstrap<>>(Json::parse(row.input));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), row.message);
    EXPECT_EQ(r.error().where(), row.where);
  }
  const auto not_list = json::fromJson<std::vector<Bootstrap<>>>(Json::object());
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error().message(),
            "parsing [] failed, expected Array, but encountered Object");
  // The second record lacks its key, so the error sits at $[1], the record, and not at a key below
  // it.
  const auto in_list =
      json::fromJson<std::vector<Resample>>(Json::parse(R"([{"fromResample":[]},{}])"));
  ASSERT_FALSE(in_list);
  EXPECT_EQ(in_list.error().where(), "$[1]");
}

TEST(records, binary_forms) {
  namespace binary = tabulon::binary;
  auto int64_bytes = [](std::int64_t n) { return binary::encode(n); };
  // An empty vector is just its 64-bit count of 0. The parentheses in Bytes(8, 0) matter: braces
  // would make the two bytes 8 and 0 instead of eight zeros.
  EXPECT_EQ(binary::encode(Resample({})), Bytes(8, 0));
  EXPECT_EQ(binary::decode<Resample>(Bytes(8, 0)), Resample({}));
  // A record is exactly its fields: the double, then the vector.
  const Bootstrap b(-1.5, std::vector<double>{1.0, 2.0});
  Bytes expected = binary::encode(-1.5);
  const Bytes vec = binary::encode(std::vector<double>{1.0, 2.0});
  expected.insert(expected.end(), vec.begin(), vec.end());
  EXPECT_EQ(binary::encode(b), expected);
  EXPECT_EQ(binary::encode(Resample({1.0, 2.0})), vec);

  const Bytes d = binary::encode(1.0);
  // The count is judged only after the first element has been read, so this is the offset that
  // most of the failures below report.
  const std::size_t after_first = 8 + d.size();  // the count and one element
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Row {
    const char* what;
    Bytes input;
    binary::Failure failure;
  };
  // Count −1 followed by one element is called negative, but with no element the read stops at
  // offset 8 for lack of bytes. 2^60 is refused as too large, while 2^60 − 1 passes that test and
  // fails for lack of data. With count 3 and two doubles the offset is still the one after the
  // first element, not after the second.
  const Row rows[] = {
      {"count -1", cat({int64_bytes(-1), d}), {"negative length: -1", after_first}},
      {"count 2^60",
       cat({int64_bytes(1LL << 60), d}),
       {"length too large: 1152921504606846976", after_first}},
      {"count 2^63 - 1",
       cat({int64_bytes(INT64_MAX), d}),
       {"length too large: 9223372036854775807", after_first}},
      {"count 2^60 - 1, nothing to back it",
       cat({int64_bytes((1LL << 60) - 1), d, d}),
       {"not enough bytes", after_first}},
      {"count 3, two doubles", cat({int64_bytes(3), d, d}), {"not enough bytes", after_first}},
      {"count -1, no element", int64_bytes(-1), {"not enough bytes", 8}},
      {"count cut", Bytes(7, 0), {"not enough bytes", 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The whole failure is compared here. For the Bootstrap only the message is, because the
    // double in front moves the offset.
    EXPECT_EQ(binary::decode<Resample>(row.input).error(), row.failure);
    // In a Bootstrap the vector follows the double.
    EXPECT_EQ(binary::decode<Bootstrap<>>(cat({d, row.input})).error().message,
              row.failure.message);
  }
}

TEST(records, round_trips_through_the_three_forms) {
  namespace text = tabulon::text;
  namespace json = tabulon::json;
  namespace binary = tabulon::binary;
  const double inf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  // Covers an empty list, both infinities, the smallest subnormal and large and small exponents.
  // NaN is left out because the comparison with the original could not succeed.
  const std::vector<Bootstrap<>> bs{
      Bootstrap(-1.5, std::vector<double>{1.0, 2.0}),
      Bootstrap(0.1, std::vector<double>{}),
      Bootstrap(1e300, std::vector<double>{-inf, tiny, 2.5e-8, inf}),
  };
  const std::vector<Resample> rsm{Resample({}), Resample({-0.25, 1e16, -inf, tiny})};
  EXPECT_EQ(text::read<std::vector<Bootstrap<>>>(text::show(bs)), bs);
  EXPECT_EQ(text::read<std::vector<Resample>>(text::show(rsm)), rsm);
  EXPECT_EQ(binary::decode<std::vector<Bootstrap<>>>(binary::encode(bs)), bs);
  EXPECT_EQ(binary::decode<std::vector<Resample>>(binary::encode(rsm)), rsm);
  EXPECT_EQ(json::fromJson<std::vector<Bootstrap<>>>(json::toJson(bs)), bs);
  EXPECT_EQ(json::fromJson<std::vector<Resample>>(json::toJson(rsm)), rsm);
  // Through the JSON text as well.
  const auto parsed = json::Json::parse(json::toJson(bs).dump());
  EXPECT_EQ(json::fromJson<std::vector<Bootstrap<>>>(parsed), bs);
}

// --------------------------------------------------- Bootstrap as container

static_assert(std::forward_iterator<Bootstrap<>::const_iterator>);
// Forward iteration lets standard algorithms walk a record more than once, and the second
// assertion makes sure that a const record is enough.
static_assert(std::ranges::forward_range<const Bootstrap<>>);

// The full-sample value is the first element of the sequence and the resamples follow, so size()
// is one more than the number of resamples and the sum here is −1.5 + 1 + 2 = 1.5.
TEST(bootstrap_container, value_sequence_starts_with_full_sample) {
  const Bootstrap b(-1.5, std::vector<double>{1.0, 2.0});
  EXPECT_EQ(b.toList(), (std::vector<double>{-1.5, 1.0, 2.0}));
  EXPECT_EQ(std::vector<double>(b.begin(), b.end()), b.toList());
  EXPECT_EQ(b.size(), 3u);
  EXPECT_FALSE(b.empty());
  EXPECT_EQ(b.sum(), 1.5);
  EXPECT_EQ(b.product(), -3.0);
  EXPECT_EQ(b.maximum(), 2.0);
  EXPECT_EQ(b.minimum(), -1.5);
  EXPECT_TRUE(b.contains(-1.5));
  EXPECT_TRUE(b.contains(2.0));
  EXPECT_FALSE(b.contains(0.0));
  EXPECT_EQ(std::ranges::count_if(b, [](double x) { return x > 0; }), 2);
  // Order of the folds: right groups to the right, left to the left.
  EXPECT_EQ(b.foldr([](double x, double acc) { return x - acc; }, 0.0), -1.5 - (1.0 - (2.0 - 0.0)));
  // Starting from 0 this runs 1.5, 0.5, −1.5. The foldl1 below has no start value and begins with
  // the full sample itself, giving −2.5 and then −4.5.
  EXPECT_EQ(b.foldl([](double acc, double x) { return acc - x; }, 0.0), ((0.0 + 1.5) - 1.0) - 2.0);
  EXPECT_EQ(b.foldr1([](double x, double acc) { return x - acc; }), -1.5 - (1.0 - 2.0));
  EXPECT_EQ(b.foldl1([](double acc, double x) { return acc - x; }), (-1.5 - 1.0) - 2.0);
  auto show = [](double x) { return tabulon::text::show(x); };
  EXPECT_EQ(b.foldr([&](double x, std::string s) { return show(x) + s; }, std::string("|")),
            "-1.51.02.0|");
  // No neutral element is passed in: the full sample is always there, so the combining function
  // has something to start from. Pieces must be joined in sequence order, since the function need
  // not be commutative.
  EXPECT_EQ(b.foldMap([&](double x) { return "<" + show(x) + ">"; },
                      [](std::string a, std::string c) { return a + c; }),
            "<-1.5><1.0><2.0>");
}

TEST(bootstrap_container, one_value_without_resamples) {
  const Bootstrap b(kNaN, std::vector<double>{});
  EXPECT_EQ(b.size(), 1u);
  EXPECT_FALSE(b.empty());
  EXPECT_TRUE(std::isnan(b.maximum()));
  EXPECT_TRUE(std::isnan(b.minimum()));
  // contains goes by ==, so it does not find a NaN even when that is the only value.
  EXPECT_FALSE(b.contains(kNaN));
  const Bootstrap c(4.0, std::vector<double>{});
  EXPECT_EQ(c.toList(), std::vector<double>{4.0});
  EXPECT_EQ(c.maximum(), 4.0);
  EXPECT_EQ(c.minimum(), 4.0);
  EXPECT_EQ(c.foldr1([](double x, double y) { return x + y; }), 4.0);
  // A later NaN: maximum passes it over, minimum takes it until the next
  // number replaces it (both compare with <=).
  const Bootstrap d(1.0, std::vector<double>{kNaN, 3.0, -2.0});
  // The maximum runs 1, 1, 3, 3 and the minimum 1, NaN, 3, −2. Rewriting either comparison with <
  // would change which of them lets a NaN in.
  EXPECT_EQ(d.maximum(), 3.0);
  EXPECT_EQ(d.minimum(), -2.0);
}

TEST(bootstrap_container, map_and_replace_keep_the_container) {
  const Bootstrap b(-1.5, std::vector<double>{1.0, 2.0});
  const Bootstrap<std::string> s = b.map([](double x) { return tabulon::text::show(x); });
  EXPECT_EQ(s.fullSample(), "-1.5");
  EXPECT_EQ(s.resamples(), (std::vector<std::string>{"1.0", "2.0"}));
  EXPECT_EQ(b.map([](double x) { return 2 * x; }), Bootstrap(-3.0, std::vector<double>{2.0, 4.0}));
  EXPECT_EQ(b.replace(std::int64_t{7}), Bootstrap<std::int64_t>(7, {7, 7}));
  // A std::list has no random access, so map, toList and the right fold have to manage with plain
  // iteration. The mapped record keeps the list as its container and changes only the element
  // type.
  const Bootstrap<double, std::list> l(1.0, {2.0, 3.0});
  const Bootstrap<int, std::list> li = l.map([](double x) { return static_cast<int>(x) * 10; });
  EXPECT_EQ(li.toList(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(l.foldr1([](double x, double acc) { return x - acc; }), 1.0 - (2.0 - 3.0));
}

TEST(bootstrap_container, traverse_yields_a_record_only_when_every_value_succeeds) {
  const Bootstrap b(4.0, std::vector<double>{1.0, -1.0, 9.0});
  int calls = 0;
  auto root = [&](double x) -> std::optional<double> {
    ++calls;
    if (x < 0) return std::nullopt;
    return std::sqrt(x);
  };
  // The full sample is visited first: 4 and 1 succeed, −1 fails as the third call, and 9 is never
  // tried.
  EXPECT_FALSE(b.traverse(root).has_value());
  EXPECT_EQ(calls, 3);  // stops at the first failure
  const auto ok = Bootstrap(4.0, std::vector<double>{1.0, 9.0}).traverse(root);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, Bootstrap(2.0, std::vector<double>{1.0, 3.0}));

  auto checked = [](double x) -> std::expected<std::int64_t, std::string> {
    if (x != std::floor(x)) return std::unexpected("not whole: " + tabulon::text::show(x));
    return static_cast<std::int64_t>(x);
  };
  // Both resamples would fail, and the error of the first one in sequence order is the one
  // returned.
  const auto e1 = Bootstrap(1.0, std::vector<double>{2.5, 3.5}).traverse(checked);
  ASSERT_FALSE(e1);
  EXPECT_EQ(e1.error(), "not whole: 2.5");
  // Even without resamples the full sample is checked, so this record can fail too.
  const auto e2 = Bootstrap(0.5, std::vector<double>{}).traverse(checked);
  ASSERT_FALSE(e2);
  EXPECT_EQ(e2.error(), "not whole: 0.5");
  const auto e3 = Bootstrap(1.0, std::vector<double>{2.0}).traverse(checked);
  ASSERT_TRUE(e3);
  EXPECT_EQ(*e3, Bootstrap<std::int64_t>(1, {2}));

  // sequence is for records whose values are already optional: one empty value makes the whole
  // result empty, otherwise the values are unwrapped in place.
  const Bootstrap<std::optional<int>> actions(1, {2, std::nullopt});
  EXPECT_FALSE(actions.sequence());
  const Bootstrap<std::optional<int>> all(1, {2, 3});
  EXPECT_EQ(all.sequence(), Bootstrap<int>(1, {2, 3}));
}

// ------------------------------------------------------- parallel resample

// What `resample` must give: split, then each worker's contiguous range of
// positions drawn from its own generator, every estimator on each resample.
// The split goes one generator at a time (splitGen(2, h) is h and the next
// generator split from it), each worker drawing as soon as it has its own,
// worker 0 last from what remains of g: the values are sorted in the end, and
// a large W costs no memory here.
std::vector<std::vector<double>> sequential_values(Gen& g, const std::vector<Estimator>& es,
                                                   std::int64_t n, std::int64_t w, Sample x) {
  std::vector<std::vector<double>> values(es.size());
  const auto draw = [&](Gen& gen, std::int64_t j) {
    // The remainder goes to the lowest-numbered workers: n = 5 and w = 3 give 2, 2 and 1. With
    // more workers than resamples, n / w is 0 and only the first n workers draw anything.
    const std::int64_t count = n / w + (j < n % w ? 1 : 0);
    for (std::int64_t k = 0; k < count; ++k) {
      const std::vector<double> r = rs::resampleVector(gen, x);
      for (std::size_t e = 0; e < es.size(); ++e) values[e].push_back(rs::estimate(es[e], r));
    }
  };
  // Each split takes the next 256-word seed from g. Worker 0 shares g and must wait until the loop
  // ends, because drawing earlier would change the seeds of the workers still to come.
  for (std::int64_t j = 1; j < w; ++j) {
    rs::SplitGens two = rs::splitGen(2, g);
    draw(two[1], j);
  }
  draw(g, 0);
  for (auto& v : values) std::sort(v.begin(), v.end());
  return values;
}

// Worker counts far above the machine's threads included: the workers, not
// the threads, decide the result.
TEST(resample, equals_the_sequential_recomputation_for_every_worker_count) {
  // The mean is listed twice so that the first and third results can be compared: in the parallel
  // version all estimators are evaluated on the same resample, while resampleST draws separate
  // ones.
  const std::vector<double> x{2.5, 1.0, 4.25, 3.0, 8.5, 0.5, 6.0};
  const std::vector<Estimator> es{rs::Mean{}, rs::StdDev{}, rs::Mean{}};
  std::vector<std::pair<std::int64_t, std::int64_t>> cases;  // (W, N)
  // The cases cover no resamples, fewer resamples than workers and uneven shares, such as 100 over
  // 8 workers: four get 13 and four get 12.
  for (const std::int64_t w : {1, 3, 8}) {
    for (const std::int64_t n : {0, 5, 100}) cases.emplace_back(w, n);
  }
  cases.insert(cases.end(),
               {{10000, 0}, {10000, 100}, {10000, 25000}, {100000, 5}, {100000, 150000}});
  for (const auto& [w, n] : cases) {
    SCOPED_TRACE(::testing::Message() << "W " << w << ", N " << n);
    Gen g = mixed_gen();
    Gen expected_end = mixed_gen();
    const auto expected = sequential_values(expected_end, es, n, w, x);
    const auto got = rs::detail::resampleWith(w, g, es, n, x);
    ASSERT_EQ(got.size(), es.size());
    for (std::size_t e = 0; e < es.size(); ++e) {
      EXPECT_EQ(got[e].second.resamples(), expected[e]);
      EXPECT_EQ(got[e].second.fullSample(), rs::estimate(es[e], x));
    }
    // Two estimators of one kind see the same resamples.
    EXPECT_EQ(got[0].second.resamples(), got[2].second.resamples());
    // The caller's generator ends after all the seeds plus worker 0's own draws. What the other
    // workers draw leaves no trace in it.
    EXPECT_EQ(g, expected_end);
  }
}

// The bits of the runtime that started a thread per worker, recorded from it
// (tabulon::testing::bits_hash of each estimator's sorted values and of the
// generator's 258 words taken as doubles) before workers shared threads.
TEST(resample, keeps_the_bits_of_one_thread_per_worker) {
  // Recorded constants catch what the recomputation above cannot: that one calls splitGen,
  // resampleVector and estimate itself, so a change inside them would move both sides alike.
  struct Case {
    std::int64_t w, n;
    std::uint64_t mean, std_dev, gen;
  };
  const Case cases[] = {
      {64, 1000, 0x4ab1da60f909c7a9ULL, 0xf84e3ae64ce04ef9ULL, 0x1916641c3571e956ULL},
      {64, 25000, 0x791715f17eeaceb9ULL, 0xb525cd5ca1fc15adULL, 0x554de524527c2dbaULL},
      {10000, 1000, 0x5872e65e708b1917ULL, 0x8630677e155bdb8eULL, 0xb1fb7c55dd7ebe96ULL},
      {10000, 25000, 0x4d5388d40fc60373ULL, 0x8bec0e3e3b6d06aaULL, 0x08a5c0e70e769f8cULL},
  };
  const std::vector<double> x{2.5, 1.0, 4.25, 3.0, 8.5, 0.5, 6.0};
  const std::vector<Estimator> es{rs::Mean{}, rs::StdDev{}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "W " << c.w << ", N " << c.n);
    Gen g = mixed_gen();
    const auto got = rs::detail::resampleWith(c.w, g, es, c.n, x);
    EXPECT_EQ(tabulon::testing::bits_hash(got.at(0).second.resamples()), c.mean);
    EXPECT_EQ(tabulon::testing::bits_hash(got.at(1).second.resamples()), c.std_dev);
    // A double holds any 32-bit word exactly, so the conversion loses nothing of the generator's
    // state before hashing.
    const std::vector<double> words(g.words().begin(), g.words().end());
    EXPECT_EQ(tabulon::testing::bits_hash(words), c.gen);
  }
}

// With one worker no generator is split off and the caller's own does all the draws. The match
// with resampleST holds for a single estimator only, since a second one would share resamples here
// but get new ones there.
TEST(resample, one_worker_one_estimator_is_the_sequential_bootstrap) {
  const std::vector<double> x{1, 2, 3, 4, 5, 6};
  const std::vector<Estimator> es{rs::Variance{}};
  Gen a = mixed_gen();
  Gen b = mixed_gen();
  const auto par = rs::detail::resampleWith(1, a, es, 50, x);
  const auto seq = rs::resampleST(b, es, 50, x);
  EXPECT_EQ(par.at(0).second, seq.at(0));
  EXPECT_EQ(a, b);
}

TEST(resample, edge_cases) {
  const std::vector<double> x{1, 2, 3};
  Gen g = mixed_gen();
  // No estimators: the generator is still split and the resamples drawn.
  EXPECT_TRUE(rs::detail::resampleWith(2, g, {}, 4, x).empty());
  // Four resamples over two workers leave two for worker 0, so g must show one split and two
  // resample draws. Worker 1 uses its own generator.
  Gen h = mixed_gen();
  rs::SplitGens hs = rs::splitGen(2, h);
  rs::resampleVector(hs[0], x);
  rs::resampleVector(hs[0], x);
  EXPECT_EQ(g, h);
  // A negative count with estimators fails before the generator is touched.
  Gen untouched = mixed_gen();
  const std::vector<Estimator> es{rs::Mean{}};
  // Here a negative count is an error, in contrast to resampleST, which treats it as no resamples.
  EXPECT_THROW(rs::detail::resampleWith(3, untouched, es, -1, x), std::length_error);
  EXPECT_EQ(untouched, mixed_gen());
  // An empty sample: every value is the statistic of an empty sample.
  const auto empty = rs::detail::resampleWith(2, g, es, 3, Sample{});
  EXPECT_TRUE(std::isnan(empty[0].second.fullSample()));
  EXPECT_EQ(empty[0].second.resamples().size(), 3u);
}

TEST(resample, worker_count_below_one_is_refused) {
  // No worker would fill no position: the values would stay zero.
  const std::vector<double> x{1, 2, 3};
  const std::vector<Estimator> es{rs::Mean{}};
  // The count is rejected before any split, so a caller who catches the error still has an
  // unchanged generator.
  for (const std::int64_t w : {0, -3}) {
    Gen g = mixed_gen();
    EXPECT_THROW_MSG(rs::detail::resampleWith(w, g, es, 5, x), tabulon::Error,
                     "Tabulon.Resampling.resample: number of workers must be positive, got " +
                         std::to_string(w));
    EXPECT_EQ(g, mixed_gen());
  }
}

TEST(resample, a_failing_statistic_stops_the_workers_and_reaches_the_caller) {
  const std::vector<double> x{1, 2, 3, 4};
  for (const std::int64_t w : {4, 100000}) {
    SCOPED_TRACE(w);
    // The statistic runs on several threads at once, so the counter has to be atomic. Each
    // increment returns a different number, hence exactly one call sees 10 and throws.
    std::atomic<int> calls{0};
    const std::vector<Estimator> es{rs::Function{[&](Sample s) {
      if (++calls == 10) throw std::runtime_error("statistic failed");
      return s.empty() ? 0.0 : s[0];
    }}};
    Gen g = mixed_gen();
    // The exception is raised on whichever worker reaches the tenth call and must arrive with its
    // type and message intact. Other workers may finish some evaluations before they notice, so
    // the bound on calls below is loose: half of the 200000 resamples.
    EXPECT_THROW_MSG(rs::detail::resampleWith(w, g, es, 200000, x), std::runtime_error,
                     "statistic failed");
    // The others stopped: far fewer statistics than resamples were taken.
    EXPECT_LT(calls.load(), 100000);
  }
}

TEST(resample, reads_the_worker_count_once) {
  const std::vector<double> x{1, 2, 3};
  const std::vector<Estimator> es{rs::Mean{}};
  Gen a = mixed_gen();
  Gen b = mixed_gen();
  // This overload chooses the worker count itself, and the count affects the values through the
  // split. Equal starting states can only give equal results and end states if both calls use the
  // same count.
  EXPECT_EQ(rs::resample(a, es, 20, x).at(0).second, rs::resample(b, es, 20, x).at(0).second);
  EXPECT_EQ(a, b);
}

}  // namespace
