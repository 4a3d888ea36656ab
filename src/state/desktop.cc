#include "src/state/desktop.h"

namespace dazo_desktop::state {

Prefs prefs_snapshot(Desktop& desktop) {
  std::lock_guard lock(desktop.prefs_mutex);
  return desktop.prefs;
}

void remember_last_path(Desktop& desktop, const std::string& route) {
  std::lock_guard lock(desktop.prefs_mutex);
  desktop.prefs.last_path = route;
  // A preference that cannot be saved is kept for this run.
  (void)save_prefs(desktop.prefs_path, desktop.prefs);
}

}  // namespace dazo_desktop::state
