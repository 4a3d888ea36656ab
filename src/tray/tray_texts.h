#pragma once

#include <cstdint>
#include <string>

#include "platform/base/result.h"
#include "platform/services/tray/tray_menu.h"

namespace dazo_desktop::tray {

inline constexpr const char* kTrayId = "dazo";
inline constexpr const char* kOpenId = "tray:open";
inline constexpr const char* kNewChatId = "tray:new-chat";
inline constexpr const char* kInboxId = "tray:inbox";
inline constexpr const char* kUpdateId = "desktop:update";
inline constexpr const char* kQuitId = "tray:quit";

std::string inbox_item_text(int64_t count);
std::string update_item_text(bool update_pending);
std::string tray_tooltip(int64_t count);

// The seven entries of the tray menu for an inbox count and update state.
platform::Result<platform::services::tray::Menu> tray_menu_for(int64_t count, bool update_pending);

}  // namespace dazo_desktop::tray
