#include <nlohmann/json.hpp>

#include "src/bridge/boot_replies.h"
#include "src/bridge/command_table.h"
#include "src/links/link_route.h"
#include "src/links/link_router.h"
#include "src/tray/tray.h"
#include "src/window/navigation.h"
#include "src/window/window_builder.h"

namespace dazo_desktop::bridge {
namespace {

using platform::app::App;
using platform::ipc::Args;
using platform::ipc::Invoke;
using platform::ipc::Reply;

platform::Result<Reply> desktop_boot(App&, state::Desktop& d, const Invoke&) { return boot_reply(d); }

platform::Result<Reply> desktop_info(App&, state::Desktop& d, const Invoke&) { return desktop_info_reply(d); }

platform::Result<Reply> desktop_ready(App& app, state::Desktop& d, const Invoke& call) {
  auto seated = Args(call).optional_bool("seated");
  if (!seated) return seated.error();

  if (auto window = std::dynamic_pointer_cast<platform::webview::Window>(call.page())) {
    auto visible = window->is_visible();
    if (visible.ok() && !*visible) {
      (void)window->show();
      (void)window->set_focus();
    }
  }
  d.ready.store(true);
  if (seated->value_or(false)) {
    // Sent after the lock is released.
    for (const auto& link : links::seat_and_take_pending(d)) (void)links::emit_deep_link(app, link);
    tray::refresh_tray(app);
  }
  return nlohmann::json();
}

platform::Result<Reply> desktop_route(App&, state::Desktop& d, const Invoke& call) {
  auto path = Args(call).text("path");
  if (!path) return path.error();
  if (call.window_label() == window::kMainLabel) {
    if (auto route = route_to_remember(*path, window::home_base_path(d.home_url()))) {
      auto prefs = state::prefs_snapshot(d);
      if (!prefs.last_path || *prefs.last_path != *route) state::remember_last_path(d, *route);
    }
  }
  return nlohmann::json();
}

}  // namespace

void add_boot_commands(CommandTable& table) {
  table["desktop_boot"] = answering(desktop_boot);
  table["desktop_info"] = answering(desktop_info);
  table["desktop_ready"] = answering(desktop_ready);
  table["desktop_route"] = answering(desktop_route);
}

}  // namespace dazo_desktop::bridge
