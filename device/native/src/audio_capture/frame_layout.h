#pragma once

#include <cstdint>

#include "device/plugin/device_error.h"

namespace dazo_device {

// The longest frame a capture accepts. Longer ones are refused before any
// device opens: sample rate × duration must stay within 32 bits.
inline constexpr uint32_t kMaxFrameMs = 10000;
inline constexpr uint32_t kMinFrameFrames = 64;

struct FrameLayout {
  uint32_t frame_ms = 0;       // effective duration, at least 1
  uint32_t frames = 0;         // frames per chunk, at least 64
  uint32_t chunk_samples = 0;  // samples per frame message: frames × channels

  bool operator==(const FrameLayout&) const = default;
};

// Unsupported "frameMs above 10000" for a longer frame.
DeviceResult<void> check_frame_duration(uint32_t frame_ms);

// frames = rate × duration ÷ 1000, raised to 64. Refuses a duration above
// kMaxFrameMs and a frame whose size would not fit 32 bits.
DeviceResult<FrameLayout> frame_layout(uint32_t sample_rate, uint32_t frame_ms, uint16_t channels);

}  // namespace dazo_device
