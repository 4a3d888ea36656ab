#include "src/updates/updates_setup.h"

#include <utility>

#include "src/updates/pending.h"
#include "src/updates/update_loop.h"
#include "src/updates/updater_plugin.h"

namespace dazo_desktop::updates {

std::unique_ptr<platform::app::Plugin> updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

void start_updates(platform::app::App& app, std::function<void(platform::app::App&)> on_ready) {
  // After the tray's first menu: that menu always offers the check, never the restart.
  auto pending = std::make_shared<Pending>();
  pending->on_ready = std::move(on_ready);
  app.manage_shared(std::move(pending));
  update_loop(app);
}

}  // namespace dazo_desktop::updates
