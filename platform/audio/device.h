#pragma once

#include <string>
#include <vector>

#include "platform/audio/input_config.h"
#include "platform/base/result.h"

namespace platform::audio {

// An ALSA PCM device, by its PCM name.
class Device {
 public:
  explicit Device(std::string pcm_name) : name_(std::move(pcm_name)) {}

  const std::string& name() const { return name_; }

  // Probes the PCM opened for capture: one range per sample format and
  // channel count it accepts (channel counts above kMaxProbedChannels are not
  // listed, except the fewest a device accepts when that is above it). Fails
  // when the device cannot be opened for capture.
  Result<std::vector<ConfigRange>> input_config_ranges() const;

  // The best-ranked input range (best_config_range) as a concrete configuration.
  Result<InputConfig> default_input_config() const;

 private:
  std::string name_;
};

inline constexpr uint16_t kMaxProbedChannels = 32;

// The PCM devices of ALSA's "pcm" name hints on all cards, in hint order,
// without hints lacking a name, the "null" device, and devices that cannot
// capture (no input range).
Result<std::vector<Device>> input_devices();

// The ALSA PCM "default".
Device default_input_device();

}  // namespace platform::audio
