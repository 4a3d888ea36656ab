#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/app/app.h"

namespace dazo_desktop::links {

inline constexpr const char* kDeepLinkEvent = "dazo-deep-link";
inline constexpr const char* kDesktopCommandEvent = "dazo-desktop-command";

// Routes one link: a file address is recorded as readable and waits for a
// seated page; anything else goes to the pages at once.
void open_link(platform::app::App& app, const std::string& text);

platform::Status emit_deep_link(platform::app::App& app, const std::string& text);
platform::Status emit_desktop_command(platform::app::App& app, const nlohmann::json& command);
// Sends the command to every page, but only while a window "main" exists.
void emit_to_main_window(platform::app::App& app, const nlohmann::json& command);

nlohmann::json navigate_command(const std::string& path);
nlohmann::json chord_command(const std::vector<std::string>& keys);

}  // namespace dazo_desktop::links
