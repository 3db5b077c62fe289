#include "detail/parallel.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "test_util.hpp"

namespace {

namespace d = tabulon::detail;

TEST(Parallel, EveryWorkerRunsOnItsOwnThread) {
  std::vector<std::thread::id> ids(4);
  std::atomic<int> arrived{0};
  d::run_workers(4, [&](std::int64_t j, std::stop_token) {
    ids[static_cast<std::size_t>(j)] = std::this_thread::get_id();
    // All four must be running at once for the count to reach 4.
    ++arrived;
    while (arrived.load() < 4) std::this_thread::yield();
  });
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NE(ids[i], std::this_thread::get_id());
    for (std::size_t k = 0; k < i; ++k) EXPECT_NE(ids[i], ids[k]);
  }
  d::run_workers(0, [](std::int64_t, std::stop_token) { FAIL() << "no worker expected"; });
}

// A failing worker ends the call without a hang: the others see the stop
// request between units of work, and the failure reaches the caller.
TEST(Parallel, FailureStopsTheOthersAndReachesTheCaller) {
  std::atomic<std::int64_t> units{0};
  EXPECT_THROW_MSG(d::run_workers(4,
                                  [&](std::int64_t j, std::stop_token stop) {
                                    if (j == 2) throw std::runtime_error("worker 2 failed");
                                    while (!stop.stop_requested()) {
                                      ++units;
                                      std::this_thread::sleep_for(std::chrono::microseconds(50));
                                    }
                                  }),
                   std::runtime_error, "worker 2 failed");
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

TEST(Parallel, WorkerCountFromTheEnvironment) {
  const char* saved = std::getenv("TABULON_WORKERS");
  const std::string keep = saved ? saved : "";
  setenv("TABULON_WORKERS", "3", 1);
  EXPECT_EQ(d::configured_workers(), 3);
  for (const char* bad : {"0", "-2", "x", "4x", ""}) {
    setenv("TABULON_WORKERS", bad, 1);
    EXPECT_GE(d::configured_workers(), 1) << bad;
  }
  unsetenv("TABULON_WORKERS");
  EXPECT_GE(d::configured_workers(), 1);
  if (saved) setenv("TABULON_WORKERS", keep.c_str(), 1);
}

}  // namespace
