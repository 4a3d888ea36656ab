#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/glib/gobject_ptr.h"
#include "platform/services/tray/dbus_menu_object.h"
#include "platform/services/tray/icon_events.h"
#include "platform/services/tray/image.h"

namespace platform::services::tray {

// What the item shows. The icon goes out both by name (a PNG in a theme
// directory) and as pixels, for hosts that read only one of them.
struct ItemLook {
  std::string id;
  std::string title;
  std::string icon_name;
  std::string icon_theme_path;
  Image icon;
  std::string tooltip;
  bool menu_on_left_click = true;  // the item is a bare menu: hosts open it on any click
  int64_t double_click_us = 400000;
};

// An org.kde.StatusNotifierItem with its com.canonical.dbusmenu menu, on a
// session-bus connection of its own under the name
// "org.kde.StatusNotifierItem-<pid>-<n>", registered with the
// org.kde.StatusNotifierWatcher whenever one appears (hosts restart). Made and
// used on the main thread only.
class StatusNotifierItem : public std::enable_shared_from_this<StatusNotifierItem> {
 public:
  static constexpr const char* kPath = "/StatusNotifierItem";
  using IconSink = std::function<void(const TrayIconEvent&)>;

  static std::shared_ptr<StatusNotifierItem> start(ItemLook look, const Menu& menu, IconSink on_icon,
                                                   DbusMenuObject::ChoiceSink on_choice);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  void set_menu(const Menu& menu) { menu_.set_menu(menu); }
  void set_tooltip(std::string text);

 private:
  StatusNotifierItem(ItemLook look, IconSink on_icon, DbusMenuObject::ChoiceSink on_choice);
  void connect();
  void connected(GRef<GDBusConnection> bus);
  void register_with_watcher();
  void emit(const char* signal, GVariant* args);

  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer self) noexcept;
  static GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                          gpointer self) noexcept;

  ItemLook look_;
  IconSink on_icon_;
  DbusMenuObject menu_;
  DoubleClickDetector clicks_;
  const std::string bus_name_;
  GRef<GCancellable> cancellable_;
  GRef<GDBusConnection> bus_;
  unsigned registration_ = 0;
  unsigned owner_id_ = 0;
  unsigned watch_id_ = 0;
  bool name_owned_ = false;
  bool watcher_present_ = false;
  bool watcher_known_ = false;  // the watch has answered once: the first absence is told, later ones differ
};

}  // namespace platform::services::tray
