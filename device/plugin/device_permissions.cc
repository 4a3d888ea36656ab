#include "device/plugin/device_permissions.h"

namespace dazo_device {

platform::acl::Manifest device_manifest() {
  using platform::acl::allow_permission;
  using platform::acl::deny_permission;
  platform::acl::Manifest m{"dazo-device", {}, {}};
  for (const char* command : {"media_start_pcm", "media_stop_pcm", "storage_list_volumes"}) {
    m.permissions.push_back(allow_permission(command));
  }
  for (const char* command : {"media_start_pcm", "media_stop_pcm", "storage_list_volumes"}) {
    m.permissions.push_back(deny_permission(command));
  }
  m.sets.push_back({"default", {}, {"allow-media-start-pcm", "allow-media-stop-pcm"}});
  m.sets.push_back({"storage", {}, {"allow-storage-list-volumes"}});
  return m;
}

}  // namespace dazo_device
