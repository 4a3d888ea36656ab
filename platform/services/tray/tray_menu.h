#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"

namespace platform::services::tray {

// One entry of a tray menu: an item chosen by its id, or a separator.
struct MenuEntry {
  enum class Kind { Item, Separator };
  Kind kind = Kind::Item;
  std::string id;
  std::string text;

  bool operator==(const MenuEntry&) const = default;
};

// A tray menu as data; the toolkit's widgets are made from it on the main
// thread when it is set on a tray icon.
struct Menu {
  std::vector<MenuEntry> entries;
};

// An enabled item without accelerator. Refuses an empty id (a choice must be
// told apart) and text that is not UTF-8 (the toolkit would drop it).
Result<MenuEntry> make_menu_item(std::string id, std::string text);
MenuEntry make_separator();

}  // namespace platform::services::tray
