#include "device/native/src/audio_capture/device_choice.h"

#include <glib.h>

#include "platform/base/text.h"
#include "platform/glib/gobject_ptr.h"

namespace dazo_device {

namespace {

// Full Unicode lower-casing, so a name matches whatever case it was asked in.
std::string utf8_lowercase(std::string_view text) {
  platform::GCharPtr lower(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
  return lower ? std::string(lower.get()) : std::string();
}

}  // namespace

bool selects_default_device(const std::optional<std::string>& device, std::string_view trimmed) {
  return !device.has_value() || trimmed.empty() || trimmed == "default";
}

std::optional<NamedInputDevice> named_input_device(const platform::audio::Device& device) {
  if (!platform::is_valid_utf8(device.name())) return std::nullopt;
  return NamedInputDevice{device.name(), device};
}

std::optional<size_t> match_device_name(const std::vector<std::string>& names, std::string_view wanted) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == wanted) return i;
  }
  const std::string wanted_lower = utf8_lowercase(wanted);
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string name_lower = utf8_lowercase(names[i]);
    if (name_lower.find(wanted_lower) != std::string::npos ||
        wanted_lower.find(name_lower) != std::string::npos) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace dazo_device
