#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "device/native/src/audio_capture/capture_run.h"
#include "device/native/src/audio_capture/pcm_capture_types.h"
#include "device/plugin/device_error.h"
#include "platform/audio/device.h"
#include "platform/audio/input_stream.h"

namespace dazo_device {

// The frame sink, shared by the capture thread and the data callback; the
// sink lock is taken once per frame.
struct SharedSink {
  explicit SharedSink(FrameSink s) : sink(std::move(s)) {}
  std::mutex lock;
  FrameSink sink;
};

// Owned by one stream's data callback: the frame being filled.
struct CaptureCallbackState {
  CaptureCallbackState(uint32_t chunk_samples, std::shared_ptr<SharedSink> sink,
                       std::shared_ptr<CaptureRun> running);

  std::vector<uint8_t> buffer;  // sized for one frame; `filled` bytes of it written
  size_t filled = 0;
  std::shared_ptr<CaptureRun> running;
  std::shared_ptr<SharedSink> sink;
  uint32_t chunk_samples;
};

// Data callbacks: convert each sample to signed 16-bit little-endian, hand
// each full frame to the sink; a partial frame waits for the next block.
void on_samples_f32(CaptureCallbackState& state, std::span<const float> samples);
void on_samples_i16(CaptureCallbackState& state, std::span<const int16_t> samples);
void on_samples_u16(CaptureCallbackState& state, std::span<const uint16_t> samples);

// Error callback: one "[dazo-device] alsa stream error: <text>" line on standard error.
void on_capture_error(const std::string& text);

// A built, not yet started, input stream delivering frames of chunk_samples
// samples. F32, I16 and U16 are served; other formats are Unsupported
// "sample format <name>"; failures of the layer are Internal with its text.
DeviceResult<platform::audio::InputStream> build_capture_stream(const platform::audio::Device& device,
                                                                const platform::audio::StreamConfig& config,
                                                                platform::audio::SampleFormat format,
                                                                uint32_t chunk_samples,
                                                                std::shared_ptr<SharedSink> sink,
                                                                std::shared_ptr<CaptureRun> running);

}  // namespace dazo_device
