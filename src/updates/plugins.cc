#include "src/updates/plugins.h"

#include "src/updates/pending.h"
#include "src/updates/update_loop.h"
#include "src/updates/updater_plugin.h"

namespace dazo_desktop::updates {

std::unique_ptr<platform::app::Plugin> updater_plugin() { return std::make_unique<UpdaterPlugin>(); }

void start_updates(platform::app::App& app) {
  // After the tray's first menu: that menu always offers the check, never the restart.
  app.manage_shared(std::make_shared<imp::Pending>());
  update_loop(app);
}

}  // namespace dazo_desktop::updates
