#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::runtime {

// The async task runtime: a fixed pool of workers for short tasks and a
// blocking pool (a thread per job) for work that waits a long time, so a long
// wait never occupies a worker that other tasks need.
class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers = 4);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> job);

 private:
  void worker_loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
  bool stopping_ = false;
};

}  // namespace platform::runtime
