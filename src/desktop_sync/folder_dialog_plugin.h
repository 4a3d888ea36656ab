#pragma once

#include <memory>

#include "platform/app/app.h"

namespace dazo_desktop::desktop_sync {

// The desktop's folder dialog, for the folder picker.
std::unique_ptr<platform::app::Plugin> dialog_plugin();

}  // namespace dazo_desktop::desktop_sync
