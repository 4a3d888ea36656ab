#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "src/state/desktop.h"

namespace dazo_desktop::bridge {

// BootReply: "channel", "platform", "version", "url", "origin", "theme".
nlohmann::ordered_json boot_reply(state::Desktop& desktop);
// DesktopInfo: "channel", "platform", "version", "home", "updater".
nlohmann::ordered_json desktop_info_reply(const state::Desktop& desktop);
// The route desktop_route remembers for a reported path, or none.
std::optional<std::string> route_to_remember(const std::string& path, const std::string& base);

}  // namespace dazo_desktop::bridge
