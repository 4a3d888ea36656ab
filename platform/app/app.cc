#include "platform/app/app.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/app/schemes.h"
#include "platform/base/fatal.h"
#include "platform/paths/app_dirs.h"
#include "platform/runtime/main_thread.h"
#include "platform/runtime/process.h"
#include "platform/runtime/sanitizers.h"
#include "platform/webview/gtk_main.h"

namespace platform::app {

Plugin* App::plugin_by_name(std::string_view name) {
  for (auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

Status App::emit(const std::string& event, const nlohmann::json& payload) {
  return events_.emit(event, payload, std::nullopt, true);
}

uint64_t App::listen(const std::string& event, ipc::EventHub::NativeListener listener) {
  return events_.listen_native(event, std::move(listener));
}

void App::add_menu_listener(MenuListener listener) {
  std::lock_guard lock(menu_mutex_);
  menu_listeners_.push_back(std::move(listener));
}

void App::dispatch_menu_event(const MenuEvent& event) {
  std::vector<MenuListener> listeners;
  {
    std::lock_guard lock(menu_mutex_);
    listeners = menu_listeners_;
  }
  for (auto& listener : listeners) listener(*this, event);
}

Status App::add_capability(const acl::Capability& capability) {
  return context_.authority->add_capability(capability);
}

std::optional<std::filesystem::path> App::config_dir() const {
  return paths::app_config_dir(context_.identifier);
}

std::string App::asset_url(std::string_view path) const {
  std::string url(kAssetScheme);
  url += "://";
  url += kAssetHost;
  url += "/";
  url += path;
  return url;
}

Status App::trust_certificate_for_hosts(const std::string& pem_path, const std::vector<std::string>& hosts) {
  return runtime::run_on_main([&] { return schemes_->trust_certificate_for_hosts(pem_path, hosts); });
}

void App::on_exit(std::function<void()> hook) {
  std::lock_guard lock(exit_mutex_);
  exit_hooks_.push_back(std::move(hook));
}

void App::run_exit_hooks() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(exit_mutex_);
    if (exiting_) return;
    exiting_ = true;
    hooks.swap(exit_hooks_);
  }
  for (auto& hook : hooks) hook();
}

void App::exit(int code) {
  if (!runtime::on_main_thread()) {
    // Window work at exit belongs to the main thread; this thread waits there.
    runtime::post_to_main([this, code] { exit(code); });
    for (;;) pause();
  }
  run_exit_hooks();
  std::fflush(nullptr);
  runtime::check_leaks_before_exit();
  // Worker threads may still run; skip static destructors they could race with.
  _exit(code);
}

void App::restart() {
  run_exit_hooks();
  std::fflush(nullptr);
  auto path = runtime::program_path();
  if (!path) fatal("failed to restart the application: " + path.message());
  fatal("failed to restart the application: " + runtime::exec_program(*path).message);
}

void App::run() {
  // A polite stop from the session ends the process the way closing the last
  // window does, so the exit hooks (window geometry) still run.
  auto on_stop = +[](gpointer data) -> gboolean {
    static_cast<App*>(data)->exit(0);
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, on_stop, this);
  g_unix_signal_add(SIGINT, on_stop, this);
  runtime::post_to_main([this] {
    if (!setup_) return;
    if (auto status = setup_(*this); !status) fatal("Failed to setup app: " + status.message());
  });
  webview::run_main_loop();
  exit(0);
}

}  // namespace platform::app
