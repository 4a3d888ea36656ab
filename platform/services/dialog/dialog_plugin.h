#pragma once

#include "platform/app/plugin.h"
#include "platform/services/dialog/folder_dialog.h"

namespace platform::services::dialog {

// The dialog service. Pages get no commands from it; native code asks it for
// dialogs (app.plugin<DialogPlugin>()).
class DialogPlugin : public app::Plugin {
 public:
  std::string name() const override { return "dialog"; }
  // A folder dialog with the service's defaults.
  FolderDialog folder_dialog() const { return FolderDialog(); }
};

}  // namespace platform::services::dialog
