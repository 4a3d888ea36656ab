#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/services/global_shortcut/shortcut.h"

namespace dazo_desktop::links {

// Alt+Shift+Space: brings the workspace forward from anywhere.
platform::services::global_shortcut::Shortcut global_chord();

// A second launch: its single scheme link goes to the deep-link service, its
// file arguments to the link router; then the main window comes forward.
void on_second_instance(platform::app::App& app, const std::vector<std::string>& args,
                        const std::string& cwd);

// Routes the links of one deep-link announcement; one that is not a clean
// array of URL texts is dropped whole.
void on_deep_link_urls(platform::app::App& app, const nlohmann::json& payload);

void handle_global_shortcut(const platform::services::global_shortcut::Shortcut& own, platform::app::App& app,
                            const platform::services::global_shortcut::Shortcut& reported,
                            platform::services::global_shortcut::ShortcutState state);

}  // namespace dazo_desktop::links
