#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/context.h"
#include "platform/app/plugin.h"
#include "platform/app/state_registry.h"
#include "platform/ipc/event_hub.h"
#include "platform/ipc/page_streams.h"
#include "platform/runtime/task_runtime.h"
#include "platform/webview/scheme_server.h"
#include "platform/webview/window_manager.h"

namespace platform::app {

struct MenuEvent {
  std::string id;
};

using MenuListener = std::function<void(App&, const MenuEvent&)>;
using SetupFn = std::function<Status(App&)>;
using InvokeHandler = std::function<bool(App&, ipc::Invoke&)>;

// The running application. One per process; it lives until the process ends,
// so a reference to it may be kept by any thread.
class App {
 public:
  const Context& context() const { return context_; }

  template <class T>
  bool manage(T value) {
    return states_.manage<T>(std::move(value));
  }
  template <class T>
  bool manage_shared(std::shared_ptr<T> value) {
    return states_.manage_shared<T>(std::move(value));
  }
  template <class T>
  T* try_state() {
    return states_.try_get<T>();
  }
  template <class T>
  T& state() {
    return states_.get<T>();
  }

  template <class P>
  P* plugin() {
    for (auto& p : plugins_)
      if (auto* found = dynamic_cast<P*>(p.get())) return found;
    return nullptr;
  }
  Plugin* plugin_by_name(std::string_view name);

  runtime::TaskRuntime& runtime() { return *runtime_; }
  webview::WindowManager& windows() { return *windows_; }
  ipc::EventHub& events() { return events_; }

  // Broadcasts to every listening page and to native listeners.
  Status emit(const std::string& event, const nlohmann::json& payload);
  uint64_t listen(const std::string& event, ipc::EventHub::NativeListener listener);

  // Menu events reach the listeners in the order they were added.
  void add_menu_listener(MenuListener listener);
  void dispatch_menu_event(const MenuEvent& event);

  Status add_capability(const acl::Capability& capability);

  // The application's configuration directory, if one can be resolved.
  std::optional<std::filesystem::path> config_dir() const;
  // The address of an embedded asset ("index.html" -> app://localhost/index.html).
  std::string asset_url(std::string_view path) const;

  // Origins the embedded pages will reach first: their documents ask the
  // engine to connect to them while they load (main thread).
  void preconnect_from_assets(std::vector<std::string> origins) { asset_preconnects_ = std::move(origins); }

  // Test builds: trust a certificate for the given hosts in every web view.
  Status trust_certificate_for_hosts(const std::string& pem_path, const std::vector<std::string>& hosts);

  void on_exit(std::function<void()> hook);
  // Ends the process with the exit code after the exit hooks ran.
  [[noreturn]] void exit(int code);
  // Runs the exit hooks and executes the program again with its arguments.
  [[noreturn]] void restart();

  // Runs the event loop; the process ends inside it.
  [[noreturn]] void run();

 private:
  friend class Builder;
  App() = default;
  void handle_ipc(webview::IpcRequest request, std::shared_ptr<ipc::Responder> responder);
  bool handle_core_command(const std::string& plugin, ipc::Invoke& call);
  void handle_stream_request(const std::string& path, const webview::IpcRequest& request,
                             const std::shared_ptr<ipc::Responder>& responder);
  void handle_body_ack(const webview::IpcRequest& request, const std::shared_ptr<ipc::Responder>& responder);
  void handle_transport_probe(const std::string& path, const webview::IpcRequest& request,
                              const std::shared_ptr<ipc::Responder>& responder,
                              const std::shared_ptr<ipc::Receiver>& receiver);
  webview::SchemeResponse serve_asset(const std::string& path);
  void run_exit_hooks();

  Context context_;
  std::vector<std::string> asset_preconnects_;
  StateRegistry states_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupFn setup_;
  InvokeHandler invoke_handler_;
  std::mutex menu_mutex_;
  std::vector<MenuListener> menu_listeners_;
  std::mutex exit_mutex_;
  std::vector<std::function<void()>> exit_hooks_;
  bool exiting_ = false;
  std::unique_ptr<runtime::TaskRuntime> runtime_;
  std::unique_ptr<webview::WindowManager> windows_;
  std::unique_ptr<webview::SchemeServer> schemes_;
  ipc::EventHub events_;
  ipc::PageStreams streams_;
};

class Builder {
 public:
  Builder();
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    pending_states_.push_back([v = std::move(value)](App& app) { app.manage_shared<T>(v); });
    return *this;
  }
  Builder& setup(SetupFn fn);
  Builder& on_menu_event(MenuListener listener);
  Builder& invoke_handler(InvokeHandler handler);
  // Sets the plugins up in registration order; the application or an error.
  Result<App*> build(Context context);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::function<void(App&)>> pending_states_;
  SetupFn setup_;
  std::vector<MenuListener> menu_listeners_;
  InvokeHandler invoke_handler_;
};

}  // namespace platform::app
