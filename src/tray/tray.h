#pragma once

#include <cstdint>

#include "platform/app/app.h"
#include "platform/services/tray/icon_events.h"
#include "platform/services/tray/tray_menu.h"

namespace dazo_desktop::tray {

// The tray menu for an inbox count, with the update item as the update state
// stands now.
platform::Result<platform::services::tray::Menu> build_tray_menu(platform::app::App& app, int64_t count);

// Rebuilds the tray menu and tooltip from the inbox count and the update state.
void refresh_tray(platform::app::App& app);

// The tray's own menu handler; it runs after the application-wide one.
void handle_tray_menu_event(platform::app::App& app, const platform::app::MenuEvent& event);

// Clicks on the icon itself: releasing the left button brings the main window.
void handle_tray_icon_event(platform::app::App& app, const platform::services::tray::TrayIconEvent& event);

}  // namespace dazo_desktop::tray
