#include "src/menu/menu_events.h"

namespace dazo_desktop::menu {

// Not built yet: menu events do nothing in this build.
void handle_menu_event(platform::app::App&, const platform::app::MenuEvent&) {}

}  // namespace dazo_desktop::menu
