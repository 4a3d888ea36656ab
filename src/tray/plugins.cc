#include "src/tray/plugins.h"

namespace dazo_desktop::tray {

// Not built yet: no notifications and no tray in this build.
std::unique_ptr<platform::app::Plugin> notification_plugin() { return nullptr; }
platform::Status create_tray(platform::app::App&) { return {}; }

}  // namespace dazo_desktop::tray
