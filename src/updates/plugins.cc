#include "src/updates/plugins.h"

namespace dazo_desktop::updates {

// Not built yet: no updater in this build.
std::unique_ptr<platform::app::Plugin> updater_plugin() { return nullptr; }
void start_updates(platform::app::App&) {}

}  // namespace dazo_desktop::updates
