#include "device/native/src/audio_capture/frame_layout.h"

#include <algorithm>
#include <limits>
#include <string>

namespace dazo_device {

DeviceResult<void> check_frame_duration(uint32_t frame_ms) {
  if (frame_ms > kMaxFrameMs) return DeviceError::unsupported("frameMs above " + std::to_string(kMaxFrameMs));
  return {};
}

DeviceResult<FrameLayout> frame_layout(uint32_t sample_rate, uint32_t frame_ms, uint16_t channels) {
  if (DeviceResult<void> checked = check_frame_duration(frame_ms); !checked) return checked.error();
  const uint32_t effective_ms = std::max<uint32_t>(frame_ms, 1);
  const uint64_t frames = std::max<uint64_t>(uint64_t{sample_rate} * effective_ms / 1000, kMinFrameFrames);
  const uint64_t samples = frames * channels;
  // Two bytes per sample must also fit one allocation of a 32-bit size.
  if (samples == 0 || samples > std::numeric_limits<uint32_t>::max() / 2) {
    return DeviceError::internal("frame of " + std::to_string(frames) + " frames x " +
                                 std::to_string(channels) + " channels is too large");
  }
  return FrameLayout{effective_ms, static_cast<uint32_t>(frames), static_cast<uint32_t>(samples)};
}

}  // namespace dazo_device
