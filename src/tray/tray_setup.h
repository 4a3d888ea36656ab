#pragma once

#include <memory>

#include "platform/app/app.h"

namespace dazo_desktop::tray {

std::unique_ptr<platform::app::Plugin> notification_plugin();

// Set-up step 6: the tray icon "dazo" with its menu and handlers.
platform::Status create_tray(platform::app::App& app);

}  // namespace dazo_desktop::tray
