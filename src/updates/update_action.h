#pragma once

#include "platform/app/app.h"

namespace dazo_desktop::updates {

// Whether a downloaded and verified update waits; false while none is registered.
bool has_pending_update(platform::app::App& app);

// The action of "desktop:update": install the waiting update and restart, or
// start one update check in the background when none waits.
void run_update_action(platform::app::App& app);

}  // namespace dazo_desktop::updates
