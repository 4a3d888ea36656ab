#pragma once

#include <string>
#include <string_view>

namespace platform::audio {

// Failure texts of the layer. They reach users as they stand.
inline constexpr std::string_view kDeviceNotAvailable =
    "The requested device is no longer available. For example, it has been unplugged.";
inline constexpr std::string_view kStreamTypeNotSupported =
    "The requested stream type is not supported by the device.";
inline constexpr std::string_view kStreamConfigNotSupported =
    "The requested stream configuration is not supported by the device.";
inline constexpr std::string_view kInvalidArgument =
    "The requested device does not support this capability (invalid argument)";
inline constexpr std::string_view kBackendErrorPrefix = "A backend-specific error has occurred: ";

// "A backend-specific error has occurred: " and a description naming the ALSA
// function and its error, e.g. "snd_pcm_hw_params_any failed: Input/output error (-5)".
std::string backend_error(std::string_view function, int alsa_error);

// The text of a failed snd_pcm_open: a missing or busy device is no longer
// available; `invalid` says what EINVAL means to the caller.
std::string open_failure_text(int alsa_error, std::string_view invalid);

}  // namespace platform::audio
