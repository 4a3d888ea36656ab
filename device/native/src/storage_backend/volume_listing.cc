#include "device/native/src/storage_backend/volume_listing.h"

#include <set>

#include "device/native/src/storage_backend/file_text.h"
#include "device/native/src/storage_backend/mount_table.h"
#include "platform/base/text.h"

namespace dazo_device {

std::string label_from_mount_point(std::string_view mount_point) {
  std::string_view last;
  bool found = false;
  for (std::string_view rest = mount_point; !rest.empty();) {
    size_t slash = rest.find('/');
    std::string_view piece = rest.substr(0, slash);
    // Empty and "." pieces name no component.
    if (!piece.empty() && piece != ".") {
      last = piece;
      found = true;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (!found || last == "..") return std::string(mount_point);
  return std::string(last);
}

std::vector<Volume> volumes_from_mount_table(std::string_view text, const StorageRoots& roots) {
  std::vector<Volume> volumes;
  std::set<std::string> listed_devices;
  for (std::string_view line : platform::split_lines(text)) {
    std::optional<MountEntry> entry = parse_mount_line(line);
    if (!entry) continue;
    const bool network = is_network_fs_type(entry->fs_type);
    if (!network && !entry->device.starts_with("/dev/")) continue;
    if (entry->mount_point.starts_with("/snap/")) continue;
    if (listed_devices.contains(entry->device)) continue;

    Volume volume;
    std::optional<std::string> label;
    if (network) {
      volume.kind = VolumeKind::Network;
      volume.transport = entry->fs_type;
    } else if (std::optional<BlockInfo> info = probe_block_device(entry->device, roots)) {
      volume.kind = volume_kind_for(*info);
      volume.transport = volume_transport_for(*info);
      volume.capacity_bytes = info->size_bytes;
      label = info->label;
    } else {
      volume.kind = VolumeKind::Unknown;
    }
    volume.label = label ? *label : label_from_mount_point(entry->mount_point);
    volume.writable = options_writable(entry->options);
    volume.id = entry->device;
    volume.mount_path = entry->mount_point;
    listed_devices.insert(volume.id);
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

DeviceResult<std::vector<Volume>> list_storage_volumes(const StorageRoots& roots) {
  platform::Result<std::string> content = read_whole_file(roots.mount_table);
  if (!content) return DeviceError::internal(content.message());
  const std::string& text = *content;
  if (!platform::is_valid_utf8(text)) return DeviceError::internal("the mount table is not valid UTF-8");
  return volumes_from_mount_table(text, roots);
}

}  // namespace dazo_device
