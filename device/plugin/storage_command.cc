#include "device/plugin/storage_command.h"

#include "device/native/src/storage_backend/volume_listing.h"

namespace dazo_device {

DeviceResult<nlohmann::ordered_json> storage_list_volumes(DeviceState& state, const StorageRoots& roots) {
  DeviceState::Locked fields = state.lock();
  if (DeviceResult<void> gate = ensure_domain_enabled(fields->enabled_domains, Domain::Storage); !gate) {
    return gate.error();
  }
  if (fields->unsupported_surface) return DeviceError::unsupported("volume_list");
  DeviceResult<std::vector<Volume>> volumes = list_storage_volumes(roots);
  if (!volumes) return std::move(volumes).error();
  return volumes_to_json(*volumes);
}

}  // namespace dazo_device
