#include "src/desktop_sync/starting_thread.h"

#include <condition_variable>
#include <mutex>

#include "platform/runtime/threads.h"
#include "src/desktop_sync/pipe_discard.h"

namespace dazo_desktop::desktop_sync {
namespace {

struct StartingThread {
  std::mutex one_at_a_time;
  std::mutex lock;
  std::condition_variable given;
  std::condition_variable ran;
  const std::function<void()>* start = nullptr;

  void serve() {
    platform::runtime::set_current_thread_name("sidecar start");
    std::unique_lock held(lock);
    for (;;) {
      given.wait(held, [this] { return start != nullptr; });
      (*start)();
      start = nullptr;
      ran.notify_one();
    }
  }
};

StartingThread& starting_thread() {
  // Never destroyed: the thread waits on it until the process ends.
  static StartingThread* const thread = [] {
    auto* made = new StartingThread;
    platform::runtime::spawn_detached([made] { made->serve(); }, kThreadFailure);
    return made;
  }();
  return *thread;
}

}  // namespace

void run_on_starting_thread(const std::function<void()>& start) {
  StartingThread& thread = starting_thread();
  std::lock_guard<std::mutex> mine(thread.one_at_a_time);
  std::unique_lock held(thread.lock);
  thread.start = &start;
  thread.given.notify_one();
  thread.ran.wait(held, [&thread] { return thread.start == nullptr; });
}

}  // namespace dazo_desktop::desktop_sync
