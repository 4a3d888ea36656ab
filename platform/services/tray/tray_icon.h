#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/app.h"
#include "platform/glib/gobject_ptr.h"
#include "platform/services/tray/icon_file.h"
#include "platform/services/tray/tray_menu.h"

typedef struct _GtkWidget GtkWidget;

namespace platform::services::tray {

struct IndicatorLibrary;

struct TrayConfig {
  std::string id;
  Image icon;
  std::optional<std::string> tooltip;
  std::optional<Menu> menu;
  // The indicator protocol reports no clicks on the icon itself: hosts open the
  // menu on a left click and send a secondary activation (a middle click on
  // most hosts), which activates the menu item with this id, if any.
  std::optional<std::string> secondary_activate_item;
  // Appended to the application's menu listeners, so it sees every menu event
  // after the listeners added before it.
  app::MenuListener on_menu_event;
};

// An icon in the desktop's tray (a StatusNotifierItem with its menu exported
// over dbusmenu). Methods may be called from any thread; the toolkit work runs
// on the main thread and the caller waits for it. Without the indicator
// library the icon exists but is not shown.
class TrayIcon {
 public:
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const { return id_; }
  // Whether an indicator stands behind this icon.
  bool shown() const { return indicator_ != nullptr; }

  Status set_menu(Menu menu);
  Status set_tooltip(std::string text);

 private:
  friend Result<std::shared_ptr<TrayIcon>> build_tray(app::App& app, TrayConfig config);
  TrayIcon(app::App& app, std::string id) : app_(app), id_(std::move(id)) {}
  void apply_menu(const Menu& menu);  // main thread

  app::App& app_;
  const std::string id_;
  std::optional<std::string> secondary_item_;
  const IndicatorLibrary* library_ = nullptr;
  GObject* indicator_ = nullptr;  // AppIndicator*, ours; main thread only
  GRef<GtkWidget> menu_;          // the GtkMenu on show; main thread only
};

// Builds the icon on the main thread and records it under its id. Fails for an
// empty id or an id in use; a missing indicator library or tray host is no
// failure, so a desktop without a tray still runs the program.
Result<std::shared_ptr<TrayIcon>> build_tray(app::App& app, TrayConfig config);

// The application's icon with this id, if any.
std::shared_ptr<TrayIcon> tray_by_id(app::App& app, const std::string& id);

}  // namespace platform::services::tray
