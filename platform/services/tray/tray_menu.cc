#include "platform/services/tray/tray_menu.h"

#include "platform/base/text.h"

namespace platform::services::tray {

Result<MenuEntry> make_menu_item(std::string id, std::string text) {
  if (id.empty()) return make_error("a menu item needs an id");
  if (!is_valid_utf8(id) || !is_valid_utf8(text))
    return make_error("menu item " + lossy_utf8(id) + ": text is not UTF-8");
  return MenuEntry{MenuEntry::Kind::Item, std::move(id), std::move(text)};
}

MenuEntry make_separator() { return MenuEntry{MenuEntry::Kind::Separator, {}, {}}; }

}  // namespace platform::services::tray
