#include "src/updates/update_action.h"

namespace dazo_desktop::updates {

// Not built yet: no update ever waits in this build.
bool has_pending_update(platform::app::App&) { return false; }
void run_update_action(platform::app::App&) {}

}  // namespace dazo_desktop::updates
