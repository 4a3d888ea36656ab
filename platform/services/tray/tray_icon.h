#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/app.h"
#include "platform/services/tray/icon_events.h"
#include "platform/services/tray/image.h"
#include "platform/services/tray/tray_menu.h"

namespace platform::services::tray {

class StatusNotifierItem;

using TrayIconListener = std::function<void(app::App&, const TrayIconEvent&)>;

struct TrayConfig {
  std::string id;
  Image icon;
  std::optional<std::string> tooltip;
  std::optional<Menu> menu;
  // On: the item is announced as a bare menu and hosts open the menu on a
  // left click. Off: a left click reaches on_icon_event and the menu opens on
  // a right click.
  bool menu_on_left_click = true;
  // Appended to the application's menu listeners, so it sees every menu event
  // after the listeners added before it.
  app::MenuListener on_menu_event;
  TrayIconListener on_icon_event;
};

// An icon in the desktop's tray: a StatusNotifierItem with its menu over
// dbusmenu, spoken on the session bus. Methods may be called from any thread;
// the work runs on the main thread and the caller waits for it. Without a tray
// host the icon exists and appears once a host starts.
class TrayIcon {
 public:
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  const std::string& id() const { return id_; }

  Status set_menu(Menu menu);
  Status set_tooltip(std::string text);

 private:
  friend Result<std::shared_ptr<TrayIcon>> build_tray(app::App& app, TrayConfig config);
  explicit TrayIcon(std::string id) : id_(std::move(id)) {}

  const std::string id_;
  std::shared_ptr<StatusNotifierItem> item_;  // main thread only
};

// Builds the icon on the main thread and records it under its id. Fails for an
// empty id or an id in use; a missing session bus or tray host is no failure,
// so a desktop without a tray still runs the program.
Result<std::shared_ptr<TrayIcon>> build_tray(app::App& app, TrayConfig config);

// The application's icon with this id, if any.
std::shared_ptr<TrayIcon> tray_by_id(app::App& app, const std::string& id);

}  // namespace platform::services::tray
