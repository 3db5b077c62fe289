#include "detail/parallel.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tabulon/random.hpp"
#include "tabulon/resampling.hpp"
#include "test_util.hpp"

namespace {

namespace d = tabulon::detail;

// However many workers there are, they share at most the machine's threads,
// none of them the caller's, and each worker runs once.
TEST(Parallel, WorkersShareAtMostTheMachinesThreads) {
  const std::int64_t t = d::worker_threads(std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(t, std::max<std::int64_t>(1, std::thread::hardware_concurrency()));
  for (const std::int64_t w : {std::int64_t{1}, t, 3 * t + 1, std::int64_t{100000}}) {
    SCOPED_TRACE(w);
    EXPECT_EQ(d::worker_threads(w), std::min(w, t));
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(w));
    std::mutex guard;
    std::set<std::thread::id> ids;
    d::run_workers(w, [&](std::int64_t j, std::stop_token) {
      ++runs[static_cast<std::size_t>(j)];
      const std::lock_guard<std::mutex> lock(guard);
      ids.insert(std::this_thread::get_id());
    });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_LE(static_cast<std::int64_t>(ids.size()), std::min(w, t));
    EXPECT_FALSE(ids.contains(std::this_thread::get_id()));
  }
  d::run_workers(0, [](std::int64_t, std::stop_token) { FAIL() << "no worker expected"; });
  EXPECT_EQ(d::worker_threads(0), 0);
  EXPECT_EQ(d::worker_threads(-5), 0);
}

// As many workers as threads all run at once: each must see the others
// arrive before it ends.
TEST(Parallel, AsManyWorkersAsThreadsRunAtOnce) {
  const std::int64_t t = d::worker_threads(std::numeric_limits<std::int64_t>::max());
  std::vector<std::thread::id> ids(static_cast<std::size_t>(t));
  std::atomic<std::int64_t> arrived{0};
  d::run_workers(t, [&](std::int64_t j, std::stop_token) {
    ids[static_cast<std::size_t>(j)] = std::this_thread::get_id();
    ++arrived;
    while (arrived.load() < t) std::this_thread::yield();
  });
  for (std::size_t i = 0; i < ids.size(); ++i) {
    for (std::size_t k = 0; k < i; ++k) EXPECT_NE(ids[i], ids[k]);
  }
}

// Workers that meet: each records its thread and waits for the others, up to
// a deadline far beyond any scheduling delay, so that a runtime running them
// one after another fails the test instead of hanging it.
class Meeting {
 public:
  explicit Meeting(std::int64_t w) : ids_(static_cast<std::size_t>(w)) {}

  void arrive(std::int64_t j) {
    std::unique_lock<std::mutex> lock(guard_);
    ids_[static_cast<std::size_t>(j)] = std::this_thread::get_id();
    ++arrived_;
    all_.notify_all();
    if (!all_.wait_for(lock, std::chrono::seconds(60), [&] { return arrived_ == ids_.size(); })) {
      ++missed_;
    }
  }

  // Every worker saw all the others arrive, each on a thread of its own that
  // is not the caller's.
  void expect_met() const {
    EXPECT_EQ(missed_, 0u);
    const std::set<std::thread::id> distinct(ids_.begin(), ids_.end());
    EXPECT_EQ(distinct.size(), ids_.size());
    EXPECT_FALSE(distinct.contains(std::this_thread::get_id()));
  }

