#include "platform/runtime/task_runtime.h"

#include <system_error>

#include "platform/base/fatal.h"
#include "platform/runtime/threads.h"

namespace platform::runtime {

TaskRuntime::TaskRuntime(std::size_t workers) {
  try {
    for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { worker_loop(); });
  } catch (const std::system_error& e) {
    fatal(std::string("OS can't spawn worker thread: ") + e.what());
  }
}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : workers_) t.join();
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void TaskRuntime::spawn_blocking(std::function<void()> job) {
  spawn_detached(std::move(job), "OS can't spawn worker thread");
}

void TaskRuntime::worker_loop() {
  set_current_thread_name("async-worker");
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

}  // namespace platform::runtime
