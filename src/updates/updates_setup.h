#pragma once

#include <functional>
#include <memory>

#include "platform/app/app.h"

namespace dazo_desktop::updates {

std::unique_ptr<platform::app::Plugin> updater_plugin();

// The end of set-up: registers the empty Pending, whose `on_ready` is told of
// each update that starts waiting, then starts the detached update loop.
void start_updates(platform::app::App& app, std::function<void(platform::app::App&)> on_ready);

}  // namespace dazo_desktop::updates
