#include "src/updates/update_action.h"

#include "src/updates/pending.h"
#include "src/updates/update_check.h"

namespace dazo_desktop::updates {
bool has_pending_update(platform::app::App& app) {
  auto* pending = app.try_state<Pending>();
  if (!pending) return false;
  std::lock_guard lock(pending->mutex);
  return pending->value.has_value();
}

void run_update_action(platform::app::App& app) {
  std::optional<PendingUpdate> taken = take_pending(app.state<Pending>());
  if (!taken) {
    update_check_task(app);
    return;
  }
  bool installed = false;
  if (auto updater = make_app_updater(app))
    installed = static_cast<bool>(updater->install(taken->update, taken->bytes));
  // A failed install is dropped without a word; the next attempt downloads it again.
  taken.reset();
  if (!installed) return;
  // Runs the exit hooks (window geometry is saved), then executes the program
  // path again, the file the install has just replaced, holding no descriptor
  // open across (a listening single-instance endpoint would be found taken).
  app.restart();
}

}  // namespace dazo_desktop::updates
