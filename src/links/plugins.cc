#include "src/links/plugins.h"

namespace dazo_desktop::links {

// Not built yet: no single instance, deep links or shortcut in this build.
std::unique_ptr<platform::app::Plugin> single_instance_plugin() { return nullptr; }
std::unique_ptr<platform::app::Plugin> deep_link_plugin() { return nullptr; }
std::unique_ptr<platform::app::Plugin> global_shortcut_plugin() { return nullptr; }
void register_incoming(platform::app::App&) {}

}  // namespace dazo_desktop::links
