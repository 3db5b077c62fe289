#include "detail/parallel.hpp"

#include <sched.h>

#include <array>               // std::array
#include <charconv>            // std::from_chars
#include <condition_variable>  // std::condition_variable
#include <cstdlib>             // std::getenv
#include <cstring>             // std::strlen
#include <mutex>               // std::mutex, std::lock_guard
#include <stop_token>          // std::stop_source
#include <system_error>        // std::errc
#include <thread>              // std::jthread, std::thread::hardware_concurrency
#include <utility>             // std::move

namespace tabulon::detail {

std::int64_t configured_workers() {
  if (const char* env = std::getenv("TABULON_WORKERS")) {
    std::int64_t w = 0;
    const char* end = env + std::strlen(env);
    const auto [ptr, ec] = std::from_chars(env, end, w);
    if (ec == std::errc() && ptr == end && w > 0 && w <= max_configured_workers) return w;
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

std::int64_t worker_threads(std::int64_t w) {
  // Read once, so that every call of a process sees one count: callers size
  // their per-slot state by it before the runtime starts that many threads.
  static const std::int64_t machine =
      std::max<std::int64_t>(1, std::thread::hardware_concurrency());
  return w < 1 ? 0 : std::min(w, machine);
}

void run_workers(std::int64_t w, const std::function<void(std::int64_t, std::size_t)>& claim,
                 const std::function<void(std::int64_t, std::size_t, std::stop_token)>& work) {
  if (w < 1) return;
  const std::int64_t threads = worker_threads(w);
  // Up to the machine's threads every worker has a thread of its own and all
  // run at once; beyond, the threads take the workers in turn.
  const bool own_thread = threads == w;
  std::stop_source stop;
  std::mutex guard;
  std::condition_variable turn;  // signals a change of next or a stop
  std::int64_t next = 0;         // the next worker to take, under guard
  std::exception_ptr failure;
  const auto fail_locked = [&](std::exception_ptr e) {
    if (!failure) failure = std::move(e);
    stop.request_stop();
    turn.notify_all();
  };
  const auto fail = [&](std::exception_ptr e) {
    const std::lock_guard<std::mutex> lock(guard);
    fail_locked(std::move(e));
  };
  // Takes the next worker under the lock, with its claim; -1 when none is
  // left or the call is stopped. A thread of its own waits for its worker's
  // turn, so that the claims still run in worker order.
  const auto take = [&](std::size_t slot) -> std::int64_t {
    std::unique_lock<std::mutex> lock(guard);
    if (own_thread) {
      const auto mine = static_cast<std::int64_t>(slot);
      turn.wait(lock, [&] { return next == mine || stop.stop_requested(); });
    }
    if (next == w || stop.stop_requested()) return -1;
    const std::int64_t j = next++;
    try {
      if (claim) claim(j, slot);
    } catch (...) {
      // Stopped before the lock is let go: no later worker is taken.
      fail_locked(std::current_exception());
      return -1;
    }
    if (own_thread) turn.notify_all();
    return j;
  };
  const auto run = [&](std::size_t slot) {
    try {
      if (own_thread && !claim) {
        // Without claims nothing orders the workers: each starts at once.
        if (!stop.stop_requested()) work(static_cast<std::int64_t>(slot), slot, stop.get_token());
        return;
      }
      for (;;) {
        const std::int64_t j = take(slot);
        if (j < 0) return;
        work(j, slot, stop.get_token());
        if (own_thread) return;
      }
    } catch (...) {
      fail(std::current_exception());
    }
  };
  {
    std::vector<std::jthread> pool;
    try {
      pool.reserve(static_cast<std::size_t>(threads));
      for (std::int64_t t = 0; t < threads; ++t) {
        pool.emplace_back(run, static_cast<std::size_t>(t));
      }
    } catch (...) {
      // Taken in turn, the threads already running take every worker, and
      // only a call without them fails. A worker whose own thread did not
      // start has none to run it: the call fails and the others stop.
      if (own_thread || pool.empty()) fail(std::current_exception());
    }
  }  // jthreads join here
  if (failure) std::rethrow_exception(failure);
}

void run_workers(std::int64_t w, const std::function<void(std::int64_t, std::stop_token)>& work) {
  run_workers(w, {},
              [&](std::int64_t j, std::size_t, std::stop_token stop) { work(j, std::move(stop)); });
}

Share balanceResamples(std::int64_t n, std::int64_t w, std::int64_t j) {
  const std::int64_t q = n / w;
  const std::int64_t r = n % w;
  return {j * q + std::min(j, r), j < r ? q + 1 : q};
}

random::Gen split_next(random::Gen& g) {
  std::array<std::uint32_t, 256> seed;
  for (std::uint32_t& word : seed) word = g.uniformWord32();
  return random::initialize(seed);
}

void run_split_workers(
    std::int64_t w, random::Gen& g, std::int64_t n,
    const std::function<void(std::int64_t, random::Gen&, Share, std::stop_token)>& work) {
  if (w < 1) return;
  // The workers with resamples are the first min(w, n); the others draw
  // nothing and only their seeds count.
  const std::int64_t drawing = n >= w ? w : std::max<std::int64_t>(n, 0);
  const auto skip_seeds = [&](std::int64_t workers) {
    for (std::int64_t j = 0; j < workers; ++j) {
      for (int k = 0; k < 256; ++k) g.uniformWord32();
    }
  };
  if (drawing == 0) {
    skip_seeds(w - 1);
    return;
  }
  // Worker 0 draws from g after every seed, so it is taken last: the i-th
  // worker taken is i + 1, and the last is 0. A thread's generator lives in
  // its slot, seeded when the thread takes its next worker.
  std::vector<random::Gen> gens(static_cast<std::size_t>(worker_threads(drawing)), g);
  const auto worker = [drawing](std::int64_t i) { return i + 1 < drawing ? i + 1 : 0; };
  run_workers(
      drawing,
      [&](std::int64_t i, std::size_t slot) {
        if (worker(i) != 0) {
          gens[slot] = split_next(g);
        } else {
          skip_seeds(w - drawing);
        }
      },
      [&](std::int64_t i, std::size_t slot, std::stop_token stop) {
        const std::int64_t j = worker(i);
        work(j, j == 0 ? g : gens[slot], balanceResamples(n, w, j), std::move(stop));
      });
}

}  // namespace tabulon::detail
