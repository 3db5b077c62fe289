#include "detail/parallel.hpp"

#include <sched.h>

#include <charconv>      // std::from_chars
#include <cstdlib>       // std::getenv
#include <cstring>       // std::strlen
#include <mutex>         // std::mutex, std::lock_guard
#include <stop_token>    // std::stop_source
#include <system_error>  // std::errc
#include <thread>        // std::jthread

namespace tabulon::detail {

std::int64_t configured_workers() {
  if (const char* env = std::getenv("TABULON_WORKERS")) {
    std::int64_t w = 0;
    const char* end = env + std::strlen(env);
    const auto [ptr, ec] = std::from_chars(env, end, w);
    if (ec == std::errc() && ptr == end && w > 0) return w;
  }
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? static_cast<std::int64_t>(hw) : 1;
}

std::vector<std::int64_t> balanceResamples(std::int64_t n, std::int64_t w) {
  if (w < 1) return {};
  const std::int64_t q = n / w;
  const std::int64_t r = n % w;
  std::vector<std::int64_t> counts(static_cast<std::size_t>(w), q);
  for (std::int64_t j = 0; j < r; ++j) ++counts[static_cast<std::size_t>(j)];
  return counts;
}

void run_workers(std::int64_t w, const std::function<void(std::int64_t, std::stop_token)>& work) {
  if (w < 1) return;
  std::stop_source stop;
  std::mutex guard;
  std::exception_ptr failure;
  const auto fail = [&](std::exception_ptr e) {
    const std::lock_guard<std::mutex> lock(guard);
    if (!failure) failure = std::move(e);
    stop.request_stop();
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(w));
    try {
      for (std::int64_t j = 0; j < w; ++j) {
        threads.emplace_back([&, j] {
          try {
            work(j, stop.get_token());
          } catch (...) {
            fail(std::current_exception());
          }
        });
      }
    } catch (...) {
      // A thread that could not start: the ones running stop early.
      fail(std::current_exception());
    }
  }  // jthreads join here
  if (failure) std::rethrow_exception(failure);
}

}  // namespace tabulon::detail
