#pragma once

#include <functional>
#include <future>
#include <type_traits>
#include <utility>

namespace platform::runtime {

// Records the calling thread as the one that runs the GLib main loop.
void mark_main_thread();
bool on_main_thread();

// Queues a job on the main loop. Safe from any thread; the job runs once, later,
// on the main thread. A dropped source frees the job without running it.
void post_to_main(std::function<void()> job);

// Runs fn on the main thread and waits for its result. On the main thread it
// runs in place, so a main-thread caller never deadlocks on itself.
template <class F>
auto run_on_main(F&& fn) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return fn();
  auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(fn));
  std::future<R> result = task->get_future();
  post_to_main([task] { (*task)(); });
  return result.get();
}

}  // namespace platform::runtime
