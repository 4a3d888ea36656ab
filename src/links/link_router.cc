#include "src/links/link_router.h"

#include <filesystem>

#include "platform/url/url.h"
#include "src/state/desktop.h"
#include "src/window/window_builder.h"

namespace dazo_desktop::links {

void open_link(platform::app::App& app, const std::string& text) {
  auto& desktop = app.state<state::Desktop>();
  auto parsed = platform::url::parse(text);
  if (parsed && parsed->scheme() == "file") {
    if (auto path = platform::url::to_file_path(*parsed)) {
      std::error_code ec;
      auto canonical = std::filesystem::canonical(*path, ec);
      if (!ec) {
        std::lock_guard lock(desktop.opened_files_mutex);
        desktop.opened_files.insert(canonical.string());
      }
      if (!desktop.seated.load()) {
        {
          std::lock_guard lock(desktop.pending_links_mutex);
          desktop.pending_links.push_back(text);
        }
        if (desktop.ready.load()) window::focus_main_window(app);
        return;
      }
    }
  }
  if (app.windows().get(window::kMainLabel)) (void)emit_deep_link(app, text);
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

nlohmann::json chord_command(const std::vector<std::string>& keys) { return {{"chord", keys}, {"kind", "chord"}}; }

}  // namespace dazo_desktop::links
