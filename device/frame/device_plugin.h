#pragma once

#include <memory>

#include "platform/app/plugin.h"

namespace dazo_device {

// The plugin "dazo-device" with the shell's DeviceState: only the media domain.
std::unique_ptr<platform::app::Plugin> make_device_plugin();

}  // namespace dazo_device
