#include "src/window/window_builder.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/runtime/threads.h"
#include "src/state/desktop.h"
#include "src/window/navigation.h"

namespace dazo_desktop::window {

using platform::webview::Theme;

namespace {

constexpr const char* kInjectedTemplate = R"JS((function () {
  var info = @INFO@;
  window.__DAZO_DESKTOP__ = info;
  if (document.documentElement) document.documentElement.setAttribute("data-desktop", info.platform);
  var ipc = window.__DAZO_IPC__;
  function call(cmd, args) {
    if (!ipc || typeof ipc.invoke !== "function") return Promise.reject(new Error("no shell"));
    return ipc.invoke(cmd, args || {});
  }
  // Check for debug builds only; probe is false in every shipped build.
  if (info.probe && location.protocol === "https:") {
    call("desktop_info").then(function (answer) {
      return call("desktop_debug_log", { line: "ipc ok " + location.href + " " + JSON.stringify(answer) });
    }, function (error) {
      return call("desktop_debug_log", { line: "ipc refused " + location.href + " " + String(error) });
    }).catch(function () {});
  }
  if (info.platform !== "macos") return;
  var BAND = 46;
  var INTERACTIVE = "a, button, input, textarea, select, label, summary, [role='button'], [role='tab'], " +
    "[role='menuitem'], [role='option'], [role='checkbox'], [role='switch'], [contenteditable], " +
    "[draggable='true'], [data-no-drag]";
  window.addEventListener("mousedown", function (event) {
    if (event.button !== 0 || event.clientY > BAND) return;
    if (document.documentElement.hasAttribute("data-desktop-fullscreen")) return;
    if (event.target && event.target.closest && event.target.closest(INTERACTIVE)) return;
    var cmd = event.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    call(cmd, {}).catch(function () {});
  }, true);
})();
)JS";

bool stored_theme_is_dark(state::Desktop& desktop) {
  auto prefs = state::prefs_snapshot(desktop);
  return prefs.theme && *prefs.theme == "dark";
}

void reveal_after_delay(WindowPtr window) {
  platform::runtime::spawn_detached([window = std::move(window)] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    auto visible = window->is_visible();
    if (visible.ok() && !*visible) {
      (void)window->show();
      (void)window->set_focus();
    }
  });
}

}  // namespace

std::string window_title(channel::ReleaseChannel channel) {
  switch (channel) {
    case channel::ReleaseChannel::Stable:
      return "DAZO";
    case channel::ReleaseChannel::Preview:
      return "DAZO Preview";
    case channel::ReleaseChannel::Dev:
      return "DAZO Dev";
  }
  return "DAZO";
}

std::string injected_script(channel::ReleaseChannel channel) {
  nlohmann::json info = {{"channel", std::string(channel::channel_text(channel))},
                         {"platform", "linux"},
                         {"probe", false},
                         {"version", "0.9.0"}};
  std::string script = kInjectedTemplate;
  script.replace(script.find("@INFO@"), 6, info.dump());
  return script;
}

platform::Result<WindowPtr> build_webview_window(platform::app::App& app, const std::string& label,
                                                 const std::string& address, bool visible) {
  auto& desktop = app.state<state::Desktop>();
  const bool dark = stored_theme_is_dark(desktop);
  platform::webview::WindowConfig config;
  config.label = label;
  config.url = address;
  config.title = window_title(desktop.channel());
  config.width = 1280;
  config.height = 820;
  config.min_width = 800;
  config.min_height = 520;
  config.visible = visible;
  config.theme = dark ? Theme::Dark : Theme::Light;
  config.background = dark ? kDarkBackground : kLightBackground;
  config.user_agent = kUserAgent;
  config.main_frame_scripts.push_back(injected_script(desktop.channel()));
  config.drag_drop_handling = false;
  auto nav_config = desktop.channel_config;
  config.on_navigation = [&app, nav_config](const platform::url::Url& target) {
    return guard_navigation(app, nav_config, target);
  };
  auto popup_config = desktop.channel_config;
  config.on_new_window = [&app, popup_config](const platform::url::Url& target) {
    return handle_new_window_request(app, popup_config, target);
  };
  config.top_frame_scopes = top_frame_scopes(desktop.channel_config);
  auto auth_config = desktop.channel_config;
  config.on_authenticate = [auth_config](const platform::url::Url& origin) {
    return may_ask_for_credentials(auth_config, origin);
  };
  config.on_download = [&app](const platform::url::Url& address) { hand_over_download(app, address); };
  return app.windows().build(std::move(config));
}

platform::Result<WindowPtr> create_main_window(platform::app::App& app) {
  auto window = build_webview_window(app, kMainLabel, app.asset_url("index.html"), false);
  if (window) reveal_after_delay(*window);
  return window;
}

platform::Result<WindowPtr> open_secondary_window(platform::app::App& app, const std::string& address) {
  auto& desktop = app.state<state::Desktop>();
  const uint32_t n = desktop.next_window.fetch_add(1);
  auto window = build_webview_window(app, "os-" + std::to_string(n), address, true);
  if (window) (void)(*window)->set_focus();
  return window;
}

void focus_main_window(platform::app::App& app) {
  WindowPtr window = app.windows().get(kMainLabel);
  if (!window) {
    auto made = create_main_window(app);
    if (!made) return;
    window = *made;
  }
  (void)window->unminimize();
  (void)window->show();
  (void)window->set_focus();
}

}  // namespace dazo_desktop::window
