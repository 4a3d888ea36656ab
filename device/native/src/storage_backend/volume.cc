#include "device/native/src/storage_backend/volume.h"

namespace dazo_device {

std::string_view volume_kind_text(VolumeKind kind) {
  switch (kind) {
    case VolumeKind::Internal:
      return "internal";
    case VolumeKind::Usb:
      return "usb";
    case VolumeKind::Ssd:
      return "ssd";
    case VolumeKind::Network:
      return "network";
    case VolumeKind::Loop:
      return "loop";
    case VolumeKind::Unknown:
      return "unknown";
  }
  return "unknown";
}

VolumeKind volume_kind_for(const BlockInfo& info) {
  if (info.kernel_name.starts_with("loop")) return VolumeKind::Loop;
  if (info.is_usb || info.removable) return VolumeKind::Usb;
  if (info.kernel_name.starts_with("nvme") || info.rotational == false) return VolumeKind::Ssd;
  return VolumeKind::Internal;
}

std::optional<std::string> volume_transport_for(const BlockInfo& info) {
  if (info.is_usb) return "usb";
  if (info.kernel_name.starts_with("nvme")) return "nvme";
  return std::nullopt;
}

nlohmann::ordered_json volume_to_json(const Volume& volume) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = volume.id;
  json["kind"] = volume_kind_text(volume.kind);
  json["label"] = volume.label;
  json["mountPath"] = volume.mount_path;
  if (volume.capacity_bytes) json["capacityBytes"] = *volume.capacity_bytes;
  json["writable"] = volume.writable;
  if (volume.transport) json["transport"] = *volume.transport;
  return json;
}

nlohmann::ordered_json volumes_to_json(const std::vector<Volume>& volumes) {
  nlohmann::ordered_json array = nlohmann::ordered_json::array();
  for (const Volume& v : volumes) array.push_back(volume_to_json(v));
  return array;
}

}  // namespace dazo_device
