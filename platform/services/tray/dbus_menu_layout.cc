#include "platform/services/tray/dbus_menu_layout.h"

#include <algorithm>

namespace platform::services::tray {
namespace {

bool wanted(const std::vector<std::string>& names, const char* name) {
  return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

GVariantPtr sink(GVariant* value) { return GVariantPtr(g_variant_ref_sink(value)); }

}  // namespace

std::string dbus_menu_label(const std::string& text) {
  std::string label;
  for (char c : text) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

void DbusMenuLayout::set_menu(const Menu& menu) {
  std::map<std::string, int> seen;
  nodes_.clear();
  for (const MenuEntry& entry : menu.entries) {
    // An id of an item never starts with a NUL byte, so separators have keys of their own.
    const std::string base = entry.kind == MenuEntry::Kind::Separator ? std::string(1, '\0') : entry.id;
    const std::string key = base + '\n' + std::to_string(seen[base]++);
    auto [it, added] = numbers_.try_emplace(key, next_id_);
    if (added) ++next_id_;
    nodes_.push_back({it->second, entry});
  }
  ++revision_;
}

const DbusMenuLayout::Node* DbusMenuLayout::node(int32_t id) const {
  for (const Node& n : nodes_)
    if (n.id == id) return &n;
  return nullptr;
}

bool DbusMenuLayout::contains(int32_t id) const { return id == kRootId || node(id); }

const MenuEntry* DbusMenuLayout::item(int32_t id) const {
  const Node* n = node(id);
  return n && n->entry.kind == MenuEntry::Kind::Item ? &n->entry : nullptr;
}

GVariant* DbusMenuLayout::properties(const Node* n, const std::vector<std::string>& names) const {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // Values equal to the protocol's defaults (enabled, visible, standard) are left out.
  if (!n) {
    if (wanted(names, "children-display"))
      g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
  } else if (n->entry.kind == MenuEntry::Kind::Separator) {
    if (wanted(names, "type"))
      g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
  } else if (wanted(names, "label")) {
    g_variant_builder_add(&props, "{sv}", "label",
                          g_variant_new_string(dbus_menu_label(n->entry.text).c_str()));
  }
  return g_variant_builder_end(&props);
}

GVariant* DbusMenuLayout::tree(const Node* n, int32_t depth, const std::vector<std::string>& names) const {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (!n && depth != 0)
    for (const Node& child : nodes_) g_variant_builder_add(&children, "v", tree(&child, depth - 1, names));
  return g_variant_new("(i@a{sv}@av)", n ? n->id : kRootId, properties(n, names),
                       g_variant_builder_end(&children));
}

Result<GVariantPtr> DbusMenuLayout::layout(int32_t parent, int32_t depth,
                                           const std::vector<std::string>& names) const {
  if (!contains(parent)) return make_error("no menu entry " + std::to_string(parent));
  const Node* n = parent == kRootId ? nullptr : node(parent);
  return sink(g_variant_new("(u@(ia{sv}av))", revision_, tree(n, depth, names)));
}

GVariantPtr DbusMenuLayout::group_properties(const std::vector<int32_t>& ids,
                                             const std::vector<std::string>& names) const {
  GVariantBuilder out;
  g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
  auto add = [&](int32_t id) {
    if (contains(id)) g_variant_builder_add(&out, "(i@a{sv})", id, properties(node(id), names));
  };
  if (ids.empty())
    for (const Node& n : nodes_) add(n.id);
  for (int32_t id : ids) add(id);
  return sink(g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&out)));
}

Result<GVariantPtr> DbusMenuLayout::property(int32_t id, const std::string& name) const {
  if (!contains(id)) return make_error("no menu entry " + std::to_string(id));
  GVariantPtr props = sink(properties(node(id), {name}));
  GVariantPtr value(g_variant_lookup_value(props.get(), name.c_str(), nullptr));
  if (!value) return make_error("menu entry " + std::to_string(id) + " has no property " + name);
  return sink(g_variant_new("(v)", value.get()));
}

GVariantPtr DbusMenuLayout::properties_updated() const {
  GVariantPtr all = group_properties({}, {});
  GVariantPtr updated(g_variant_get_child_value(all.get(), 0));
  return sink(g_variant_new("(@a(ia{sv})@a(ias))", updated.get(),
                            g_variant_new_array(G_VARIANT_TYPE("(ias)"), nullptr, 0)));
}

}  // namespace platform::services::tray
