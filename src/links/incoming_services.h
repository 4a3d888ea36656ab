#pragma once

#include <memory>

#include "platform/app/app.h"

namespace dazo_desktop::links {

// The services through which links, files and the shortcut reach the shell.
std::unique_ptr<platform::app::Plugin> single_instance_plugin();
std::unique_ptr<platform::app::Plugin> deep_link_plugin();
std::unique_ptr<platform::app::Plugin> global_shortcut_plugin();

// Set-up steps 8 to 12: the shortcut, the URL scheme, the deep-link
// subscription, then the launch links and the launch files.
void register_incoming(platform::app::App& app);

}  // namespace dazo_desktop::links
