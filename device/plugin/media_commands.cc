#include "device/plugin/media_commands.h"

#include <utility>

namespace dazo_device {

namespace {

constexpr uint32_t kDefaultFrameMs = 10;

// The permission gate: the permission's domain must be enabled, then its
// recorded answer decides; no answer yet is recorded as granted.
DeviceResult<void> check_permission(DeviceState::Fields& fields, Permission permission) {
  if (DeviceResult<void> gate = ensure_domain_enabled(fields.enabled_domains, permission_domain(permission));
      !gate) {
    return gate;
  }
  auto it = fields.permissions.find(permission);
  if (it != fields.permissions.end()) {
    switch (it->second) {
      case PermissionState::Granted:
        return {};
      case PermissionState::Denied:
        return DeviceError::permission_denied(std::string(permission_text(permission)));
      case PermissionState::Restricted:
        return DeviceError::permission_restricted(std::string(permission_text(permission)));
    }
  }
  fields.permissions[permission] = PermissionState::Granted;
  return {};
}

}  // namespace

nlohmann::ordered_json PcmStartReply::to_json() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["leaseId"] = lease_id;
  json["device"] = device;
  json["sampleRate"] = sample_rate;
  json["channels"] = channels;
  json["frameMs"] = frame_ms;
  return json;
}

DeviceResult<PcmStartReply> media_start_pcm(DeviceState& state, std::optional<std::string> device,
                                            std::optional<uint32_t> frame_ms, FrameSink on_frame) {
  DeviceState::Locked fields = state.lock();
  if (DeviceResult<void> gate = ensure_domain_enabled(fields->enabled_domains, Domain::Media); !gate) {
    return gate.error();
  }
  if (fields->unsupported_surface) return DeviceError::unsupported("pcm");
  if (DeviceResult<void> allowed = check_permission(*fields, Permission::AudioInput); !allowed) {
    return allowed.error();
  }

  PcmCaptureConfig config{std::move(device), frame_ms.value_or(kDefaultFrameMs), 1};
  DeviceResult<PcmCaptureHandle> handle = start_pcm_capture(std::move(config), std::move(on_frame));
  if (!handle) return std::move(handle).error();

  fields->next_lease += 1;
  std::string lease_id = "pcm-" + std::to_string(fields->next_lease);
  const PcmStreamInfo& info = handle->stream_info();
  PcmStartReply reply{lease_id, info.device, info.sample_rate, info.channels, info.frame_ms};
  fields->leases.insert_or_assign(std::move(lease_id), std::move(handle).value());
  return reply;
}

void media_stop_pcm(DeviceState& state, const std::string& lease_id) {
  std::map<std::string, PcmCaptureHandle>::node_type removed;
  {
    DeviceState::Locked fields = state.lock();
    removed = fields->leases.extract(lease_id);
  }
  // Dropped here, outside the lock: waiting for the capture thread must not hold it.
}

void end_all_leases(DeviceState& state) {
  std::map<std::string, PcmCaptureHandle> ended;
  {
    DeviceState::Locked fields = state.lock();
    ended.swap(fields->leases);
  }
}

}  // namespace dazo_device
