#pragma once

#include <memory>

#include "platform/app/app.h"

namespace dazo_desktop::updates {

std::unique_ptr<platform::app::Plugin> updater_plugin();

// Set-up steps 13 and 14: the empty Pending, then the detached update loop.
void start_updates(platform::app::App& app);

}  // namespace dazo_desktop::updates
