#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/acl/authority.h"
#include "platform/assets/asset_table.h"
#include "platform/webview/window_config.h"

namespace platform::app {

struct PackageInfo {
  std::string name;
  std::string version;
  std::string description;
  std::string package_name;
};

// Everything the application is configured with, compiled into the program.
struct Context {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the application's configuration directory
  std::string content_security_policy;
  std::string bridge_global;  // the page global of the bridge
  // Commands that answer with a file's bytes: the bridge takes their long
  // bodies by another road than every other call's.
  std::vector<std::string> file_reply_commands;
  std::optional<assets::AssetTable> assets;
  webview::Icon default_window_icon;
  PackageInfo package;
  nlohmann::json plugin_settings = nlohmann::json::object();  // by plugin name
  std::shared_ptr<acl::Authority> authority;
  // Test builds only: the transport probes ("__probe/..." requests).
  bool transport_probes = false;
};

}  // namespace platform::app