 private:
  std::mutex guard_;
  std::condition_variable all_;
  std::vector<std::thread::id> ids_;
  std::size_t arrived_ = 0;
  std::size_t missed_ = 0;
};

// Up to the machine's threads every worker runs on a thread of its own, all
// at the same time: a short worker's thread does not go on to run another,
// and all of them meet, with claims or without, and in the bootstrap's split
// workers (three workers and ten resamples once ran on one thread).
TEST(Parallel, EachWorkerHasAThreadOfItsOwnUpToTheMachinesThreads) {
  const std::int64_t t = d::worker_threads(std::numeric_limits<std::int64_t>::max());
  std::set<std::int64_t> counts;
  for (const std::int64_t w : {1, 2, 3, 4, 8}) counts.insert(std::min(w, t));
  counts.insert(t);
  std::array<std::uint32_t, 256> seed{};
  for (std::uint32_t i = 0; i < 256; ++i) seed[i] = i * 2246822519u + 7u;
  for (const std::int64_t w : counts) {
    SCOPED_TRACE(w);
    for (int round = 0; round < 50; ++round) {
      std::vector<std::thread::id> ids(static_cast<std::size_t>(w));
      d::run_workers(w, [&](std::int64_t j, std::stop_token) {
        ids[static_cast<std::size_t>(j)] = std::this_thread::get_id();
      });
      ASSERT_EQ(std::set<std::thread::id>(ids.begin(), ids.end()).size(), ids.size()) << round;
      std::vector<std::thread::id> split(static_cast<std::size_t>(w));
      tabulon::random::Gen g = tabulon::random::initialize(seed);
      d::run_split_workers(w, g, 10 + w,
                           [&](std::int64_t j, tabulon::random::Gen&, d::Share, std::stop_token) {
                             split[static_cast<std::size_t>(j)] = std::this_thread::get_id();
                           });
      ASSERT_EQ(std::set<std::thread::id>(split.begin(), split.end()).size(), split.size())
          << round;
    }
    Meeting plain(w);
    d::run_workers(w, [&](std::int64_t j, std::stop_token) { plain.arrive(j); });
    plain.expect_met();
    Meeting claimed(w);
    std::vector<std::int64_t> order;  // written under the runtime's lock only
    std::vector<std::size_t> slots(static_cast<std::size_t>(w));
    d::run_workers(
        w,
        [&](std::int64_t j, std::size_t slot) {
          order.push_back(j);
          slots[static_cast<std::size_t>(j)] = slot;
        },
        [&](std::int64_t j, std::size_t, std::stop_token) { claimed.arrive(j); });
    claimed.expect_met();
    for (std::int64_t j = 0; j < w; ++j) {
      EXPECT_EQ(order[static_cast<std::size_t>(j)], j);
      EXPECT_EQ(slots[static_cast<std::size_t>(j)], static_cast<std::size_t>(j));
    }
    Meeting drawing(w);
    tabulon::random::Gen g = tabulon::random::initialize(seed);
    d::run_split_workers(w, g, 10 + w,
                         [&](std::int64_t j, tabulon::random::Gen&, d::Share, std::stop_token) {
                           drawing.arrive(j);
                         });
    drawing.expect_met();
  }
}

// A failing worker ends the call without a hang: the running ones see the
// stop request between units of work, no worker starts after it, and the
// failure reaches the caller. The failing worker is among the first the
// threads take, so the spinning ones cannot hold every thread.
TEST(Parallel, FailureStopsTheOthersAndReachesTheCaller) {
  const std::int64_t t = d::worker_threads(std::numeric_limits<std::int64_t>::max());
  const std::int64_t failing = std::min<std::int64_t>(2, t - 1);
  for (const std::int64_t w : {std::int64_t{4}, std::int64_t{100000}}) {
    SCOPED_TRACE(w);
    std::atomic<std::int64_t> started{0};
    EXPECT_THROW_MSG(d::run_workers(w,
                                    [&](std::int64_t j, std::stop_token stop) {
                                      ++started;
                                      if (j == failing) throw std::runtime_error("worker failed");
                                      while (!stop.stop_requested()) {
                                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                                      }
                                    }),
                     std::runtime_error, "worker failed");
    // Taken in turn, the workers before the failing one have started; on
    // threads of their own, one may see the stop before it starts.
    EXPECT_GE(started.load(), w <= t ? 1 : failing + 1);
    EXPECT_LE(started.load(), std::min(w, t));
  }
}

// The claims run one at a time in worker order, each on the thread that then
// runs the worker, and no two running workers share a slot: the state that a
// caller keeps per slot serves one worker at a time.
TEST(Parallel, ClaimsRunInOrderOnTheTakingThreadWithASlotOfItsOwn) {
  constexpr std::int64_t w = 10000;
  const std::int64_t t = d::worker_threads(w);
  std::vector<std::int64_t> claimed;  // written under the runtime's lock only
  std::vector<std::size_t> slots(static_cast<std::size_t>(w));
  std::vector<std::thread::id> claimers(static_cast<std::size_t>(w));
  std::vector<std::atomic<int>> busy(static_cast<std::size_t>(t));
  std::atomic<int> mismatches{0};
  d::run_workers(
      w,
      [&](std::int64_t j, std::size_t slot) {
        claimed.push_back(j);
        slots[static_cast<std::size_t>(j)] = slot;
        claimers[static_cast<std::size_t>(j)] = std::this_thread::get_id();
      },
      [&](std::int64_t j, std::size_t slot, std::stop_token) {
        const auto jj = static_cast<std::size_t>(j);
        if (slot >= busy.size() || slots[jj] != slot ||
            claimers[jj] != std::this_thread::get_id() || busy[slot]++ != 0) {
          ++mismatches;
          return;
        }
        std::this_thread::yield();
        --busy[slot];
      });
  EXPECT_EQ(mismatches.load(), 0);
  ASSERT_EQ(claimed.size(), static_cast<std::size_t>(w));
  for (std::int64_t j = 0; j < w; ++j) EXPECT_EQ(claimed[static_cast<std::size_t>(j)], j);
  // A failing claim stops the call like a failing worker; no later worker is
  // taken.
  std::atomic<std::int64_t> ran{0};
  EXPECT_THROW_MSG(d::run_workers(
                       w,
                       [](std::int64_t j, std::size_t) {
                         if (j == 5) throw std::runtime_error("claim failed");
                       },
                       [&](std::int64_t, std::size_t, std::stop_token) { ++ran; }),
                   std::runtime_error, "claim failed");
  EXPECT_LE(ran.load(), 5);
}

TEST(Parallel, MapKeepsOrderAndFailedElementsRethrowWhenUsed) {
  const auto out = d::parallel_map<int>(3, 10, [](std::size_t i) {
    if (i == 4) throw std::out_of_range("element 4");
    return static_cast<int>(i * i);
  });
  ASSERT_EQ(out.size(), 10u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i == 4) {
      EXPECT_THROW_MSG(out[i].get(), std::out_of_range, "element 4");
    } else {
      EXPECT_EQ(out[i].get(), static_cast<int>(i * i));
    }
  }
  EXPECT_TRUE((d::parallel_map<int>(8, 0, [](std::size_t) { return 1; }).empty()));
}

