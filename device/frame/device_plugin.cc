#include "device/frame/device_plugin.h"

namespace dazo_device {

// Not wired to the framework yet: no device commands in this build.
std::unique_ptr<platform::app::Plugin> make_device_plugin() { return nullptr; }

}  // namespace dazo_device
