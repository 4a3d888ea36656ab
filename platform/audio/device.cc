#include "platform/audio/device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "platform/audio/alsa_pcm.h"
#include "platform/audio/audio_errors.h"

namespace platform::audio {

namespace {

constexpr SampleFormat kProbedFormats[] = {
    SampleFormat::I8,  SampleFormat::I16, SampleFormat::I32, SampleFormat::I64, SampleFormat::U8,
    SampleFormat::U16, SampleFormat::U32, SampleFormat::U64, SampleFormat::F32, SampleFormat::F64,
};

using HintsPtr = Handle<void**, snd_device_name_free_hint>;
using MallocText = Handle<char*, ::free>;

}  // namespace

Result<std::vector<ConfigRange>> Device::input_config_ranges() const {
  detail::PcmPtr pcm;
  if (int err = detail::open_capture(name_.c_str(), pcm); err < 0)
    return make_error(open_failure_text(err, kStreamTypeNotSupported));

  detail::HwParamsPtr any = detail::make_hw_params();
  detail::HwParamsPtr with_format = detail::make_hw_params();
  detail::HwParamsPtr with_channels = detail::make_hw_params();
  if (!any || !with_format || !with_channels)
    return make_error(backend_error("snd_pcm_hw_params_malloc", -ENOMEM));
  if (int err = snd_pcm_hw_params_any(pcm.get(), any.get()); err < 0) {
    return make_error(backend_error("snd_pcm_hw_params_any", err));
  }

  std::vector<ConfigRange> ranges;
  for (SampleFormat format : kProbedFormats) {
    std::optional<snd_pcm_format_t> alsa = detail::alsa_format(format);
    if (!alsa) continue;
    snd_pcm_hw_params_copy(with_format.get(), any.get());
    if (snd_pcm_hw_params_set_format(pcm.get(), with_format.get(), *alsa) < 0) continue;
    unsigned min_channels = 0, max_channels = 0;
    if (snd_pcm_hw_params_get_channels_min(with_format.get(), &min_channels) < 0 ||
        snd_pcm_hw_params_get_channels_max(with_format.get(), &max_channels) < 0) {
      continue;
    }
    // Beyond the bound only the fewest channels are probed, so a device that
    // captures with many channels only is still listed.
    min_channels = std::max(min_channels, 1u);
    if (min_channels > UINT16_MAX) continue;
    max_channels = std::clamp<unsigned>(max_channels, min_channels,
                                        std::max<unsigned>(min_channels, kMaxProbedChannels));
    for (unsigned channels = min_channels; channels <= max_channels; ++channels) {
      snd_pcm_hw_params_copy(with_channels.get(), with_format.get());
      if (snd_pcm_hw_params_set_channels(pcm.get(), with_channels.get(), channels) < 0) continue;
      unsigned min_rate = 0, max_rate = 0;
      int dir = 0;
      if (snd_pcm_hw_params_get_rate_min(with_channels.get(), &min_rate, &dir) < 0 ||
          snd_pcm_hw_params_get_rate_max(with_channels.get(), &max_rate, &dir) < 0) {
        continue;
      }
      ranges.push_back(ConfigRange{static_cast<uint16_t>(channels), min_rate, max_rate, format});
    }
  }
  return ranges;
}

Result<InputConfig> Device::default_input_config() const {
  Result<std::vector<ConfigRange>> ranges = input_config_ranges();
  if (!ranges) return std::move(ranges).error();
  std::optional<ConfigRange> best = best_config_range(*ranges);
  if (!best) return make_error(std::string(kStreamTypeNotSupported));
  return config_from_range(*best);
}

Result<std::vector<Device>> input_devices() {
  void** raw = nullptr;
  if (int err = snd_device_name_hint(-1, "pcm", &raw); err < 0) {
    return make_error(backend_error("snd_device_name_hint", err));
  }
  HintsPtr hints(raw);

  std::vector<Device> devices;
  for (void** hint = hints.get(); *hint != nullptr; ++hint) {
    MallocText name(snd_device_name_get_hint(*hint, "NAME"));
    if (!name || std::string_view(name.get()) == "null") continue;
    Device device(name.get());
    // A device that cannot be opened for capture reports no input range, so
    // this one probe also drops devices that open for neither direction.
    Result<std::vector<ConfigRange>> ranges = device.input_config_ranges();
    if (!ranges || ranges->empty()) continue;
    devices.push_back(std::move(device));
  }
  return devices;
}

Device default_input_device() { return Device("default"); }

}  // namespace platform::audio
