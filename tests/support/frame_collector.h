#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "device/native/src/audio_capture/pcm_capture_types.h"

namespace dazo_test {

// Receives the frames of one capture, as the page's channel would.
class FrameCollector : public std::enable_shared_from_this<FrameCollector> {
 public:
  static std::shared_ptr<FrameCollector> make() {
    return std::shared_ptr<FrameCollector>(new FrameCollector());
  }

  dazo_device::FrameSink sink() {
    return [self = shared_from_this()](std::vector<uint8_t> frame) { self->receive(std::move(frame)); };
  }

  // Waits (generously) until at least this many bytes arrived.
  bool wait_for_bytes(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return bytes_.size() >= count; });
  }

  // Marks the capture as stopped: any later frame is a fault.
  void mark_stopped() { stopped_.store(true); }
  bool frame_after_stop() const { return late_.load(); }

  std::vector<int16_t> samples() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int16_t> out;
    for (size_t i = 0; i + 1 < bytes_.size(); i += 2) {
      out.push_back(static_cast<int16_t>(bytes_[i] | (bytes_[i + 1] << 8)));
    }
    return out;
  }
  std::set<size_t> frame_sizes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sizes_;
  }
  size_t frame_count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  FrameCollector() = default;

  // The test devices are unpaced and go on with silence: keep a bounded prefix.
  static constexpr size_t kKeptBytes = 400000;

  void receive(std::vector<uint8_t> frame) {
    if (stopped_.load()) late_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    ++frames_;
    sizes_.insert(frame.size());
    if (bytes_.size() < kKeptBytes) bytes_.insert(bytes_.end(), frame.begin(), frame.end());
    cv_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<uint8_t> bytes_;
  std::set<size_t> sizes_;
  size_t frames_ = 0;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> late_{false};
};

}  // namespace dazo_test
