#include "src/links/link_router.h"

#include "src/links/link_route.h"
#include "src/state/desktop.h"
#include "src/window/window_builder.h"

namespace dazo_desktop::links {

void open_link(platform::app::App& app, const std::string& text) {
  auto& desktop = app.state<state::Desktop>();
  if (route_link(desktop, text) == LinkRoute::Send && app.windows().get(window::kMainLabel))
    (void)emit_deep_link(app, text);
  if (desktop.ready.load()) window::focus_main_window(app);
}

platform::Status emit_deep_link(platform::app::App& app, const std::string& text) {
  return app.emit(kDeepLinkEvent, nlohmann::json(text));
}

platform::Status emit_desktop_command(platform::app::App& app, const nlohmann::json& command) {
  return app.emit(kDesktopCommandEvent, command);
}

void emit_to_main_window(platform::app::App& app, const nlohmann::json& command) {
  if (app.windows().get(window::kMainLabel)) (void)emit_desktop_command(app, command);
}

nlohmann::json navigate_command(const std::string& path) { return {{"kind", "navigate"}, {"path", path}}; }

nlohmann::json chord_command(const std::vector<std::string>& keys) {
  return {{"chord", keys}, {"kind", "chord"}};
}

}  // namespace dazo_desktop::links
