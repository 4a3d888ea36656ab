#include "src/desktop_sync/one_shot_commands.h"

#include "src/desktop_sync/sidecar_request.h"

namespace dazo_desktop::desktop_sync {

platform::Result<StartedExchange> desktop_sync_ping() { return start_sync_sidecar(SidecarRequest::ping()); }

platform::Result<StartedExchange> desktop_sync_detect() {
  return start_sync_sidecar(SidecarRequest::detect());
}

platform::Result<StartedExchange> desktop_sync_doctor(const std::string& root) {
  return start_sync_sidecar(SidecarRequest::doctor(root));
}

platform::Result<StartedExchange> desktop_sync_clone(const std::string& dir, const std::string& brain) {
  return start_sync_sidecar(SidecarRequest::clone(dir, brain));
}

}  // namespace dazo_desktop::desktop_sync
