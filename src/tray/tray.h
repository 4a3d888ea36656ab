#pragma once

#include "platform/app/app.h"

namespace dazo_desktop::tray {

// Rebuilds the tray menu and tooltip from the inbox count and the update state.
void refresh_tray(platform::app::App& app);

}  // namespace dazo_desktop::tray
