#include "src/desktop_sync/folder_picker.h"

#include <string>

#include "platform/base/text.h"
#include "platform/services/dialog/dialog_plugin.h"

namespace dazo_desktop::desktop_sync {

using platform::services::dialog::DialogPlugin;
using platform::services::dialog::FilePath;

nlohmann::json picked_folder_reply(const std::optional<FilePath>& answer) {
  if (!answer) return nullptr;
  auto path = platform::services::dialog::to_local_path(*answer);
  if (!path) return nullptr;
  return platform::lossy_utf8(*path);
}

nlohmann::json pick_project_folder(platform::app::App& app) {
  auto* dialogs = app.plugin<DialogPlugin>();
  if (!dialogs) return nullptr;
  return picked_folder_reply(
      dialogs->folder_dialog().set_title(std::string(kPickFolderTitle)).pick_blocking());
}

}  // namespace dazo_desktop::desktop_sync
