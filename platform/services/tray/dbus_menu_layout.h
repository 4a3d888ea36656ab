#pragma once

#include <glib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/glib/gobject_ptr.h"
#include "platform/services/tray/tray_menu.h"

namespace platform::services::tray {

// A tray menu as the dbusmenu protocol shows it: a root (number 0) whose
// children are the entries. An entry keeps its number across menus for as
// long as its id does (the n-th entry with that id), so a host's click on an
// item whose text changed meanwhile still picks the same choice, and a click
// on an entry that is gone picks nothing.
class DbusMenuLayout {
 public:
  static constexpr int32_t kRootId = 0;

  // Replaces the menu and counts a new revision.
  void set_menu(const Menu& menu);
  uint32_t revision() const { return revision_; }

  // GetLayout's reply "(u(ia{sv}av))" for the node, its children down to
  // depth levels (-1: all), with the named properties (none named: all).
  Result<GVariantPtr> layout(int32_t parent, int32_t depth, const std::vector<std::string>& names) const;
  // GetGroupProperties' reply "(a(ia{sv}))" for the known numbers among ids
  // (none given: every entry).
  GVariantPtr group_properties(const std::vector<int32_t>& ids, const std::vector<std::string>& names) const;
  // GetProperty's reply "(v)".
  Result<GVariantPtr> property(int32_t id, const std::string& name) const;
  // ItemsPropertiesUpdated's arguments "(a(ia{sv})a(ias))": every entry.
  GVariantPtr properties_updated() const;

  bool contains(int32_t id) const;
  // The item chosen by a host's event; nullptr for the root, a separator or an
  // unknown number.
  const MenuEntry* item(int32_t id) const;

 private:
  struct Node {
    int32_t id;
    MenuEntry entry;
  };
  const Node* node(int32_t id) const;
  GVariant* properties(const Node* node, const std::vector<std::string>& names) const;  // floating
  GVariant* tree(const Node* node, int32_t depth, const std::vector<std::string>& names) const;

  std::vector<Node> nodes_;
  std::map<std::string, int32_t> numbers_;  // kept across menus
  int32_t next_id_ = 1;
  uint32_t revision_ = 0;
};

// The text as a dbusmenu label: it reads a single underscore as a mnemonic mark.
std::string dbus_menu_label(const std::string& text);

}  // namespace platform::services::tray
