#include "device/plugin/device_state.h"

namespace dazo_device {

DeviceState::DeviceState(std::vector<Domain> enabled_domains, bool unsupported_surface) {
  fields_.enabled_domains = std::move(enabled_domains);
  fields_.unsupported_surface = unsupported_surface;
}

}  // namespace dazo_device
