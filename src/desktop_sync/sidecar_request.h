#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace dazo_desktop::desktop_sync {

// The request lines sent to the sync sidecar. Each request is a generic JSON
// object, so the writer emits its keys in sorted order; arguments go in
// exactly as the page gave them.
struct SidecarRequest {
  static nlohmann::json ping();
  static nlohmann::json detect();
  static nlohmann::json doctor(const std::string& root);
  static nlohmann::json clone(const std::string& dir, const std::string& brain);
  static nlohmann::json watch(const std::string& root);

  // The request written compactly, keys sorted, ended by one line feed.
  static std::string line(const nlohmann::json& request);

  // Ends a folder watch: a fixed 32-byte text, line feed included.
  static constexpr std::string_view kStopLine = "{\"id\":\"stop\",\"op\":\"stop_watch\"}\n";
};

}  // namespace dazo_desktop::desktop_sync
