#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/unique_function.h"

namespace dazo_device {

// What a capture is asked for.
struct PcmCaptureConfig {
  // None, blank or "default": the default input device.
  std::optional<std::string> device;
  // Milliseconds per frame; 0 counts as 1.
  uint32_t frame_ms = 10;
  // 0 takes the device's default channel count.
  uint16_t channels = 1;
};

// What a running capture reports once its stream is streaming.
struct PcmStreamInfo {
  std::string device;
  uint32_t sample_rate = 0;
  uint32_t frame_ms = 0;
  uint16_t channels = 0;

  bool operator==(const PcmStreamInfo&) const = default;
};

// Takes one frame: interleaved signed 16-bit little-endian samples.
using FrameSink = platform::audio::UniqueFunction<void(std::vector<uint8_t>)>;

}  // namespace dazo_device
