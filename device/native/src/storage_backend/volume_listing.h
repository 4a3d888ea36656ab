#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device/native/src/storage_backend/storage_roots.h"
#include "device/native/src/storage_backend/volume.h"
#include "device/plugin/device_error.h"

namespace dazo_device {

// The mounted volumes, in mount table order: block devices under "/dev/" and
// network shares, without mounts under "/snap/" and without later lines of a
// device already listed. Internal when the mount table cannot be read.
DeviceResult<std::vector<Volume>> list_storage_volumes(const StorageRoots& roots = StorageRoots{});

// The volumes of a mount table's text (valid UTF-8), probing devices under roots.
std::vector<Volume> volumes_from_mount_table(std::string_view text, const StorageRoots& roots);

// The name to show for a mount point without a label: its last component
// ("/" and a path ending in ".." have none), else the whole mount point.
std::string label_from_mount_point(std::string_view mount_point);

}  // namespace dazo_device
