#include "src/tray/tray_setup.h"

#include "platform/services/notification/notification.h"
#include "platform/services/tray/tray_icon.h"
#include "src/tray/tray.h"
#include "src/tray/tray_texts.h"

namespace dazo_desktop::tray {

std::unique_ptr<platform::app::Plugin> notification_plugin() {
  return std::make_unique<platform::services::notification::NotificationPlugin>();
}

platform::Status create_tray(platform::app::App& app) {
  const platform::webview::Icon& icon = app.context().default_window_icon;
  if (!icon.rgba || icon.width <= 0 || icon.height <= 0) return {};

  platform::services::tray::TrayConfig config;
  config.id = kTrayId;
  const auto* pixels = icon.rgba;
  config.icon = {icon.width, icon.height,
                 std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(icon.width) * icon.height * 4)};
  config.tooltip = "DAZO";
  auto menu = build_tray_menu(app, 0);
  if (!menu) return menu.error();
  config.menu = std::move(*menu);
  config.menu_on_left_click = false;
  config.on_menu_event = handle_tray_menu_event;
  config.on_icon_event = handle_tray_icon_event;
  if (auto built = platform::services::tray::build_tray(app, std::move(config)); !built) return built.error();
  return {};
}

}  // namespace dazo_desktop::tray
