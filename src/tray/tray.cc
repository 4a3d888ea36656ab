#include "src/tray/tray.h"

#include "platform/services/tray/tray_icon.h"
#include "src/links/link_router.h"
#include "src/state/desktop.h"
#include "src/tray/tray_texts.h"
#include "src/updates/update_action.h"
#include "src/window/window_builder.h"

namespace dazo_desktop::tray {

platform::Result<platform::services::tray::Menu> build_tray_menu(platform::app::App& app, int64_t count) {
  return tray_menu_for(count, updates::has_pending_update(app));
}

void refresh_tray(platform::app::App& app) {
  const int64_t count = app.state<state::Desktop>().badge.load();
  auto icon = platform::services::tray::tray_by_id(app, kTrayId);
  if (!icon) return;
  if (auto menu = build_tray_menu(app, count)) (void)icon->set_menu(std::move(*menu));
  (void)icon->set_tooltip(tray_tooltip(count));
}

void handle_tray_menu_event(platform::app::App& app, const platform::app::MenuEvent& event) {
  const std::string& id = event.id;
  if (id == kOpenId) {
    window::focus_main_window(app);
  } else if (id == kNewChatId) {
    window::focus_main_window(app);
    links::emit_to_main_window(app, links::chord_command({"mod", "N"}));
  } else if (id == kInboxId) {
    window::focus_main_window(app);
    links::emit_to_main_window(app, links::navigate_command("/inbox"));
  } else if (id == kUpdateId) {
    updates::run_update_action(app);
  } else if (id == kQuitId) {
    app.exit(0);
  }
}

void handle_tray_icon_event(platform::app::App& app, const platform::services::tray::TrayIconEvent& event) {
  using platform::services::tray::MouseButton;
  using platform::services::tray::MouseButtonState;
  using platform::services::tray::TrayIconEvent;
  if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left &&
      event.state == MouseButtonState::Up)
    window::focus_main_window(app);
}

}  // namespace dazo_desktop::tray