// TABULON_WORKERS counts when it is an integer from 1 to the ceiling; any
// other text, one past the ceiling and values past 64 bits fall back to the
// CPUs, as when it is unset.
TEST(Parallel, WorkerCountFromTheEnvironment) {
  const char* saved = std::getenv("TABULON_WORKERS");
  const std::string keep = saved ? saved : "";
  unsetenv("TABULON_WORKERS");
  const std::int64_t cpus = d::configured_workers();
  EXPECT_GE(cpus, 1);
  struct Case {
    const char* text;
    std::int64_t workers;
  };
  const Case cases[] = {
      {"3", 3},
      {"1", 1},
      {"100000", 100000},
      {"1048576", d::max_configured_workers},
      {"1048577", cpus},
      {"9223372036854775807", cpus},
      {"99999999999999999999", cpus},
      {"-9223372036854775809", cpus},
      {"0", cpus},
      {"-2", cpus},
      {"x", cpus},
      {"4x", cpus},
      {" 4", cpus},
      {"", cpus},
  };
  for (const Case& c : cases) {
    setenv("TABULON_WORKERS", c.text, 1);
    EXPECT_EQ(d::configured_workers(), c.workers) << '"' << c.text << '"';
  }
  if (saved) {
    setenv("TABULON_WORKERS", keep.c_str(), 1);
  } else {
    unsetenv("TABULON_WORKERS");
  }
}

