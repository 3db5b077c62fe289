#pragma once

// The library's one parallel runtime: up to the machine's threads, W workers
// each on a thread of its own, all at once; beyond that, as many threads as
// the machine has, each taking whole workers in turn (a thread per worker
// would exhaust the process at large W). The caller waits for all of them.
// The workers, not the threads, decide a result, so any W gives the same
// result on any machine. A failure in one worker asks the others to stop
// (they look at their stop token between units of work; no worker starts
// after it) and is rethrown in the caller once every thread has ended, so no
// failure escapes a thread and no worker outlives the call.

#include <algorithm>   // std::min
#include <cstddef>     // std::size_t
#include <cstdint>     // std::int64_t
#include <exception>   // std::current_exception
#include <functional>  // std::function
#include <stop_token>  // std::stop_token
#include <vector>      // std::vector

#include "tabulon/outcome.hpp"  // tabulon::Outcome
#include "tabulon/random.hpp"   // random::Gen

namespace tabulon::detail {

/// The process's configured worker count: TABULON_WORKERS when it holds an
/// integer from 1 to max_configured_workers, otherwise the CPUs this process
/// may run on; at least 1. Read afresh at every call.
std::int64_t configured_workers();

/// The largest worker count taken from TABULON_WORKERS. Every worker of a
/// bootstrap costs 256 generator steps even when it draws nothing, about
/// three quarters of a second at this count.
inline constexpr std::int64_t max_configured_workers = std::int64_t{1} << 20;

/// The threads that w workers run on: the machine's hardware threads (at
/// least 1, read once per process), never more than w; 0 for w < 1.
std::int64_t worker_threads(std::int64_t w);

/// Runs work(j, stop) for j = 0 … w − 1 on worker_threads(w) threads of their
/// own. When w is at most the machine's threads, worker j runs on thread j and
/// all run at the same time; otherwise each thread takes the next worker not
/// yet taken, in increasing j, and runs it whole, and a worker must not wait
/// for one with a larger j: it may not have started. Returns when all have
/// ended. The first failure (in order of occurrence) requests a stop of the
/// others and is rethrown here; a worker's own thread that could not start is
/// one, as is a call where no thread started. w < 1 runs nothing.
void run_workers(std::int64_t w, const std::function<void(std::int64_t, std::stop_token)>& work);

/// run_workers with a first step: the thread that takes worker j calls
/// claim(j, slot) and then work(j, slot, stop). The claims run one at a time
/// and in increasing j, so they may draw from one source in order; a worker
/// on a thread of its own starts once its claim is made. slot (below
/// worker_threads(w), and j itself when each worker has its own thread)
/// belongs to the taking thread, so state kept per slot serves one worker at
/// a time.
void run_workers(std::int64_t w, const std::function<void(std::int64_t, std::size_t)>& claim,
                 const std::function<void(std::int64_t, std::size_t, std::stop_token)>& work);

/// Worker j's share of n ≥ 0 resamples over w workers: the first n mod w
/// workers get one more than the rest, and the shares lie in worker order
/// (`first` is the position of the worker's first resample).
struct Share {
  std::int64_t first;
  std::int64_t count;
};
Share balanceResamples(std::int64_t n, std::int64_t w, std::int64_t j);

/// The generator that splitting g creates next: 256 words drawn from g seed it.
random::Gen split_next(random::Gen& g);

/// The bootstrap's workers: n resamples shared over w workers by
/// balanceResamples, worker j drawing with the generator that
/// resampling::splitGen(w, g) gives it in position j (g itself for j = 0).
/// Runs work(j, gen, share, stop) for each worker with resamples to draw, and
/// leaves g where splitGen and worker 0 leave it. Only those workers run and
/// hold a generator; the seeds of the others are drawn and dropped, so a
/// worker without resamples costs its 256 generator steps and nothing more.
void run_split_workers(
    std::int64_t w, random::Gen& g, std::int64_t n,
    const std::function<void(std::int64_t, random::Gen&, Share, std::stop_token)>& work);

/// f(i) for i = 0 … n − 1 on w workers (each takes every w-th index), results
/// in index order; a failed element holds its failure instead of a value.
template <class T, class F>
std::vector<Outcome<T>> parallel_map(std::int64_t w, std::size_t n, F&& f) {
  std::vector<Outcome<T>> out(n);
  if (n == 0) return out;
  const std::size_t workers = w < 1 ? 1 : std::min(static_cast<std::size_t>(w), n);
  run_workers(static_cast<std::int64_t>(workers), [&](std::int64_t j, std::stop_token) {
    for (std::size_t i = static_cast<std::size_t>(j); i < n; i += workers) {
      try {
        out[i] = Outcome<T>(f(i));
      } catch (...) {
        out[i] = Outcome<T>(std::current_exception());
      }
    }
  });
  return out;
}

}  // namespace tabulon::detail
