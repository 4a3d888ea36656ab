#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/native/src/storage_backend/block_probe.h"

namespace dazo_device {

enum class VolumeKind : uint8_t { Internal = 0, Usb = 1, Ssd = 2, Network = 3, Loop = 4, Unknown = 5 };
// "internal", "usb", "ssd", "network", "loop", "unknown".
std::string_view volume_kind_text(VolumeKind kind);

// One listed volume.
struct Volume {
  std::string id;
  VolumeKind kind = VolumeKind::Unknown;
  std::string label;
  std::string mount_path;
  std::optional<uint64_t> capacity_bytes;
  bool writable = false;
  std::optional<std::string> transport;

  bool operator==(const Volume&) const = default;
};

// Loop devices first, then USB or removable, then NVMe or non-rotating, else internal.
VolumeKind volume_kind_for(const BlockInfo& info);
// "usb" on a USB path, else "nvme" for an NVMe device, else none.
std::optional<std::string> volume_transport_for(const BlockInfo& info);

// {"id","kind","label","mountPath","capacityBytes"?,"writable","transport"?}
nlohmann::ordered_json volume_to_json(const Volume& volume);
nlohmann::ordered_json volumes_to_json(const std::vector<Volume>& volumes);

}  // namespace dazo_device
