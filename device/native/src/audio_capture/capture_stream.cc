#include "device/native/src/audio_capture/capture_stream.h"

#include <algorithm>
#include <utility>

#include "device/native/src/audio_capture/sample_conversion.h"
#include "platform/base/log.h"

namespace dazo_device {

namespace audio = platform::audio;

namespace {

template <class T, class Convert>
void push_samples(CaptureCallbackState& state, std::span<const T> samples, Convert convert) {
  if (samples.empty() || !state.running->running()) return;
  const size_t frame_bytes = size_t{state.chunk_samples} * 2;
  size_t at = 0;
  while (at < samples.size()) {
    // The frame's bytes are written in place, as many samples as the frame lacks or the block holds.
    const size_t filled = state.filled;
    const size_t count = std::min((frame_bytes - filled) / 2, samples.size() - at);
    uint8_t* out = state.buffer.data() + filled;
    for (size_t i = 0; i < count; ++i) {
      const uint16_t v = static_cast<uint16_t>(convert(samples[at + i]));
      out[2 * i] = static_cast<uint8_t>(v & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    at += count;
    state.filled = filled + 2 * count;
    if (state.filled == frame_bytes) {
      std::vector<uint8_t> frame = std::exchange(state.buffer, std::vector<uint8_t>(frame_bytes));
      state.filled = 0;
      std::lock_guard<std::mutex> lock(state.sink->lock);
      state.sink->sink(std::move(frame));
    }
  }
}

}  // namespace

CaptureCallbackState::CaptureCallbackState(uint32_t chunk_samples_in, std::shared_ptr<SharedSink> sink_in,
                                           std::shared_ptr<CaptureRun> running_in)
    : buffer(size_t{chunk_samples_in} * 2),
      running(std::move(running_in)),
      sink(std::move(sink_in)),
      chunk_samples(chunk_samples_in) {}

void on_samples_f32(CaptureCallbackState& state, std::span<const float> samples) {
  push_samples(state, samples, convert_f32_sample);
}

void on_samples_i16(CaptureCallbackState& state, std::span<const int16_t> samples) {
  push_samples(state, samples, convert_i16_sample);
}

void on_samples_u16(CaptureCallbackState& state, std::span<const uint16_t> samples) {
  push_samples(state, samples, convert_u16_sample);
}

void on_capture_error(const std::string& text) {
  platform::log_line("dazo-device", "alsa stream error: " + text);
}

DeviceResult<audio::InputStream> build_capture_stream(const audio::Device& device,
                                                      const audio::StreamConfig& config,
                                                      audio::SampleFormat format, uint32_t chunk_samples,
                                                      std::shared_ptr<SharedSink> sink,
                                                      std::shared_ptr<CaptureRun> running) {
  CaptureCallbackState state(chunk_samples, std::move(sink), std::move(running));
  audio::DataCallback on_data;
  switch (format) {
    case audio::SampleFormat::F32:
      on_data = [state = std::move(state)](const audio::InputData& data) mutable {
        on_samples_f32(state, data.as<float>());
      };
      break;
    case audio::SampleFormat::I16:
      on_data = [state = std::move(state)](const audio::InputData& data) mutable {
        on_samples_i16(state, data.as<int16_t>());
      };
      break;
    case audio::SampleFormat::U16:
      on_data = [state = std::move(state)](const audio::InputData& data) mutable {
        on_samples_u16(state, data.as<uint16_t>());
      };
      break;
    default:
      return DeviceError::unsupported("sample format " + std::string(audio::sample_format_name(format)));
  }
  platform::Result<audio::InputStream> stream =
      audio::build_input_stream(device, config, format, std::move(on_data), on_capture_error);
  if (!stream) return DeviceError::internal(stream.message());
  return std::move(stream).value();
}

}  // namespace dazo_device
