#pragma once

// The library's one parallel runtime: W workers on threads of their own, the
// caller waiting for all of them. A failure in one worker asks the others to
// stop (they look at their stop token between units of work) and is rethrown
// in the caller once every worker has ended, so no failure escapes a thread
// and no worker outlives the call.

#include <algorithm>   // std::min
#include <cstddef>     // std::size_t
#include <cstdint>     // std::int64_t
#include <exception>   // std::exception_ptr
#include <functional>  // std::function
#include <stop_token>  // std::stop_token
#include <utility>     // std::move
#include <vector>      // std::vector

#include "tabulon/outcome.hpp"  // tabulon::Outcome

namespace tabulon::detail {

/// The process's configured worker count: TABULON_WORKERS when it holds a
/// positive integer, otherwise the CPUs this process may run on; at least 1.
/// Read afresh at every call.
std::int64_t configured_workers();

/// Runs work(j, stop) for j = 0 … w − 1, each on a thread of its own, and
/// returns when all have ended. The first failure (in worker order of
/// occurrence) requests a stop of the others and is rethrown here. w < 1 runs
/// nothing.
void run_workers(std::int64_t w, const std::function<void(std::int64_t, std::stop_token)>& work);

/// How many of n resamples each of w workers draws: the first n mod w get
/// one more than the rest; empty for w < 1.
std::vector<std::int64_t> balanceResamples(std::int64_t n, std::int64_t w);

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
