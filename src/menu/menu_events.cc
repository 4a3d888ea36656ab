#include "src/menu/menu_events.h"

#include "src/links/link_router.h"
#include "src/state/desktop.h"
#include "src/updates/update_action.h"
#include "src/window/window_builder.h"

namespace dazo_desktop::menu {
namespace {

constexpr std::string_view kUpdate = "desktop:update";
constexpr std::string_view kBack = "desktop:back";
constexpr std::string_view kForward = "desktop:forward";
constexpr std::string_view kReload = "desktop:reload";
constexpr std::string_view kNewWindow = "desktop:new-window";

// The focused window, else the main one, else none.
std::shared_ptr<platform::webview::Window> target_window(platform::app::App& app) {
  for (auto& window : app.windows().all()) {
    auto focused = window->is_focused();
    if (focused.ok() && *focused) return window;
  }
  return app.windows().get(window::kMainLabel);
}

}  // namespace

std::optional<nlohmann::json> page_item_command(const std::vector<bridge::SpecItem>& items,
                                                const std::string& id) {
  for (const auto& item : items) {
    if (item.id != id) continue;
    if (item.path) return links::navigate_command(*item.path);
    if (item.chord) return links::chord_command(*item.chord);
    return std::nullopt;
  }
  return std::nullopt;
}

void handle_menu_event(platform::app::App& app, const platform::app::MenuEvent& event) {
  const std::string& id = event.id;
  if (id == kUpdate) {
    updates::run_update_action(app);
    return;
  }

  std::vector<bridge::SpecItem> items;
  {
    auto& spec = app.state<bridge::MenuSpec>();
    std::lock_guard lock(spec.mutex);
    items = spec.items;
  }

  if (auto target = target_window(app)) {
    if (id == kBack) {
      (void)target->eval("history.back()");
    } else if (id == kForward) {
      (void)target->eval("history.forward()");
    } else if (id == kReload) {
      (void)target->eval("location.reload()");
    } else if (id != kNewWindow) {
      if (auto command = page_item_command(items, id)) (void)links::emit_desktop_command(app, *command);
    }
  }

  if (id == kNewWindow) {
    const std::string home = app.state<state::Desktop>().home_url().href();
    (void)window::open_secondary_window(app, home);
  }
}

}  // namespace dazo_desktop::menu
