#include "src/access/os_remote_capability.h"

namespace dazo_desktop::access {

platform::acl::Capability build_os_remote_capability(const platform::url::Origin& home_origin) {
  platform::acl::CapabilityBuilder b("os-remote");
  b.remote(home_origin.ascii_serialization() + "/*").window("main").window("os-*").local(true);
  for (const char* id : {
           "allow-desktop-ready",
           "allow-desktop-info",
           "allow-desktop-set-menu",
           "allow-desktop-set-badge",
           "allow-desktop-notify",
           "allow-desktop-set-theme",
           "allow-desktop-route",
           "allow-desktop-open-window",
           "allow-desktop-open-external",
           "allow-desktop-read-file",
           "allow-desktop-sync-ping",
           "allow-desktop-sync-detect",
           "allow-desktop-sync-clone",
           "allow-desktop-sync-doctor",
           "allow-desktop-sync-pick-folder",
           "allow-desktop-sync-start-watch",
           "allow-desktop-sync-stop-watch",
           "allow-desktop-sync-status",
           "allow-intake-drain-queue",
           "allow-intake-mark-posted",
           "allow-intake-store-bearer",
           "allow-intake-read-bearer",
           "allow-intake-write-config",
           "core:event:default",
           "core:window:allow-start-dragging",
           "core:window:allow-internal-toggle-maximize",
           "deep-link:default",
           // Without "opener:allow-default-urls": no address scope for the opener.
           "opener:allow-open-url",
           "dazo-device:default",
       }) {
    b.permission(id);
  }
  return b.build();
}

}  // namespace dazo_desktop::access
