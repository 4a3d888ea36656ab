#include "src/desktop_sync/folder_dialog_plugin.h"

#include "platform/services/dialog/dialog_plugin.h"

namespace dazo_desktop::desktop_sync {

std::unique_ptr<platform::app::Plugin> dialog_plugin() {
  return std::make_unique<platform::services::dialog::DialogPlugin>();
}

}  // namespace dazo_desktop::desktop_sync
