#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "src/bridge/page_menu.h"

namespace dazo_desktop::menu {

// The application-wide menu-event handler; every menu event reaches it first.
void handle_menu_event(platform::app::App& app, const platform::app::MenuEvent& event);

// The desktop command the page's first item with this id asks for: its path
// wins over its chord; none when no item matches or the item has neither.
std::optional<nlohmann::json> page_item_command(const std::vector<bridge::SpecItem>& items,
                                                const std::string& id);

}  // namespace dazo_desktop::menu
