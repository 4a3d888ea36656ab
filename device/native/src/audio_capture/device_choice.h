#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/device.h"

namespace dazo_device {

// Whether a wanted device name (already trimmed) selects the default input device.
bool selects_default_device(const std::optional<std::string>& device, std::string_view trimmed);

struct NamedInputDevice {
  std::string name;
  platform::audio::Device device;
};

// The device with its name; nothing when the name is not readable text (not UTF-8).
std::optional<NamedInputDevice> named_input_device(const platform::audio::Device& device);

// The index of the device to open: the first name equal to the wanted one
// byte for byte; failing that, the first whose lower-cased form contains the
// lower-cased wanted name or is contained in it.
std::optional<size_t> match_device_name(const std::vector<std::string>& names, std::string_view wanted);

}  // namespace dazo_device
