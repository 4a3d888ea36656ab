#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/audio/device.h"
#include "platform/audio/sample_format.h"
#include "platform/audio/unique_function.h"
#include "platform/base/fatal.h"
#include "platform/base/result.h"

namespace platform::audio {

struct StreamConfig {
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  // Frames per delivered block (the ALSA period size), exactly; nullopt lets
  // the device pick it near a 25 ms period and a 100 ms buffer.
  std::optional<uint32_t> buffer_frames;
};

// One block of interleaved samples in the stream's format; valid only during
// the data callback.
class InputData {
 public:
  InputData(SampleFormat format, const void* data, size_t samples)
      : format_(format), data_(data), samples_(samples) {}

  SampleFormat format() const { return format_; }
  size_t samples() const { return samples_; }
  bool empty() const { return samples_ == 0; }

  // The samples as T; T must be the stream format's type.
  template <class T>
  std::span<const T> as() const {
    if (sample_format_of<T>() != format_) fatal("audio: input block read as the wrong sample type");
    return {static_cast<const T*>(data_), samples_};
  }

 private:
  SampleFormat format_;
  const void* data_;
  size_t samples_;
};

using DataCallback = UniqueFunction<void(const InputData&)>;
using ErrorCallback = UniqueFunction<void(const std::string&)>;

// A capture stream with its own worker thread, on which both callbacks run.
// Built paused; start() begins the capture. Destroying the stream (or
// release()) stops the capture and joins the worker before it returns, so no
// callback runs afterwards.
class InputStream {
 public:
  InputStream(InputStream&&) noexcept;
  InputStream& operator=(InputStream&&) noexcept;
  ~InputStream();

  // Un-pauses the PCM. A failure to do so reaches the error callback.
  void start();
  void release();

 private:
  struct Impl;
  explicit InputStream(std::unique_ptr<Impl> impl);
  friend Result<InputStream> build_input_stream(const Device&, const StreamConfig&, SampleFormat,
                                                DataCallback, ErrorCallback);
  std::unique_ptr<Impl> impl_;
};

Result<InputStream> build_input_stream(const Device& device, const StreamConfig& config, SampleFormat format,
                                       DataCallback on_data, ErrorCallback on_error);

}  // namespace platform::audio
