#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "platform/app/app.h"
#include "platform/services/dialog/file_path.h"

namespace dazo_desktop::desktop_sync {

inline constexpr std::string_view kPickFolderTitle = "Choose a folder to keep live with your project";

// The page's answer for what the dialog reported: the folder's path as text
// (bytes that are not UTF-8 shown as U+FFFD), exactly as reported, or null when
// nothing was chosen or the answer names no local folder.
nlohmann::json picked_folder_reply(const std::optional<platform::services::dialog::FilePath>& answer);

// Asks the user for a folder through the dialog service and waits for the
// answer, so it runs off the main thread. Null without a dialog service.
nlohmann::json pick_project_folder(platform::app::App& app);

}  // namespace dazo_desktop::desktop_sync
