#pragma once

#include <nlohmann/json.hpp>

#include "device/native/src/storage_backend/storage_roots.h"
#include "device/plugin/device_error.h"
#include "device/plugin/device_state.h"

namespace dazo_device {

// The storage volume listing as a JSON array of volumes. Holds the state lock
// for the whole listing. Fails at the domain gate unless Storage is enabled.
DeviceResult<nlohmann::ordered_json> storage_list_volumes(DeviceState& state,
                                                          const StorageRoots& roots = StorageRoots{});

}  // namespace dazo_device
