#include "src/desktop_sync/plugins.h"

namespace dazo_desktop::desktop_sync {

// Not built yet: no folder dialog in this build.
std::unique_ptr<platform::app::Plugin> dialog_plugin() { return nullptr; }

}  // namespace dazo_desktop::desktop_sync
