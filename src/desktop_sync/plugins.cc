#include "src/desktop_sync/plugins.h"

#include "platform/services/dialog/dialog_plugin.h"

namespace dazo_desktop::desktop_sync {

std::unique_ptr<platform::app::Plugin> dialog_plugin() {
  return std::make_unique<platform::services::dialog::DialogPlugin>();
}

}  // namespace dazo_desktop::desktop_sync
