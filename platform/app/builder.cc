#include "platform/app/app.h"
#include "platform/app/schemes.h"
#include "platform/webview/gtk_main.h"

namespace platform::app {

Builder::Builder() = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  if (plugin) plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupFn fn) {
  setup_ = std::move(fn);
  return *this;
}

Builder& Builder::on_menu_event(MenuListener listener) {
  menu_listeners_.push_back(std::move(listener));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

Result<App*> Builder::build(Context context) {
  if (!webview::init_toolkit()) return make_error("cannot open a display for the windows");
  if (!context.authority) return make_error("the configuration holds no access rules");

  // The application lives until the process ends.
  App* app = new App();
  app->context_ = std::move(context);
  app->runtime_ = std::make_unique<runtime::TaskRuntime>();
  app->windows_ =
      std::make_unique<webview::WindowManager>(app->context_.bridge_global, std::string(kIpcScheme));
  app->windows_->set_default_icon(app->context_.default_window_icon);
  app->windows_->set_file_reply_commands(app->context_.file_reply_commands);
  app->schemes_ = std::make_unique<webview::SchemeServer>(*app->windows_, std::string(kAssetScheme),
                                                          std::string(kIpcScheme));
  app->schemes_->set_asset_handler([app](const std::string& path) { return app->serve_asset(path); });
  app->schemes_->set_ipc_handler(
      [app](webview::IpcRequest request, std::shared_ptr<ipc::Responder> responder) {
        app->handle_ipc(std::move(request), std::move(responder));
      });
  app->schemes_->install();
  app->windows_->on_last_window_closed([app] { app->exit(0); });
  // A new document starts with no listeners and no stream of its own; the
  // old document's stream ends and its queue goes with it.
  app->windows_->on_committed([app](webview::Window& window) {
    app->events_.forget_page(window.page_id());
    app->streams_.end(window.page_id());
  });
  app->windows_->on_closing([app](webview::Window& window) { app->streams_.end(window.page_id()); });
  app->windows_->on_page_load([app](webview::Window& window, webview::PageLoadEvent event) {
    for (auto& plugin : app->plugins_) plugin->on_page_load(*app, window, event);
  });

  app->setup_ = std::move(setup_);
  app->invoke_handler_ = std::move(invoke_handler_);
  app->menu_listeners_ = std::move(menu_listeners_);
  for (auto& add : pending_states_) add(*app);
  app->plugins_ = std::move(plugins_);
  for (auto& plugin : app->plugins_) {
    if (auto status = plugin->setup(*app); !status)
      return make_error("plugin " + plugin->name() + " failed to set up: " + status.message());
  }
  return app;
}

}  // namespace platform::app