// The shares lie in worker order and cover [0, n) exactly, the first n mod w
// one larger than the rest; at the largest counts no sum overflows.
TEST(Parallel, BalancedSharesCoverTheResamplesInOrder) {
  constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t n, w;
  };
  const Case cases[] = {{0, 1}, {0, 5}, {7, 1}, {7, 3}, {3, 7}, {12, 4}, {1000, 64}, {5, 100000}};
  for (const Case& c : cases) {
    std::int64_t next = 0;
    for (std::int64_t j = 0; j < c.w; ++j) {
      const d::Share s = d::balanceResamples(c.n, c.w, j);
      EXPECT_EQ(s.first, next) << c.n << " " << c.w << " " << j;
      EXPECT_EQ(s.count, c.n / c.w + (j < c.n % c.w ? 1 : 0)) << c.n << " " << c.w << " " << j;
      next += s.count;
    }
    EXPECT_EQ(next, c.n);
  }
  // INT64_MAX = 7·1317624576693539401: seven equal shares.
  const d::Share last7 = d::balanceResamples(big, 7, 6);
  EXPECT_EQ(last7.first, 6 * 1317624576693539401);
  EXPECT_EQ(last7.count, 1317624576693539401);
  // Over INT64_MAX workers each of the first INT64_MAX − 1 has one; the last none.
  EXPECT_EQ(d::balanceResamples(big - 1, big, big - 2).first, big - 2);
  EXPECT_EQ(d::balanceResamples(big - 1, big, big - 2).count, 1);
  EXPECT_EQ(d::balanceResamples(big - 1, big, big - 1).first, big - 1);
  EXPECT_EQ(d::balanceResamples(big - 1, big, big - 1).count, 0);
}

// Worker j draws with the generator that splitGen gives in position j, the
// workers without resamples are not run, and the caller's generator ends where
// splitGen and worker 0's draws leave it.
TEST(Parallel, SplitWorkersDrawAsTheSplitGeneratorsWould) {
  std::array<std::uint32_t, 256> seed{};
  for (std::uint32_t i = 0; i < 256; ++i) seed[i] = i * 2654435761u + 99u;
  struct Case {
    std::int64_t w, n;
  };
  const Case cases[] = {{1, 0}, {1, 9}, {4, 0}, {4, 3}, {4, 10}, {300, 7}, {300, 1000}, {2, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "W " << c.w << ", N " << c.n);
    tabulon::random::Gen g = tabulon::random::initialize(seed);
    tabulon::random::Gen h = g;
    tabulon::resampling::SplitGens expected = tabulon::resampling::splitGen(c.w, h);
    std::vector<std::vector<std::uint32_t>> drawn(static_cast<std::size_t>(c.w));
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.w));
    d::run_split_workers(
        c.w, g, c.n, [&](std::int64_t j, tabulon::random::Gen& gen, d::Share s, std::stop_token) {
          const auto jj = static_cast<std::size_t>(j);
          ++runs[jj];
          if (j == 0 && &gen != &g) ADD_FAILURE() << "worker 0 not on g";
          const d::Share want = d::balanceResamples(c.n, c.w, j);
          if (s.first != want.first || s.count != want.count || s.count < 1) {
            ADD_FAILURE() << "share of worker " << j;
          }
          for (std::int64_t k = 0; k < s.count; ++k) {
            drawn[jj].push_back(gen.uniformWord32());
          }
        });
    for (std::int64_t j = 0; j < c.w; ++j) {
      const auto jj = static_cast<std::size_t>(j);
      const std::int64_t count = c.n > 0 ? d::balanceResamples(c.n, c.w, j).count : 0;
      EXPECT_EQ(runs[jj].load(), count > 0 ? 1 : 0) << j;
      std::vector<std::uint32_t> want;
      for (std::int64_t k = 0; k < count; ++k) want.push_back(expected[jj].uniformWord32());
      EXPECT_EQ(drawn[jj], want) << j;
    }
    EXPECT_EQ(g, h);
  }
}

}  // namespace
