#pragma once

#include <memory>

#include "platform/app/app.h"

namespace dazo_desktop::updates {

std::unique_ptr<platform::app::Plugin> updater_plugin();

// The end of set-up: registers the empty Pending, then starts the detached update loop.
void start_updates(platform::app::App& app);

}  // namespace dazo_desktop::updates
