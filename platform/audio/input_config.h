#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/audio/sample_format.h"

namespace platform::audio {

// One configuration a device can capture with: a channel count and sample
// format over a span of sample rates.
struct ConfigRange {
  uint16_t channels = 0;
  uint32_t min_rate = 0;
  uint32_t max_rate = 0;
  SampleFormat format = SampleFormat::I16;

  bool operator==(const ConfigRange&) const = default;
};

// A concrete input configuration.
struct InputConfig {
  uint16_t channels = 0;
  uint32_t sample_rate = 0;
  SampleFormat format = SampleFormat::I16;

  bool operator==(const InputConfig&) const = default;
};

inline constexpr uint32_t kPreferredSampleRate = 44100;

// The best-ranked range, by these tests in order, each deciding only on a tie
// of the earlier ones: two channels first, then one channel, then more
// channels before fewer; F32, then I16, then U16 before other formats; ranges
// holding 44100 Hz first; then the higher highest rate. On a full tie the
// later range wins. Nothing for an empty list.
std::optional<ConfigRange> best_config_range(std::span<const ConfigRange> ranges);

// The configuration taken from a range: 44100 Hz when the range holds it,
// else its highest rate.
InputConfig config_from_range(const ConfigRange& range);

}  // namespace platform::audio
