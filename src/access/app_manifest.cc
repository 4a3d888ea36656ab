#include "src/access/app_manifest.h"

#include <string>

#include "platform/acl/identifier.h"

namespace dazo_desktop::access {

const std::vector<std::string_view>& shell_commands() {
  static const std::vector<std::string_view> commands = {
      "desktop_boot",          "desktop_debug_log",        "desktop_info",        "desktop_notify",
      "desktop_open_external", "desktop_open_window",      "desktop_read_file",   "desktop_ready",
      "desktop_route",         "desktop_set_badge",        "desktop_set_menu",    "desktop_set_theme",
      "desktop_sync_clone",    "desktop_sync_detect",      "desktop_sync_doctor", "desktop_sync_pick_folder",
      "desktop_sync_ping",     "desktop_sync_start_watch", "desktop_sync_status", "desktop_sync_stop_watch",
      "intake_drain_queue",    "intake_mark_posted",       "intake_read_bearer",  "intake_store_bearer",
      "intake_write_config",
  };
  return commands;
}

platform::acl::Manifest app_manifest() {
  platform::acl::Manifest m{std::string(platform::acl::kAppOwner), {}, {}};
  for (auto command : shell_commands()) {
    m.permissions.push_back(platform::acl::allow_permission(command));
    m.permissions.push_back(platform::acl::deny_permission(command));
  }
  return m;
}

}  // namespace dazo_desktop::access
