#include "platform/audio/input_config.h"

#include <tuple>

namespace platform::audio {

namespace {

auto rank_key(const ConfigRange& r) {
  const bool holds_preferred = r.min_rate <= kPreferredSampleRate && kPreferredSampleRate <= r.max_rate;
  return std::make_tuple(r.channels == 2, r.channels == 1, r.channels, r.format == SampleFormat::F32,
                         r.format == SampleFormat::I16, r.format == SampleFormat::U16, holds_preferred,
                         r.max_rate);
}

}  // namespace

std::optional<ConfigRange> best_config_range(std::span<const ConfigRange> ranges) {
  std::optional<ConfigRange> best;
  for (const ConfigRange& r : ranges) {
    // ">=" so that the last of equally ranked ranges is kept.
    if (!best || rank_key(r) >= rank_key(*best)) best = r;
  }
  return best;
}

InputConfig config_from_range(const ConfigRange& range) {
  const bool holds_preferred =
      range.min_rate <= kPreferredSampleRate && kPreferredSampleRate <= range.max_rate;
  return InputConfig{range.channels, holds_preferred ? kPreferredSampleRate : range.max_rate, range.format};
}

}  // namespace platform::audio
