#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dazo_device {

// The "keep capturing" flag of one capture, shared by its handle, its capture
// thread and its data callback, with the park/wake the capture thread sleeps on.
class CaptureRun {
 public:
  bool running() const { return running_.load(std::memory_order_acquire); }
  void clear() { running_.store(false, std::memory_order_release); }

  // Sleeps until woken or the time-out passes; a wake that came first is not lost.
  void park_for(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, timeout, [this] { return woken_; });
    woken_ = false;
  }

  void wake() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      woken_ = true;
    }
    cv_.notify_one();
  }

 private:
  std::atomic<bool> running_{true};
  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
};

}  // namespace dazo_device
