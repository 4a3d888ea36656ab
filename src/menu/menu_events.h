#pragma once

#include "platform/app/app.h"

namespace dazo_desktop::menu {

// The application-wide menu-event handler; every menu event reaches it first.
void handle_menu_event(platform::app::App& app, const platform::app::MenuEvent& event);

}  // namespace dazo_desktop::menu
