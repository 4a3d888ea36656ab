#include "src/tray/tray_texts.h"

#include <initializer_list>
#include <utility>

namespace dazo_desktop::tray {

namespace tray_menu = platform::services::tray;

std::string inbox_item_text(int64_t count) {
  return count < 1 ? "Inbox" : "Inbox (" + std::to_string(count) + ")";
}

std::string update_item_text(bool update_pending) {
  return update_pending ? "Restart to update" : "Check for updates\u2026";
}

std::string tray_tooltip(int64_t count) {
  return count < 1 ? "DAZO" : "DAZO \u00b7 " + std::to_string(count) + " in your Inbox";
}

platform::Result<tray_menu::Menu> tray_menu_for(int64_t count, bool update_pending) {
  tray_menu::Menu menu;
  auto add = [&menu](const char* id, std::string text) -> platform::Status {
    auto item = tray_menu::make_menu_item(id, std::move(text));
    if (!item) return item.error();
    menu.entries.push_back(std::move(*item));
    return {};
  };
  for (auto [id, text] : std::initializer_list<std::pair<const char*, std::string>>{
           {kOpenId, "Open DAZO"}, {kNewChatId, "New chat"}, {kInboxId, inbox_item_text(count)}}) {
    if (auto added = add(id, text); !added) return added.error();
  }
  menu.entries.push_back(tray_menu::make_separator());
  if (auto added = add(kUpdateId, update_item_text(update_pending)); !added) return added.error();
  menu.entries.push_back(tray_menu::make_separator());
  if (auto added = add(kQuitId, "Quit DAZO"); !added) return added.error();
  return menu;
}

}  // namespace dazo_desktop::tray
