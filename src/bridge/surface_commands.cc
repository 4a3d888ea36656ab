#include <nlohmann/json.hpp>

#include "platform/app/command_state.h"
#include "platform/base/text.h"
#include "platform/services/badge/badge.h"
#include "platform/services/notification/notification.h"
#include "platform/services/opener/opener.h"
#include "platform/url/url.h"
#include "src/bridge/command_table.h"
#include "src/bridge/page_menu.h"
#include "src/bridge/page_menu_reader.h"
#include "src/state/prefs.h"
#include "src/tray/inbox_count.h"
#include "src/tray/tray.h"
#include "src/window/navigation.h"
#include "src/window/window_builder.h"

namespace dazo_desktop::bridge {
namespace {

using platform::app::App;
using platform::ipc::Args;
using platform::ipc::Invoke;
using platform::ipc::Reply;
using platform::webview::Theme;

platform::Result<Reply> desktop_notify(App& app, const Invoke& call) {
  Args args(call);
  auto title = args.text("title");
  if (!title) return title.error();
  auto body = args.optional_text("body");
  if (!body) return body.error();

  platform::services::notification::Notification notification{std::move(*title), std::nullopt};
  // A body of white space only is no body; a real one keeps its blanks.
  if (*body && !platform::trim_unicode_whitespace(**body).empty()) notification.body = std::move(**body);
  if (auto* service = app.plugin<platform::services::notification::NotificationPlugin>())
    service->notify(std::move(notification));
  return nlohmann::json();
}

platform::Result<Reply> desktop_set_menu(App& app, const Invoke& call) {
  auto spec = platform::app::command_state<MenuSpec>(app, "spec", call.command());
  if (!spec) return spec.error();
  Args args(call);
  auto value = args.value("items");
  if (!value) return value.error();
  auto items = read_spec_items(*value);
  if (!items) return args.invalid("items", items.message());
  {
    std::lock_guard lock((*spec)->mutex);
    (*spec)->items = std::move(*items);
  }
  tray::refresh_tray(app);
  return nlohmann::json();
}

platform::Result<Reply> desktop_set_badge(App& app, state::Desktop& d, const Invoke& call) {
  auto count = Args(call).i64("count");
  if (!count) return count.error();

  if (auto change = tray::exchange_inbox_count(d.badge, *count)) {
    // The launcher entry is the desktop file's, named after the application.
    if (app.windows().get(window::kMainLabel))
      (void)platform::services::badge::set_count(app.context().identifier + ".desktop", change->badge);
    tray::refresh_tray(app);
  }
  return nlohmann::json();
}

platform::Result<Reply> desktop_set_theme(App& app, state::Desktop& d, const Invoke& call) {
  auto theme = Args(call).text("theme");
  if (!theme) return theme.error();

  const bool dark = *theme == "dark";
  const std::string stored = dark ? "dark" : "light";
  if (state::prefs_snapshot(d).theme != stored) {
    std::lock_guard lock(d.prefs_mutex);
    d.prefs.theme = stored;
    (void)state::save_prefs(d.prefs_path, d.prefs);
  }
  for (auto& window : app.windows().all()) {
    (void)window->set_background(dark ? window::kDarkBackground : window::kLightBackground);
    (void)window->set_theme(dark ? Theme::Dark : Theme::Light);
  }
  return nlohmann::json();
}

platform::Result<Reply> desktop_open_window(App& app, state::Desktop& d, const Invoke& call) {
  auto path = Args(call).text("path");
  if (!path) return path.error();

  const platform::url::Url address = window::resolve_route_url(d.home_url(), *path);
  if (auto opened = window::open_secondary_window(app, address.href()); !opened) return opened.error();
  return nlohmann::json();
}

platform::Result<Reply> desktop_open_external(App&, const Invoke& call) {
  auto text = Args(call).text("url");
  if (!text) return text.error();
  auto parsed = platform::url::parse(*text);
  if (!parsed) return parsed.error();
  if (!window::is_outside_scheme(parsed->scheme()))
    return platform::make_error("only web, mail and phone links open outside");
  // The serialized form, not the page's text, is what the desktop receives.
  if (auto opened = platform::services::opener::open_url(parsed->href()); !opened) return opened.error();
  return nlohmann::json();
}

platform::Result<Reply> desktop_debug_log(App&, const Invoke& call) {
  auto line = Args(call).text("line");
  if (!line) return line.error();
  return nlohmann::json();
}

}  // namespace

void add_surface_commands(CommandTable& table) {
  table["desktop_notify"] = answering(desktop_notify);
  table["desktop_set_menu"] = answering(desktop_set_menu);
  table["desktop_set_badge"] = answering(desktop_set_badge);
  table["desktop_set_theme"] = answering(desktop_set_theme);
  table["desktop_open_window"] = answering(desktop_open_window);
  table["desktop_open_external"] = answering(desktop_open_external);
  table["desktop_debug_log"] = answering(desktop_debug_log);
}

}  // namespace dazo_desktop::bridge
