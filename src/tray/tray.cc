#include "src/tray/tray.h"

namespace dazo_desktop::tray {

// The tray itself is not built yet; without a tray "dazo" a refresh does nothing.
void refresh_tray(platform::app::App&) {}

}  // namespace dazo_desktop::tray
